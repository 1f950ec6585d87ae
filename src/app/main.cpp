// The viewer's entry: program directory, application title, main window.
#include "Application.h"
#include "ChatBrowser.h"
#include "MainForm.h"
#include "core/db/Installation.h"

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
