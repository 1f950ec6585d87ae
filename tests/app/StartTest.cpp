// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's start: its command line, a database file handed to the window
// (installed, not installed, no database), and the hand-over of a later
// start to the running window.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>

#include "MainFormFixture.h"
#include "common/DatabaseFileRequest.h"
#include "common/SingleInstance.h"
#include "core/Version.h"
#include "dialogs/InstallDBForm.h"

using apptest::child;

namespace {

// The exit code stays -1 for a run that timed out or crashed, which no row of the test below
// expects, so such a run fails its comparison.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Runs the program to its end and collects both output streams. It blocks for at most 30 seconds
// before giving up, and a run given up on comes back with empty streams.
Run runViewer(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        // The second wait lets the killed child end before the QProcess goes out of scope.
        process.waitForFinished();
        return run;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString q(const std::string& path) { return QString::fromStdString(path); }

} // namespace

// Covers the start from three sides: the finished program run as a child process, the functions
// OpenDatabaseFile and ClassifyDatabaseFile called directly on a window, and TSingleInstance as
// the receiving end of a second start.
class StartTest : public QObject {
    Q_OBJECT

private slots:
    void theCommandLineAnswersInGermanAndRefusesUnknownOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString version = QStringLiteral("quilldex %1\n").arg(QString::fromUtf8(qd::ProgramVersionNumber()));
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QString();
        QTest::newRow("--help") << QStringList{"--help"} << 0 << QStringLiteral("Aufruf: quilldex [Optionen] [DATEI]")
                                << QString();
        QTest::newRow("-h") << QStringList{"-h"} << 0 << QStringLiteral("zeigt diese Hilfe an") << QString();
        QTest::newRow("unknown") << QStringList{"--bunt"} << 2 << QString()
                                 << QStringLiteral("quilldex: unbekannte Option --bunt\n");
        QTest::newRow("two files") << QStringList{"a.db", "b.db"} << 2 << QString() << QStringLiteral("nur eine Datei");
    }
    void theCommandLineAnswersInGermanAndRefusesUnknownOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run run = runViewer(QStringLiteral(QUILLDEX_VIEWER_PATH), arguments);
        QCOMPARE(run.exitCode, exitCode);
        // The form of the expected text picks the comparison. "quilldex ...\n" ends in a newline
        // and must equal the whole output, "zeigt diese Hilfe an" need only occur in it, and an
        // empty text demands an empty stream.
        if (out.endsWith('\n')) QCOMPARE(run.out, out);
        else QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.contains(out), qPrintable(run.out));
        // Error output is only searched for the fragment, even where the expected text ends in a
        // newline.
        QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.contains(err), qPrintable(run.err));
    }

    // The file decides: an installed database opens, another one comes up
    // in the install dialog with its path, anything else is named.
    void aHandedFileOpensOffersOrIsRefused()
    {
        mainformtest::Fixture f;
        f.install("Demo", qdtest::demoManifest("Demo"));
        f.install("Zweite", qdtest::demoManifest("Zweite"));
        qdtest::TempDir elsewhere;
        const std::string copy = elsewhere.file("Neu/Articles.db");
        std::filesystem::create_directories(elsewhere.file("Neu"));
        // The copy has the same bytes as the installed "Zweite", so only its place outside the
        // program directory can make the classification differ. Its folder has to exist first,
        // since copy_file creates none.
        std::filesystem::copy_file(f.dir->path() + "Zweite/Articles.db", copy);
        qdtest::writeFile(elsewhere.file("Notizen.txt"), "keine Datenbank");
        TMainForm& form = f.start();

        std::string name;
        QCOMPARE(ClassifyDatabaseFile(q(f.dir->path() + "Zweite/Articles.db"), name), DatabaseFileKind::Installed);
        QCOMPARE(name, std::string("Zweite"));
        QCOMPARE(ClassifyDatabaseFile(q(copy), name), DatabaseFileKind::NotInstalled);
        QCOMPARE(ClassifyDatabaseFile(q(elsewhere.file("Notizen.txt")), name), DatabaseFileKind::NotADatabase);
        // This file was never created: a missing path gets the same answer as a text file.
        QCOMPARE(ClassifyDatabaseFile(q(elsewhere.file("fehlt.db")), name), DatabaseFileKind::NotADatabase);

        OpenDatabaseFile(form, q(f.dir->path() + "Zweite/Articles.db"));
        QCOMPARE(form.CurrentDB(), std::string("Zweite"));

        // Stays in place if no install dialog comes up, so the comparison below then fails with a
        // readable text.
        QString offered = QStringLiteral("(kein Dialog)");
        QTimer watch;
        // OpenDatabaseFile does not return while its modal dialog is open, so the dialog has to be
        // read and closed from a timer that fires in the dialog's own event loop. Ticks before the
        // dialog is up return early.
        connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TInstallDBForm*>(QApplication::activeModalWidget());
            if (!dialog) return;
            offered = child<QLineEdit>(dialog, "edFilename")->text();
            dialog->reject();
        });
        watch.start(20);
        OpenDatabaseFile(form, q(copy));
        watch.stop();
        QCOMPARE(offered, q(copy));
        // Rejecting the install dialog leaves the database opened before it in the window.
        QCOMPARE(form.CurrentDB(), std::string("Zweite"));

        // Emptied so that the single call counted below belongs to the text file alone.
        f.prompt->calls.clear();
        OpenDatabaseFile(form, q(elsewhere.file("Notizen.txt")));
        QCOMPARE(f.prompt->calls.size(), size_t(1));
        QCOMPARE(f.prompt->calls[0].kind, ScriptedPrompt::Kind::Error);
        QVERIFY2(f.prompt->calls[0].text.contains(QString::fromUtf8("ist keine Quilldex-Datenbank")),
                 qPrintable(f.prompt->calls[0].text));
        QCOMPARE(form.CurrentDB(), std::string("Zweite"));
    }

    // A later start of the program (the real one, from a folder of its own)
    // hands its file or its wish to be seen to the running window and ends.
    void aLaterStartHandsItsFileToTheRunningWindow()
    {
        qdtest::TempDir dir;
        const std::string program = dir.file("quilldex");
        // The copied program lies in the very directory `running` is created for, which lets the
        // child process reach this object.
        std::filesystem::copy_file(QUILLDEX_VIEWER_PATH, program);
        TSingleInstance running(dir.path());
        QVERIFY(running.Listen());
        QSignalSpy requests(&running, &TSingleInstance::Requested);

        // Nothing creates this file: only the path is handed over, and the space in it must
        // survive the trip.
        const QString file = q(dir.file("Eine Datenbank/Articles.db"));
        QProcess later;
        later.start(q(program), {file});
        // Waiting through the event loop instead of blocking in QProcess keeps `running` able to
        // take the request while the child is still alive.
        QVERIFY(apptest::waitUntil([&] { return later.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0][0].toString(), file);

        // Without a file the request still arrives, carrying an empty string. The spy keeps the
        // first request, so this one is at index 1.
        later.start(q(program), {});
        QVERIFY(apptest::waitUntil([&] { return later.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1][0].toString(), QString());
    }

    // A socket left by a window that died does not keep the next one out.
    void aStaleSocketIsTakenOver()
    {
        qdtest::TempDir dir;
        {
            TSingleInstance dead(dir.path());
            QVERIFY(dead.Listen());
        }
        // `dead` is destroyed by now, so the file written here is a name with nobody listening
        // behind it. HandOver must report that no window took the request, and Listen must succeed
        // although the name is occupied.
        qdtest::writeFile(dir.file(".quilldex-fenster"), "");
        TSingleInstance next(dir.path());
        QVERIFY(!next.HandOver(QString()));
        QVERIFY(next.Listen());
    }
};

QUILLDEX_TEST_MAIN(StartTest)
#include "StartTest.moc"
