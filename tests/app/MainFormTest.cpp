// The main window's start-up, database menu, opening of databases and the
// window commands, with the real browser and a scripted prompt.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <filesystem>
#include <set>

#include "MainFormFixture.h"
#include "core/db/DatabaseWriter.h"

using namespace mainformtest;

namespace {

// Reads the file anew on each call, so a test sees what the window has written up to then. The
// directory's path ends with a separator, hence the plain joining.
std::string readSettings(const Fixture& f)
{
    return qdtest::readFile(f.dir->path() + "Optionen.ini");
}

// Matches whole lines: the newline put in front lets the first line match too, and both CRLF and
// LF endings are accepted. In "Width=700\r\n" the line "Width=700" is found and "Width=70" is not.
// A last line without a line end isn't found, and sections are not told apart.
bool hasLine(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\r\n") != std::string::npos ||
           ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithoutSettingsOrDatabases()
    {
        // No database is installed and no Optionen.ini is written, so the checks below describe
        // the window's defaults.
        Fixture f;
        TMainForm& form = f.start();

        QCOMPARE(form.windowTitle(), utf8("Quilldex Network - (keine Datenbank geladen)"));
        QCOMPARE(QuilldexApplication::title(), utf8("Quilldex Network"));
        QCOMPARE(form.CurrentDB, std::string());
        QCOMPARE(form.CurrentArticleID, 0);
        const QString page = f.pageText();
        for (const char* heading : {"Schnelleinstieg", "Installation einer Datenbank", "Präsentationen der Tipps",
                                    "Aktualisierungen der Datenbank", "Suchfunktion", "Suchbereich", "Suchlogik",
                                    "Suchoptionen", "Favoriten"})
            QVERIFY2(page.contains(utf8(heading)), heading);

        // The database menu: install entry, separator, the disabled placeholder.
        const QList<QAction*> entries = form.miDatenbanken->actions();
        // The placeholder is an entry of its own and stays in the list when databases exist,
        // merely hidden. Database entries therefore begin at index 3 in the tests below.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->text(), utf8("Neue Datenbank installieren..."));
        QVERIFY(entries[1]->isSeparator());
        QVERIFY(form.miDBDummy->isVisible());
        QVERIFY(!form.miDBDummy->isEnabled());
        QCOMPARE(form.miDBDummy->text(), utf8("(keine Datenbanken verfügbar)"));
        QVERIFY(!form.acWebUpdate->isEnabled());
        QVERIFY(!form.acFavoritesManager->isEnabled());

        // Designed states.
        QVERIFY(form.ToolBar1->isHidden());
        QVERIFY(!form.acSymbolleiste->isChecked());
        QVERIFY(form.acShowTree->isChecked());
        QVERIFY(form.acPrint->isEnabled());
        QVERIFY(!form.acEditorial->isEnabled());
        QVERIFY(!form.acAddToFavorites->isEnabled());
        QVERIFY(!form.acArticleDec->isEnabled());
        QVERIFY(!form.acArticleInc->isEnabled());
        QVERIFY(!form.acSendFeedback->isEnabled());
        QCOMPARE(form.acPrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(form.acSchnellEinstieg->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(form.acArticleDec->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));
        QCOMPARE(form.pcLeft->currentWidget(), form.tsTree);
        QCOMPARE(form.pcRight->currentWidget(), form.tsArticle);
        QCOMPARE(form.pcLeft->tabText(2), utf8("Schlüsselwörter"));
        QCOMPARE(TMainForm::TabImageIndex(form.tsKeyWords), 27);
        QCOMPARE(TMainForm::TabImageIndex(form.tsInfos), 17);
        QCOMPARE(TMainForm::TabImageIndex(form.tsArticleNotice), 26);
        QCOMPARE(form.StatusPanelText(0), utf8("ID: 0"));
        QCOMPARE(form.StatusPanelText(2), utf8("Beschreibung:"));
        QCOMPARE(form.pbarUpdateStatus->parentWidget()->parentWidget(), form.sbarMain);
        QVERIFY(qAbs(form.pcLeft->width() - 321) <= 8);

        // Every designed control and action is reachable by its name.
        for (const char* name :
             {"ToolBar1", "pcLeft", "tsTree", "tsSearch", "tsKeyWords", "vstArticles", "vstSearchResults",
              "vstKeyWords", "pbarUpdateStatus", "Splitter3", "pcRight", "tsArticle", "tsInfos", "tsArticleNotice",
              "wbArticle", "sbarMain", "lvVerweise", "lvAutoren", "lvVerlauf", "pnVerweise", "memNotice",
              "btnNoticeEdit", "btnNoticeSave", "Panel1", "Panel2", "edSearchKeyWord", "edSearch", "btnSearch",
              "gbSearchQuery", "gbSearchRange", "gbLogik", "gbSearchOptions", "cbSearchCaption", "rbtnSearchAnd",
              "cbSearchDeleteResults", "sbarSearch", "pnSearch", "miDatenbanken", "miFavorites", "Update1", "Hilfe",
              "pmmFav", "pmmArticleHistoryDec", "pmmArticleHistoryInc", "ActionList1", "MainMenu1", "acClose",
              "acEditorial", "miDBDummy", "miFavDummy", "miDBUpdate", "miDBInfo", "miInfo", "miAddtoFavorites",
              "NeueDatenbankinstallieren1"})
            QVERIFY2(form.findChild<QObject*>(QString::fromLatin1(name)), name);
        QVERIFY(f.prompt->calls.empty());
    }

    void startsWithSettingsAndStoresThemOnClose()
    {
        Fixture f;
        f.install("Demo", manifest("Demo"));
        f.writeSettings("[Allgemein]\r\nShowSchnelleinstieg=0\r\nSymbolleiste=1\r\nRatioLeftRight=1\r\nLeftRatio=40\r\n"
                        "[Datenbanken]\r\nStartDB=demo\r\nLoadLastDB=1\r\n");
        // StartDB is matched to the directory with its letter case.
        TMainForm& first = f.start(false);
        QCOMPARE(first.CurrentDB, std::string());
        // -1 goes with a window that shows no page, in contrast to 0 for the quick start; printing
        // and note editing are off in this state.
        QCOMPARE(first.CurrentArticleID, -1);
        QVERIFY(!first.acPrint->isEnabled());
        QVERIFY(!first.btnNoticeEdit->isEnabled());
        first.close();
        // Closing stores the open database as the next start database. None was open, so the entry
        // is now empty; hasLine() compares the whole line, so a remaining "StartDB=demo" would not
        // pass.
        QVERIFY(hasLine(readSettings(f), "StartDB="));

        // Written again in full, because closing the first window has overwritten StartDB.
        f.writeSettings("[Allgemein]\r\nShowSchnelleinstieg=0\r\nSymbolleiste=1\r\nRatioLeftRight=1\r\nLeftRatio=40\r\n"
                        "[Datenbanken]\r\nStartDB=Demo\r\nLoadLastDB=1\r\n");
        // start() replaces the fixture's window, so first must not be used from here on.
        TMainForm& form = f.start(false);
        QCOMPARE(form.CurrentDB, std::string("Demo"));
        QCOMPARE(form.CurrentArticleID, 0);
        QVERIFY(form.acPrint->isEnabled());
        QVERIFY(form.acEditorial->isEnabled());
        QCOMPARE(QuilldexApplication::title(), utf8("Quilldex Network - [Demo]"));
        QCOMPARE(form.windowTitle(), utf8("Quilldex Network - [Demo] - Stand: 01.03.2004"));
        QVERIFY(!form.ToolBar1->isHidden());
        QVERIFY(form.acSymbolleiste->isChecked());
        // LeftRatio is a percentage of the window's outer width: 40 gives 400 pixels in a window
        // 1000 wide, here with 8 pixels of tolerance.
        QVERIFY2(qAbs(form.pcLeft->width() - form.frameGeometry().width() * 40 / 100) <= 8,
                 qPrintable(QString::number(form.pcLeft->width())));
        QList<QAction*> entries = form.miDatenbanken->actions();
        QCOMPARE(entries.size(), 4);
        QVERIFY(!form.miDBDummy->isVisible());
        QCOMPARE(entries[3]->text(), utf8("Demo"));
        QVERIFY(entries[3]->isChecked());
        QCOMPARE(entries[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));

        // The trees: categories in file order, keywords sorted by bytes.
        QCOMPARE(form.ArticleTree().RootCount(), 2);
        QCOMPARE(form.ArticleTree().Root(0)->Data()->Caption, std::string("Netzwerk"));
        QStringList keyWords;
        for (int i = 0; i < form.KeyWordTree().RootCount(); ++i)
            keyWords << toQt(form.KeyWordTree().Root(i)->Data()->Caption);
        // Byte order puts upper case before lower case: N is 0x4E and n is 0x6E. Netz and netz
        // stay two keywords, since case isn't folded.
        QCOMPARE(keyWords, QStringList({"Hardware", "Netz", "netz"}));
        QCOMPARE(form.vstArticles->model()->rowCount(), 2);

        form.pcLeft->resize(300, form.pcLeft->height());
        form.Splitter3->setSizes({300, form.width() - 300});
        // Taken from the real width after the splitter has been moved and before the window
        // closes. The division truncates: 300 of 800 pixels is 37.5 percent and gives 37.
        const int expectedRatio = form.pcLeft->width() * 100 / form.width();
        form.close();
        const std::string saved = readSettings(f);
        QVERIFY(hasLine(saved, "StartDB=Demo"));
        QVERIFY2(hasLine(saved, "LeftRatio=" + std::to_string(expectedRatio)), saved.c_str());
        QVERIFY(f.prompt->calls.empty());
    }

    void databaseMenuWithTenDatabases()
    {
        Fixture f;
        std::set<std::string> names;
        for (int i = 0; i < 10; ++i) {
            const std::string name = "Datenbank " + std::to_string(i);
            names.insert(name);
            std::string json = manifest(name);
            // The editorial gets the number of its database, so the page text later shows which
            // one was opened. The searched text must occur in the manifest, or replace() throws.
            const std::string editorial = "<p>Willkommen</p>";
            json.replace(json.find(editorial), editorial.size(), "<p>Editorial " + std::to_string(i) + "</p>");
            f.install(name, json);
        }
        TMainForm& form = f.start();
        const QList<QAction*> entries = form.miDatenbanken->actions();
        // Three fixed entries and ten databases. No StartDB is set, so none of them is checked.
        QCOMPARE(entries.size(), 13);
        QVERIFY(!form.miDBDummy->isVisible());
        QVERIFY(form.acWebUpdate->isEnabled());
        QVERIFY(form.acFavoritesManager->isEnabled());
        std::set<std::string> listed;
        for (int i = 0; i < 10; ++i) {
            QAction* entry = entries[3 + i];
            // The names are gathered in a set, so the test doesn't depend on the order of the
            // menu. The steps below read a database's name from its entry for the same reason.
            listed.insert(fromQt(entry->text()));
            QVERIFY(entry->isCheckable());
            QVERIFY(!entry->isChecked());
            // Ctrl+1 to Ctrl+9 go to the first nine: i = 0 gives Key_1 and i = 8 gives Key_9. The
            // tenth has no digit left and must have an empty shortcut.
            const QKeySequence expected = i < 9 ? QKeySequence(Qt::CTRL | (Qt::Key_1 + i)) : QKeySequence();
            QCOMPARE(entry->shortcut(), expected);
        }
        QCOMPARE(listed, names);

        // A click opens the database and shows its editorial.
        QAction* third = entries[5];
        const std::string thirdName = fromQt(third->text());
        f.trigger(third);
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentDB, thirdName);
        QVERIFY(third->isChecked());
        // The last character of the name is the number in the editorial: "Datenbank 4" must show
        // "Editorial 4".
        QCOMPARE(f.pageText(), utf8("Editorial ") + third->text().right(1));
        QCOMPARE(form.CurrentArticleID, 0);
        QVERIFY(form.acEditorial->isEnabled());

        // Ctrl+2 opens the second entry; the check mark moves along.
        form.activateWindow();
        // Qt delivers shortcuts to the active window, so a key sent earlier could be lost.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_2, Qt::ControlModifier);
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentDB, fromQt(entries[4]->text()));
        QVERIFY(entries[4]->isChecked());
        QVERIFY(!third->isChecked());
        QVERIFY(f.prompt->calls.empty());
    }

