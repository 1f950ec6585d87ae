// SPDX-License-Identifier: GPL-3.0-or-later
// The install dialog: choosing the source, installing from a file and from
// the publisher's update service on 127.0.0.1, and the main window's command.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "UpdateDialogFixture.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "dialogs/InstallDBForm.h"
#include "mainwindow/MainForm.h"

using namespace dialogtest;

namespace {

// Drives the install dialog as a reader would, by filling its fields and clicking its buttons, and
// checks what it returns, shows and leaves on disk. Answers for the prompts are queued in the
// fixture before the step that asks for them. Execute blocks while the dialog is open, so the
// clicks sit in a ModalWatch callback registered beforehand, and ran() afterwards proves that the
// callback was reached. Server hooks alter replies to force failures, and a tree of the program
// directory taken before and after shows that these left no trace. The last test goes through the
// main window's command instead.
bool articleLoaded(const std::string& db, int32_t id)
{
    qd::TQDArticlePart reader(db);
    reader.Load(id);
    return reader.IsLoaded();
}

// Chooses the internet source with the address and installs.
void installFrom(TInstallDBForm& d, const std::string& url)
{
    // The source goes first, because btnDone is enabled by the field of the chosen source and a
    // click on a disabled button does nothing.
    child<QRadioButton>(d, "rbtnInternet")->setChecked(true);
    child<QLineEdit>(d, "edURL")->setText(QString::fromStdString(url));
    QTest::mouseClick(child<QPushButton>(d, "btnDone"), Qt::LeftButton);
    // The installation runs beside the window, so this keeps handling events until the work has
    // ended. On a timeout the macro returns from this helper alone, and the caller's own checks
    // still run.
    QTRY_VERIFY(!d.Running());
}

} // namespace

class InstallDBFormTest : public QObject {
    Q_OBJECT

private slots:
    // Follows the enabled state through both sources: btnDone depends on whether the field of the
    // chosen source has text, whatever the other field holds.
    void sourceDecidesWhatIsEnabled()
    {
        Fixture f;
        // The answer must be queued before the click, because the scripted prompt replies from
        // this list in place of a real file dialog.
        f.prompt->openFileAnswers.push_back("/daten/Articles.db");
        TInstallDBForm dialog(&f.owner);
        auto* file = child<QRadioButton>(dialog, "rbtnFilename");
        auto* internet = child<QRadioButton>(dialog, "rbtnInternet");
        auto* edFilename = child<QLineEdit>(dialog, "edFilename");
        auto* edURL = child<QLineEdit>(dialog, "edURL");
        auto* open = child<QToolButton>(dialog, "sbtnOpenFile");
        auto* done = child<QPushButton>(dialog, "btnDone");
        QVERIFY(file->isChecked());
        QVERIFY(edFilename->isEnabled() && open->isEnabled() && !edURL->isEnabled() && !done->isEnabled());

        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(f.prompt->calls.back().caption, utf8("Quilldex Datenbankdatei auswählen"));
        QCOMPARE(f.prompt->calls.back().text, QString("Articles.db"));
        // The filter is a row of label and pattern pairs separated by bars, here one pair for *.db
        // and one for *.*.
        QCOMPARE(dialog.AgOpenDialog1.Filter, QString("Quilldex Datenbankdatei (*.db)|*.db|Alle Dateien (*.*)|*.*"));
        QCOMPARE(edFilename->text(), QString("/daten/Articles.db"));
        QVERIFY(done->isEnabled());
        edFilename->clear();
        QVERIFY(!done->isEnabled());
        // This name stays in the field while the other source is chosen, and it is what keeps
        // btnDone enabled after switching back.
        edFilename->setText("x.db");

        internet->setChecked(true);
        QVERIFY(edURL->isEnabled() && !edFilename->isEnabled() && !open->isEnabled());
        QVERIFY(!done->isEnabled()); // the address is still empty
        edURL->setText("http://example.org/update.php");
        QVERIFY(done->isEnabled());
        file->setChecked(true);
        QVERIFY(done->isEnabled()); // the file name is there
        // The address is still filled in here, so a disabled btnDone shows that it does not count
        // for the file source.
        edFilename->clear();
        QVERIFY(!done->isEnabled());
    }

