// SPDX-License-Identifier: GPL-3.0-or-later
// Day/night demonstration: window 1 at start, window 2 on the first button press.
#include <QApplication>

#include "ZenitorForm.h"
#include "ZenitorProgram.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zenitor"));
    ZenitorProgram program;
    program.window1().show();
    return QApplication::exec();
}
