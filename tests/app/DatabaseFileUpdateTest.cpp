// SPDX-License-Identifier: GPL-3.0-or-later
// "Datenbankdatei aktualisieren..." from the main window: the checks of the
// chosen file with their messages, the confirmation, and the open database
// replaced whole and opened again, notes and favourites untouched.
#include <QAction>
#include <QPushButton>

#include "UpdateDialogFixture.h"
#include "mainwindow/MainForm.h"

using namespace dialogtest;

namespace {

// Drives the acDBUpdate action of a real main window with scripted dialog answers and checks
// messages, files and window title afterwards. Each test installs a database dated 2004-03-01 and
// lets the window open it at start. It then queues a file choice and a yes/no answer, triggers the
// action through dispatch and waits until the form is no longer busy. The first test walks a table
// of files in a single window, so the installed database carries over from case to case; the
// second cancels a running copy. A tree snapshot taken before the trigger shows whether the
// fixture's directory changed.
std::string demo(const std::string& name, const std::string& stand) { return databaseManifest(name, "", stand, 3); }

} // namespace

class DatabaseFileUpdateTest : public QObject {
    Q_OBJECT

private slots:
    void updateFromAFile()
    {
        Fixture f;
        const qdtest::TempDir elsewhere;
        f.install("Netz", demo("Netz", "2004-03-01T00:00:00"));
        // Marker texts, compared byte for byte after every case, so that an update touching either
        // side file is noticed.
        qdtest::writeFile(qd::NoticesFile("Netz"), "Anmerkungen");
        qdtest::writeFile(qd::FavoritesFile("Netz"), "Favoriten");
        f.writeSettings("[Datenbanken]\r\nStartDB=Netz\r\n[Allgemein]\r\nShowSchnelleinstieg=0\r\n");
        TMainForm form;
        auto* acDBUpdate = child<QAction>(&form, "acDBUpdate");
        form.show();
        // The cases below depend on Netz being the open database: the expected question and
        // refusals name it.
        QCOMPARE(form.CurrentDB(), std::string("Netz"));
        const std::string chosen = elsewhere.file("Articles.db");
        const QString path = QString::fromStdString(chosen);
        const QString installed = QString::fromStdString(qd::ArticlesFile("Netz"));
        // Stops right before the error code, so the comparison by prefix does not depend on its
        // value.
        const QString overwrite =
            utf8("Die Datei '%1' konnte nicht mit der Datei '%2' überschrieben werden.\r\n\r\nFehlercode: ");

        struct Case {
            const char* name;
            std::string bytes;    // of the chosen file; empty: the installed file is chosen
            bool answer;          // the confirmation, when it comes
            QString error;        // prefix of the error box; empty: none
            const char* newStand; // the window's date afterwards
        };
        const std::string newer = qdtest::buildFromJson(demo("Netz", "2004-04-01T00:00:00"));
        // The order matters because the cases share one installed database. The confirmed "newer"
        // comes last, since it moves the installed date to 01.04.2004; placed earlier, it would
        // turn "same date" into an older file and spoil the dates the other cases expect.
        const Case cases[] = {
            {"one day older", qdtest::buildFromJson(demo("Netz", "2004-02-29T00:00:00")), true,
             utf8("Stand der installierten Datenbank: 01.03.2004\r\nStand der gewählten Datenbankdatei: "
                  "29.02.2004\r\n\r\nDie gewählte Datenbankdatei ist älter als die bereits installierte Version. "
                  "Ein Update ist nicht möglich."),
             "01.03.2004"},
            {"another database", qdtest::buildFromJson(demo("Anders", "2004-04-01T00:00:00")), true,
             utf8("Bei der Datei '%1' handelt es sich um keine gültige Datenbankdatei für die Datenbank 'Netz'.")
                 .arg(path),
             "01.03.2004"},
            {"cut off", newer.substr(0, newer.size() - 7), true,
             utf8("Bei der Datei '%1' handelt es sich um keine gültige Datenbankdatei für die Datenbank 'Netz'.")
                 .arg(path),
             "01.03.2004"},
            {"the installed file itself", "", true, overwrite.arg(installed, installed), "01.03.2004"},
            {"newer, declined", newer, false, "", "01.03.2004"},
            {"same date", qdtest::buildFromJson(demo("Netz", "2004-03-01T00:00:00")), true, "", "01.03.2004"},
            {"newer", newer, true, "", "01.04.2004"},
        };
        for (const Case& c : cases) {
            f.prompt->calls.clear();
            // A file refused before the question leaves its answer unused. Without clearing, a
            // left-over true could answer the "newer, declined" case.
            f.prompt->yesNoAnswers.clear();
            if (!c.bytes.empty()) qdtest::writeFile(chosen, c.bytes);
            f.prompt->openFileAnswers.push_back(c.bytes.empty() ? installed : path);
            f.prompt->yesNoAnswers.push_back(c.answer);
            // Taken after the chosen file is written and before the action runs; that file lies in
            // a separate directory, so the snapshot covers only what the action itself could
            // change.
            const auto before = tree(f.dir.path());
            dispatch([&] { acDBUpdate->trigger(); });
            // The action can return while the update is still running, so the event loop has to
            // turn until the form is idle before any result is read.
            QTRY_VERIFY(!form.Busy());

            QCOMPARE(f.prompt->calls.front().kind, ScriptedPrompt::Kind::OpenFile);
            QCOMPARE(f.prompt->calls.front().caption, utf8("Quilldex Datenbankdatei auswählen"));
            const QStringList errors = f.prompt->texts(ScriptedPrompt::Kind::Error);
            const QStringList questions = f.prompt->texts(ScriptedPrompt::Kind::YesNo);
            const QStringList done = f.prompt->texts(ScriptedPrompt::Kind::Information);
            if (!c.error.isEmpty()) {
                QCOMPARE(errors.size(), 1);
                QVERIFY2(errors[0].startsWith(c.error), qPrintable(QString(c.name) + ": " + errors[0]));
                QCOMPARE(done.size(), 0);
            } else {
                QCOMPARE(errors.size(), 0);
                // The question names the date of the chosen file, not the resulting one: "newer,
                // declined" asks with 01.04.2004 although the window stays at 01.03.2004.
                const QString chosenStand = c.bytes == newer ? "01.04.2004" : "01.03.2004";
                QCOMPARE(questions, QStringList{utf8("Soll die Datenbank 'Netz' (Stand: 01.03.2004) mit der Datei "
                                                     "\r\n\r\n%1\r\n(Stand: %2)\r\n\r\naktualisiert werden?")
                                                    .arg(path, chosenStand)});
                QCOMPARE(done, c.answer ? QStringList{QString("Die Datenbank 'Netz' wurde erfolgreich aktualisiert "
                                                              "(neuer Stand: %1)")
                                                          .arg(chosenStand)}
                                        : QStringList{});
            }
            // Only a confirmed update may change the disk, and then the installed file equals the
            // chosen one. "same date" passes here too, so an equal date is no reason to refuse.
            // Refused and declined files must leave the whole directory as it was.
            if (c.error.isEmpty() && c.answer) {
                QCOMPARE(qdtest::readFile(qd::ArticlesFile("Netz")), c.bytes);
            } else {
                QVERIFY2(tree(f.dir.path()) == before, c.name);
            }
            QVERIFY2(form.windowTitle().endsWith(QString("Stand: ") + c.newStand), c.name);
            QCOMPARE(qdtest::readFile(qd::FavoritesFile("Netz")), std::string("Favoriten"));
            QCOMPARE(qdtest::readFile(qd::NoticesFile("Netz")), std::string("Anmerkungen"));
        }
        // A cancelled file dialog does nothing at all.
        f.prompt->calls.clear();
        // No file answer is queued this time, and the single recorded call is the file dialog
        // itself: no question or message comes after it.
        dispatch([&] { acDBUpdate->trigger(); });
        QCOMPARE(f.prompt->calls.size(), size_t(1));
    }