    // Makes two attempts in the same open dialog, first with a missing file and then with a real
    // one, so recovery after an error is covered too.
    void installFromFile()
    {
        Fixture f;
        // The source lies outside the program directory, so finding the article at the end depends
        // on the installation having brought it in.
        const qdtest::TempDir elsewhere;
        const std::string source = elsewhere.file("Neu.db");
        qdtest::writeFile(source, qdtest::buildFromJson(netz("")));
        TInstallDBForm dialog(&f.owner);
        std::string name;
        const auto watch = ModalWatch::of<TInstallDBForm>([&](TInstallDBForm& d) {
            // A broken file first: the error box, and the dialog stays.
            child<QLineEdit>(d, "edFilename")->setText(QString::fromStdString(source + ".fehlt"));
            QTest::mouseClick(child<QPushButton>(d, "btnDone"), Qt::LeftButton);
            QTRY_VERIFY(!d.Running());
            // Comparing the whole list demands exactly one error box with this text, not just that
            // the text turned up somewhere.
            QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                     QStringList{QString::fromStdString("Die Datei '" + source + ".fehlt' existiert nicht.")});
            QVERIFY(d.isVisible());
            QVERIFY(child<QPushButton>(d, "btnDone")->isEnabled() && child<QPushButton>(d, "btnClose")->isEnabled());

            child<QLineEdit>(d, "edFilename")->setText(QString::fromStdString(source));
            QTest::mouseClick(child<QPushButton>(d, "btnDone"), Qt::LeftButton);
            QTRY_VERIFY(!d.Running());
            QVERIFY(!d.isVisible());
        });
        name = dialog.Execute();
        QVERIFY(watch->ran());
        // The name comes from the database and not from the file: the source is called Neu.db, yet
        // Netz is returned.
        QCOMPARE(name, std::string("Netz"));
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Information),
                 QStringList{"Die Datenbank 'Netz' wurde erfolgreich installiert."});
        QVERIFY(articleLoaded("Netz", 3));
    }

    // Runs the same installation with LoadArticlesDirectly on and off. The database is installed
    // both times, but the articles, the status line and the closing of the dialog differ.
    void installFromInternet()
    {
        for (const bool loadArticles : {true, false}) {
            // A new fixture for each pass keeps the database installed by the first one from being
            // found by the second.
            Fixture f;
            qdtool::UpdateServer& server = f.serve(netz);
            f.writeSettings(loadArticles ? "[Update]\r\nLoadArticlesDirectly=1\r\n"
                                         : "[Update]\r\nLoadArticlesDirectly=0\r\n");
            f.prompt->yesNoAnswers.push_back(true);
            TInstallDBForm dialog(&f.owner);
            QList<int> progress; // every position the bar showed, and its maximum
            int maximum = 0;
            auto* bar = dialog.findChild<QProgressBar*>("pbarUpdateStatus");
            // Connected before Execute so that no movement of the bar is missed. The maximum is
            // read at the same moment as the position, since it may be set anew while the work
            // runs.
            connect(bar, &QProgressBar::valueChanged, [&](int value) {
                progress << value;
                maximum = bar->maximum();
            });
            const auto watch = ModalWatch::of<TInstallDBForm>([&](TInstallDBForm& d) {
                installFrom(d, server.UpdateURL());
                QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::YesNo),
                         QStringList{utf8("Es wurde die Datenbank 'Netz' vom 01.04.2004 gefunden. Möchten Sie sie nun "
                                          "installieren?")});
                auto* status = child<QLabel>(d, "sbarMainPanel1");
                if (loadArticles) {
                    QVERIFY(!d.isVisible());
                    QCOMPARE(status->text(), utf8("20 neue Artikel hinzugefügt oder aktualisiert."));
                } else {
                    // Nothing fetched: no success box, the dialog stays open.
                    QVERIFY(d.isVisible());
                    QCOMPARE(status->text(), utf8("0 neue Artikel hinzugefügt oder aktualisiert."));
                    QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Information).size(), 0);
                }
            });
            // Netz is returned in both passes: a database without fetched articles still counts as
            // installed.
            QCOMPARE(dialog.Execute(), std::string("Netz"));
            QVERIFY(watch->ran());
            // 20 articles: every eighth one moves the bar, up to (20 - 1) div 8;
            // positions that come faster than the window takes them are skipped.
            QVERIFY(!progress.isEmpty());
            QVERIFY(std::is_sorted(progress.begin(), progress.end()));
            // With 20 articles the last index is 19, and 19 div 8 gives 2. Positions in between
            // may be skipped, but the final one must arrive, also in the pass that fetches no
            // articles.
            QCOMPARE(progress.last(), 2);
            QCOMPARE(maximum, 2);
            // Article 2 can be loaded from the installed database exactly when the setting asked
            // for the articles.
            QCOMPARE(articleLoaded("Netz", 2), loadArticles);
            QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error).size(), 0);
        }
    }

    // What does not end in an installed database changes nothing in the
    // program directory and installs no name.
    void failedInternetInstallsLeaveNothingBehind()
    {
        const QString kNoService = QStringLiteral("Unter dieser Adresse wurde keine Quilldex-Datenbank gefunden.");
        struct Case {
            const char* name;
            // Called with the request and the reply about to be sent, which it may change; nullptr
            // leaves the server's replies as they are.
            std::function<void(const ServedRequest&, ServerReply&)> hook;
            bool answer;
            // An empty list means that no error box may appear. A single "*" asks for one box
            // whose text is not compared.
            QStringList errors; // error boxes
        };
        const Case cases[] = {
            {"already installed", nullptr, true, {}},
            {"name with a path",
             [](const ServedRequest& r, ServerReply& reply) {
                 if (r.Kind == RequestKind::Name) reply.Body = "..\\..\\Netz";
             },
             true,
             {kNoService}},
            {"name with a slash",
             [](const ServedRequest& r, ServerReply& reply) {
                 // Joined to the program directory, this name would point at a Netz beside it,
                 // which is the path checked as outside below.
                 if (r.Kind == RequestKind::Name) reply.Body = "../Netz";
             },
             true,
             {kNoService}},
            // An address that is no update service says so instead of nothing.
            {"an HTML page",
             [](const ServedRequest&, ServerReply& reply) {
                 // The request is ignored, so each reply is this page, from the first one on.
                 reply.Body = "<!DOCTYPE html>\n<html><body>Willkommen</body></html>\n";
             },
             true,
             {kNoService}},
            {"random bytes",
             [](const ServedRequest&, ServerReply& reply) {
                 // The length is given because the body contains a zero byte; built from the
                 // literal alone, the string would end after five bytes.
                 reply.Body = std::string("\x8f\x01\xfe\n\x7f\x00zz\n\x03", 11);
             },
             true,
             {kNoService}},
            {"a header that is no database",
             [](const ServedRequest& r, ServerReply& reply) {
                 // The name still arrives intact here, so the failure comes from the header's
                 // content and not from an unknown service.
                 if (r.Kind == RequestKind::Header) reply.Body = std::string(300, '\x5a');
             },
             true,
             {kNoService}},
            {"status 500 on the header",
             [](const ServedRequest& r, ServerReply& reply) {
                 if (r.Kind == RequestKind::Header) reply.Status = 500;
             },
             true,
             {utf8("Es ist ein Übertragungsfehler (HTTP-Fehler) aufgetreten:\r\nFehlercode: 500")}},
            {"declined", nullptr, false, {}},
            {"article cut off",
             [](const ServedRequest& r, ServerReply& reply) {
                 // Other requests go through untouched, so the connection breaks after the header
                 // was accepted and the installation is already under way. What was written until
                 // then has to disappear again.
                 if (r.Kind != RequestKind::Article || r.ArticleId != 2) return;
                 reply.Kind = ServerReply::Fault::Drop;
                 reply.DropAfter = 5;
             },
             true,
             {"*"}},
        };
        for (const Case& c : cases) {
            Fixture f;
            qdtool::UpdateServer& server =
                f.serve([](const std::string& url) { return databaseManifest("Neu", url, "2004-04-01T00:00:00", 3); });
            // The installed copy is older than the served one, and the installation is still
            // turned down without touching it. It needs the server's address, so the server has to
            // be running first.
            if (c.name == std::string("already installed"))
                f.install("Neu", databaseManifest("Neu", server.UpdateURL(), "2004-01-01T00:00:00", 1));
            f.install("Netz", netz(""));
            // Without this setting no articles would be fetched, and the case with the article cut
            // off could not fail.
            f.writeSettings("[Update]\r\nLoadArticlesDirectly=1\r\n");
            server.SetHook(c.hook);
            f.prompt->yesNoAnswers.push_back(c.answer);
            // Taken after the databases and settings are in place and before the dialog exists, so
            // that a difference can come only from the installation.
            const auto before = tree(f.dir.path());
            const std::string outside = f.dir.path() + "../Netz";
            TInstallDBForm dialog(&f.owner);
            const auto watch = ModalWatch::of<TInstallDBForm>([&](TInstallDBForm& d) {
                installFrom(d, server.UpdateURL());
                QVERIFY2(d.isVisible(), c.name);
                QVERIFY2(child<QPushButton>(d, "btnDone")->isEnabled(), c.name);
            });
            // An empty name tells the caller that nothing was installed.
            QCOMPARE(dialog.Execute(), std::string());
            QVERIFY2(watch->ran(), c.name);
            const QStringList errors = f.prompt->texts(ScriptedPrompt::Kind::Error);
            QCOMPARE(errors.size(), c.errors.size());
            // The count was compared above, so the "*" case still requires its one box.
            if (!c.errors.isEmpty() && c.errors[0] != "*") QCOMPARE(errors, c.errors);
            QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Information).size(), 0);
            QVERIFY2(tree(f.dir.path()) == before, c.name);
            QVERIFY2(!std::filesystem::exists(outside), c.name);
        }
    }

    // During an installation typing or switching the source brings nothing
    // back; "Abbrechen" ends it and leaves the program directory as it was.
    void installCannotStartTwiceAndCancelLeavesNothing()
    {
        Fixture f;
        qdtool::UpdateServer& server =
            f.serve([](const std::string& url) { return databaseManifest("Neu", url, "2004-04-01T00:00:00", 3); });
        f.writeSettings("[Update]\r\nLoadArticlesDirectly=1\r\n");
        // The header is answered normally and the articles are held back, which stops the
        // installation at a known point while it is running.
        server.SetHook([](const ServedRequest& r, ServerReply& reply) {
            if (r.Kind != RequestKind::Article) return;
            reply.Kind = ServerReply::Fault::Silence;
            // Far longer than the five seconds allowed after the cancel, so the work cannot end in
            // time just because the server finally answers.
            reply.SilenceFor = std::chrono::seconds(30);
        });
        f.prompt->yesNoAnswers.push_back(true);
        const auto before = tree(f.dir.path());
        TInstallDBForm dialog(&f.owner);
        const auto watch = ModalWatch::of<TInstallDBForm>([&](TInstallDBForm& d) {
            auto* done = child<QPushButton>(d, "btnDone");
            auto* cancel = child<QPushButton>(d, "btnCancel");
            child<QRadioButton>(d, "rbtnInternet")->setChecked(true);
            child<QLineEdit>(d, "edURL")->setText(QString::fromStdString(server.UpdateURL()));
            QVERIFY(!cancel->isEnabled());
            QTest::mouseClick(done, Qt::LeftButton);
            // Waits for the server to see the article request. Checking earlier could catch the
            // work before the silent reply and make the test depend on timing.
            QVERIFY(apptest::waitUntil([&] {
                for (const ServedRequest& r : server.Requests())
                    if (r.Kind == RequestKind::Article) return true;
                return false;
            }));
            QVERIFY(d.Running());
            // With no work running, these changes would enable btnDone, because both fields have
            // text and the source is switched back and forth. While it runs they must not.
            child<QLineEdit>(d, "edURL")->setText("http://example.org/update.php");
            child<QRadioButton>(d, "rbtnFilename")->setChecked(true);
            child<QLineEdit>(d, "edFilename")->setText("x.db");
            child<QRadioButton>(d, "rbtnInternet")->setChecked(true);
            QVERIFY(!done->isEnabled());
            QVERIFY(!child<QPushButton>(d, "btnClose")->isEnabled());
            apptest::saveShot(d, "InstallDBForm-running");
            QTest::mouseClick(cancel, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!d.Running(), 5000);
            apptest::saveShot(d, "InstallDBForm-cancelled");
            QVERIFY(d.isVisible());
            QCOMPARE(child<QLabel>(d, "sbarMainPanel1")->text(), QString("Installation abgebrochen."));
            QVERIFY(done->isEnabled());
            // Cancelling is reported in the status line and does not count as an error.
            QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error).size(), 0);
        });
        QCOMPARE(dialog.Execute(), std::string());
        QVERIFY(watch->ran());
        QVERIFY(tree(f.dir.path()) == before);
    }

    // Starts with Alt as the current database and expects the command to install Netz, switch to
    // it and list both in the menu.
    void installCommandOpensTheNewDatabase()
    {
        Fixture f;
        qdtool::UpdateServer& server = f.serve(netz);
        f.install("Alt", databaseManifest("Alt", "", "2004-01-01T00:00:00"));
        f.writeSettings("[Datenbanken]\r\nStartDB=Alt\r\n[Allgemein]\r\nShowSchnelleinstieg=0\r\n");
        f.prompt->yesNoAnswers.push_back(true);
        TMainForm form;
        auto* NeueDatenbankinstallieren1 = child<QAction>(&form, "NeueDatenbankinstallieren1");
        auto* miDatenbanken = child<QMenu>(&form, "miDatenbanken");
        form.show();
        QCOMPARE(form.CurrentDB(), std::string("Alt"));
        // The watch must stand before the command is triggered, since the dialog holds up the
        // trigger until it closes.
        const auto watch =
            ModalWatch::of<TInstallDBForm>([&](TInstallDBForm& d) { installFrom(d, server.UpdateURL()); });
        dispatch([&] { NeueDatenbankinstallieren1->trigger(); });
        QVERIFY(watch->ran());
        QCOMPARE(form.CurrentDB(), std::string("Netz"));
        QCOMPARE(form.windowTitle(), QString("Quilldex Network - [Netz] - Stand: 01.04.2004"));
        QStringList entries;
        QString checked;
        // The first four entries of the menu are not databases; the installed ones follow them.
        for (QAction* entry : miDatenbanken->actions().mid(4)) {
            entries << entry->text();
            if (entry->isChecked()) checked = entry->text();
        }
        // Sorted because the order in the menu is not what is tested here.
        entries.sort();
        QCOMPARE(entries, (QStringList{"Alt", "Netz"}));
        QCOMPARE(checked, QString("Netz"));
    }
};

QUILLDEX_TEST_MAIN(InstallDBFormTest)
#include "InstallDBFormTest.moc"
