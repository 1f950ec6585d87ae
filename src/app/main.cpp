// The viewer's entry: program directory, application title, main window.
#include "common/Application.h"
#include "browser/ChatBrowser.h"
#include "mainwindow/MainForm.h"
#include "core/db/Paths.h"

int main(int argc, char* argv[])
{
    qd::SetProgramDir(qd::DefaultProgramDir());
    registerQdScheme();
    QuilldexApplication app(argc, argv);
    QuilldexApplication::setTitle(QuilldexApplication::defaultTitle());
    TMainForm form;
    form.show();
    return app.exec();
}
