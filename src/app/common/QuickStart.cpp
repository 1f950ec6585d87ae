// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/QuickStart.h"

#include <QFile>

// The resource lives in a static library; registering it here keeps it in
// every program that shows the page.
static void initQuickStartResource() { Q_INIT_RESOURCE(quickstart); }

std::string QuickStartPage()
{
    static const bool registered = (initQuickStartResource(), true);
    (void)registered;
    QFile file(QStringLiteral(":/INTRO"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}
