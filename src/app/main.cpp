// The viewer's entry: program directory, application title, main window.
#include "browser/ChatBrowser.h"
#include "common/Application.h"
#include "core/db/install/Installation.h"
#include "mainwindow/MainForm.h"

int main(int argc, char* argv[])
{
    qd::UseDefaultDirectories();
    registerQdScheme();
    QuilldexApplication app(argc, argv);
    QuilldexApplication::setTitle(QuilldexApplication::defaultTitle());
    TMainForm form;
    form.show();
    return app.exec();
}