    void openingFailures()
    {
        Fixture f;
        f.install("Demo", manifest("Demo"));
        f.install("Zweite", manifest("Zweite"));
        std::string old = manifest("Alt");
        // Goes in right after the opening brace, as the first key of the manifest, so that the
        // database is built with a version the program rejects.
        old.insert(old.find('{') + 1, "\"format_version\": 100,");
        f.install("Alt", old);
        f.install("Falsch", manifest("falsch")); // stored name differs: skipped silently
        f.writeSettings("[Datenbanken]\r\nStartDB=Fehlt\r\n");

        TMainForm& form = f.start();
        // Falsch and Fehlt cause no message, so Alt's is the only one. The box comes up while the
        // window is starting and no database is open, hence the caption without a name.
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList({utf8("Die Datenbank 'Alt' (Version: 100) ist inkompatibel zum Anzeige-Programm "
                                   "(Version: 101).")}));
        QCOMPARE(f.prompt->calls[0].caption, utf8("Quilldex Network"));
        QCOMPARE(form.CurrentDB, std::string()); // a missing start database is skipped silently
        // Three fixed entries plus Demo and Zweite; Alt and Falsch are left out of the menu.
        QCOMPARE(form.miDatenbanken->actions().size(), 5);

        QAction* demo = nullptr;
        QAction* second = nullptr;
        for (QAction* entry : form.miDatenbanken->actions()) {
            if (entry->text() == "Demo") demo = entry;
            if (entry->text() == "Zweite") second = entry;
        }
        // Ends the test before a null action would be used. The entries are searched by text
        // because the menu's order isn't assumed.
        QVERIFY(demo && second);
        f.trigger(demo);
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentDB, std::string("Demo"));

        // The second database disappears after start: the error names it and
        // Demo stays open in the trees.
        f.prompt->calls.clear();
        // The menu was filled at start, so the entry is still there and triggering it reaches the
        // opening code.
        std::filesystem::remove_all(f.dir->path() + "Zweite");
        f.trigger(second);
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList({utf8("Die Datenbank 'Zweite' ist nicht vorhanden. Bitte installieren Sie sie neu.")}));
        // The failed opening leaves the current database in place, so caption and window title
        // still name Demo.
        QCOMPARE(f.prompt->calls[0].caption, utf8("Quilldex Network - [Demo]"));
        QCOMPARE(form.CurrentDB, std::string("Demo"));
        QCOMPARE(form.windowTitle(), utf8("Quilldex Network - [Demo] - Stand: 01.03.2004"));
        QCOMPARE(form.ArticleTree().RootCount(), 2);

        // A damaged file ends the opening with the reader's message; the
        // window stays usable.
        f.prompt->calls.clear();
        f.install("Kaputt", manifest("Kaputt"));
        // Just the first 600 bytes are kept, so the file is there and the failure comes from
        // reading it, not from its absence.
        qdtest::writeFile(f.dir->path() + "Kaputt/Articles.db",
                          qdtest::readFile(f.dir->path() + "Kaputt/Articles.db").substr(0, 600));
        // Kaputt was installed after the start and has no menu entry, so it is opened directly.
        // dispatch() lets the exception end in the error box.
        f.dispatch([&] { form.OpenDatabase("Kaputt"); });
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error).size(), 1);
        f.dispatch([&] { form.OpenDatabase("Demo"); });
        QCOMPARE(form.CurrentDB, std::string("Demo"));
        QCOMPARE(form.ArticleTree().RootCount(), 2);
    }

    void savedMaximisedWindowComesBackMaximised()
    {
        Fixture f;
        f.writeSettings("[Position]\r\nLeft=-1\r\nTop=-1\r\nWidth=-1\r\nHeight=-1\r\nMaximized=1\r\n");
        TMainForm& form = f.start();
        // The window system may report the maximised state with some delay, so the test waits for
        // it.
        QVERIFY(apptest::waitUntil([&] { return form.isMaximized(); }, 5000));
        QVERIFY(form.windowState().testFlag(Qt::WindowMaximized));
    }

    void windowCommands()
    {
        Fixture f;
        f.install("Demo", manifest("Demo"));
        f.writeSettings("[Datenbanken]\r\nStartDB=Demo\r\n");
        TMainForm& form = f.start();

        // Toolbar: toggled, saved at once.
        f.trigger(form.acSymbolleiste);
        QVERIFY(!form.ToolBar1->isHidden());
        QVERIFY(hasLine(readSettings(f), "Symbolleiste=1"));
        f.trigger(form.acSymbolleiste);
        QVERIFY(form.ToolBar1->isHidden());
        QVERIFY(hasLine(readSettings(f), "Symbolleiste=0"));

        // Tree pane: hidden and shown, not saved.
        f.trigger(form.acShowTree);
        QVERIFY(form.pcLeft->isHidden());
        QVERIFY(!form.acShowTree->isChecked());
        f.trigger(form.acShowTree);
        QVERIFY(!form.pcLeft->isHidden());
        QVERIFY(form.acShowTree->isChecked());

        // Window position.
        form.move(40, 30);
        form.resize(700, 500);
        f.trigger(form.acSavePosition);
        std::string saved = readSettings(f);
        // Left and Height are compared with what the window reports, because the window system may
        // not grant the requested geometry exactly.
        QVERIFY2(hasLine(saved, "Left=" + std::to_string(form.x())) && hasLine(saved, "Width=700") &&
                     hasLine(saved, "Height=" + std::to_string(form.height())) && hasLine(saved, "Maximized=0"),
                 saved.c_str());
        form.showMaximized();
        QVERIFY(apptest::waitUntil([&] { return form.isMaximized(); }));
        f.trigger(form.acSavePosition);
        saved = readSettings(f);
        QVERIFY(hasLine(saved, "Maximized=1"));
        QVERIFY(hasLine(saved, "Width=700")); // the stored size stays
        form.showNormal();
        f.trigger(form.acResetPosition);
        saved = readSettings(f);
        QVERIFY(hasLine(saved, "Left=-1") && hasLine(saved, "Height=-1") && hasLine(saved, "Maximized=0"));
        // Checked before the failing save below, whose error box must be calls[0].
        QVERIFY(f.prompt->calls.empty());

        // Replaces the permissions as a whole, so the write bits are gone for owner, group and
        // others and the next save must fail.
        std::filesystem::permissions(f.dir->path() + "Optionen.ini", std::filesystem::perms::owner_read |
                                                                       std::filesystem::perms::group_read |
                                                                       std::filesystem::perms::others_read);
        f.trigger(form.acSavePosition);
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList({utf8("Die Einstellungen konnten nicht gespeichert werden. Möglicherweise ist die "
                                   "Optionen.ini schreibgeschützt.")}));
        QCOMPARE(f.prompt->calls[0].caption, utf8("Quilldex Network - [Demo]"));
        // The add option keeps the read bits. The file is made writable again so that later saves
        // can succeed.
        std::filesystem::permissions(f.dir->path() + "Optionen.ini", std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);

        // Editorial and quick start.
        form.pcRight->setCurrentWidget(form.tsInfos);
        f.trigger(form.acEditorial);
        QVERIFY(f.waitForPage());
        QCOMPARE(f.pageText(), utf8("Willkommen"));
        QCOMPARE(form.pcRight->currentWidget(), form.tsInfos);
        f.trigger(form.acSchnellEinstieg);
        QVERIFY(f.waitForPage());
        QVERIFY(f.pageText().contains(utf8("Schnelleinstieg")));
        QCOMPARE(form.CurrentArticleID, 0);
        QCOMPARE(form.pcRight->currentWidget(), form.tsArticle);

        // Menu opening rules.
        emit form.Hilfe->aboutToShow();
        QVERIFY(form.miDBInfo->isEnabled());
        emit form.Update1->aboutToShow();
        QVERIFY(form.miDBUpdate->isEnabled());
    }
};

// The .moc file is included after this because the Q_OBJECT class is declared in a .cpp file and
// not in a header.
QUILLDEX_TEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
