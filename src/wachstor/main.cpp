// SPDX-License-Identifier: GPL-3.0-or-later
// Population growth demonstration: one window, one year per click.
#include <QApplication>

#include "WachstorForm.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wachstor"));
    TForm1 form;
    form.show();
    return QApplication::exec();
}
