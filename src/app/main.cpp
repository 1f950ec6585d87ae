// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's entry: command line, program directory, one window per user,
// application title, main window.
#include <QMessageBox>
#include <QStringList>
#include <iostream>

#include "browser/ChatBrowser.h"
#include "common/Application.h"
#include "common/CommandLine.h"
#include "common/DatabaseFileRequest.h"
#include "common/QtText.h"
#include "common/SingleInstance.h"
#include "core/Exceptions.h"
#include "core/db/install/Installation.h"
#include "core/db/install/Paths.h"
#include "mainwindow/MainForm.h"

namespace {

QStringList arguments(int argc, char* argv[])
{
    QStringList list;
    for (int i = 0; i < argc; ++i) list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

void raise(QWidget& window)
{
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
}

} // namespace

int main(int argc, char* argv[])
{
    int exitCode = 0;
    const auto request = ParseCommandLine(arguments(argc, argv), std::cout, std::cerr, exitCode);
    if (!request) return exitCode;

    registerQdScheme();
    QuilldexApplication app(argc, argv);
    try {
        qd::UseDefaultDirectories();
    } catch (const qd::Exception& e) {
        const QString message = toQt(e.what());
        std::cerr << "quilldex: " << message.toStdString() << "\n";
        QMessageBox::critical(nullptr, QuilldexApplication::defaultTitle(), message);
        return 1;
    }
    TSingleInstance instance(qd::ProgramDir());
    if (instance.HandOver(request->file)) return 0;
    instance.Listen();

    QuilldexApplication::setTitle(QuilldexApplication::defaultTitle());
    TMainForm form;
    form.show();
    QObject::connect(&instance, &TSingleInstance::Requested, &form, [&form](const QString& file) {
        raise(form);
        // Later: the sender waits only for the acceptance, not for the dialogs.
        QMetaObject::invokeMethod(
            &form, [&form, file] { OpenDatabaseFile(form, file); }, Qt::QueuedConnection);
    });
    if (!request->file.isEmpty())
        QMetaObject::invokeMethod(
            &form, [&form, request] { OpenDatabaseFile(form, request->file); }, Qt::QueuedConnection);
    return app.exec();
}