    // "Abbrechen" in the status bar stops the copy: the installed file stays
    // byte for byte, nothing is left beside it and no message follows.
    void cancelThroughTheButton()
    {
        Fixture f;
        const qdtest::TempDir elsewhere;
        f.install("Netz", demo("Netz", "2004-03-01T00:00:00"));
        f.writeSettings("[Datenbanken]\r\nStartDB=Netz\r\n[Allgemein]\r\nShowSchnelleinstieg=0\r\n");
        TMainForm form;
        auto* acDBUpdate = child<QAction>(&form, "acDBUpdate");
        auto* cancel = child<QPushButton>(&form, "btnCancelFetch");
        form.show();
        // Large enough that the copy and its flush outlast the click by far.
        const std::string chosen = elsewhere.file("Articles.db");
        // A complete database followed by 64 * 2^20 = 67108864 zero bytes. The test relies on the
        // extra bytes not getting the file refused, as it has to reach the copy.
        qdtest::writeFile(chosen, qdtest::buildFromJson(demo("Netz", "2004-04-01T00:00:00")) +
                                      std::string(size_t(64) << 20, '\0'));
        f.prompt->openFileAnswers.push_back(QString::fromStdString(chosen));
        f.prompt->yesNoAnswers.push_back(true);
        const std::string installed = qdtest::readFile(qd::ArticlesFile("Netz"));
        const auto before = tree(f.dir.path());
        bool shown = false;
        // Trigger, visibility check and click share one dispatched call, so the click comes as
        // soon as the trigger returns. The visibility is only stored here: a failing QVERIFY
        // inside the lambda would leave just the lambda and skip the click.
        dispatch([&] {
            acDBUpdate->trigger();
            shown = cancel->isVisible();
            apptest::saveShot(form, QStringLiteral("MainForm-database-file-update"));
            cancel->click();
        });
        QVERIFY(shown);
        // Allows 30 seconds instead of the macro's default of five, as work on a file this large
        // may take longer to wind down.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Busy(), 30000);
        QVERIFY(!cancel->isVisible());
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error), QStringList{});
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Information), QStringList{});
        QVERIFY(qdtest::readFile(qd::ArticlesFile("Netz")) == installed);
        QVERIFY(tree(f.dir.path()) == before);
        QVERIFY(form.windowTitle().endsWith("Stand: 01.03.2004"));
    }
};

QUILLDEX_TEST_MAIN(DatabaseFileUpdateTest)
#include "DatabaseFileUpdateTest.moc"
