// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "core/db/store/Favorites.h"
#include "core/db/write/DatabaseWriter.h"

using namespace mainformtest;

namespace {

// Reads the file from disk, so the tests see what was really saved and not the options held in
// memory.
std::string readSettings(const Fixture& f) { return qdtest::readFile(f.dir->path() + "Optionen.ini"); }

// Matches a whole line, not a part of one: "Width=70" is not found in "Width=700", and "StartDB="
// only matches when the value is empty. The newline put in front lets the first line of the file
// match as well. A last line without a line end is not found, and the section a line stands in is
// not looked at.
bool hasLine(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\r\n") != std::string::npos ||
           ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// How many handlers an action's triggered and toggled signals reach. The
// count is QObject's own (protected) one, reached through a pointer to the
// member named in a class derived from QAction. A menu or toolbar showing the
// action listens to it too, and so does an exclusive group; they are not
// handlers.
struct ActionReceivers : QAction {
    // For an action with one handler that is shown in a menu and on a toolbar, three listeners
    // less two leave 1; without the handler the result is 0. The corrections are assumed rather
    // than measured, so callers should test for zero or less and not for exactly zero.
    static int handlers(const QAction* action)
    {
        // Naming the member through the derived class satisfies the access check, yet the
        // pointer's type is that of a QObject member. That is why it can be applied to a plain
        // QAction without a cast.
        const auto receivers = &ActionReceivers::receivers;
        int listeners = (action->*receivers)(SIGNAL(triggered(bool))) + (action->*receivers)(SIGNAL(toggled(bool)));
        for (const QObject* shownBy : action->associatedObjects())
            if (qobject_cast<const QMenu*>(shownBy) || qobject_cast<const QToolBar*>(shownBy)) --listeners;
        if (action->actionGroup()) --listeners;
        return listeners;
    }
};

// The enabled commands of the window that run nothing: every action of its
// action list, menus, popups and toolbars, less separators and submenus.
QStringList silentActions(QWidget& window)
{
    // The three sources overlap: an action of the list usually turns up again in a menu or on the
    // toolbar. The result of findChild is used at once, so the window must have an object named
    // ActionList1.
    QList<QAction*> commands = window.findChild<QObject*>(QStringLiteral("ActionList1"))->findChildren<QAction*>();
    for (const QMenu* menu : window.findChildren<QMenu*>()) commands += menu->actions();
    for (const QToolBar* bar : window.findChildren<QToolBar*>()) commands += bar->actions();
    QStringList silent;
    // The set leaves each action once, however many places show it. Its order is not fixed, so a
    // result with several names should not be compared as an ordered list.
    for (QAction* action : QSet<QAction*>(commands.begin(), commands.end())) {
        // Disabled actions are passed over, so the answer depends on the window's state. A caller
        // has to bring the window to where its commands are enabled before an empty result says
        // much.
        if (!action->isEnabled() || action->isSeparator() || action->menu()) continue;
        // Actions made from data may have no object name; they are reported by their text so that
        // a failure still tells which one it was.
        if (ActionReceivers::handlers(action) <= 0)
            silent << (action->objectName().isEmpty() ? action->text() : action->objectName());
    }
    return silent;
}

} // namespace

// Each test works in its own Fixture and so in its own program directory. Databases and settings
// are put there before the window is started, because the start-up is what picks the start
// database and fills the menus.
class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    // Starts in an empty program directory, with neither Optionen.ini nor a database. The window
    // has to come up without a prompt, show the quick start page and leave the commands that need
    // a database disabled.
    void startsWithoutSettingsOrDatabases()
    {
        Fixture f;
        TMainForm& form = f.start();
        auto* miDatenbanken = child<QMenu>(&form, "miDatenbanken");
        auto* miDBDummy = child<QAction>(&form, "miDBDummy");
        auto* acWebUpdate = child<QAction>(&form, "acWebUpdate");
        auto* acFavoritesManager = child<QAction>(&form, "acFavoritesManager");
        auto* ToolBar1 = child<QToolBar>(&form, "ToolBar1");
        auto* acSymbolleiste = child<QAction>(&form, "acSymbolleiste");
        auto* acShowTree = child<QAction>(&form, "acShowTree");
        auto* acPrint = child<QAction>(&form, "acPrint");
        auto* acEditorial = child<QAction>(&form, "acEditorial");
        auto* acAddToFavorites = child<QAction>(&form, "acAddToFavorites");
        auto* acArticleDec = child<QAction>(&form, "acArticleDec");
        auto* acArticleInc = child<QAction>(&form, "acArticleInc");
        auto* acSendFeedback = child<QAction>(&form, "acSendFeedback");
        auto* acSchnellEinstieg = child<QAction>(&form, "acSchnellEinstieg");
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* tsTree = child<QWidget>(&form, "tsTree");
        auto* pcRight = child<QTabWidget>(&form, "pcRight");
        auto* tsArticle = child<QWidget>(&form, "tsArticle");
        auto* tsKeyWords = child<QWidget>(&form, "tsKeyWords");
        auto* tsInfos = child<QWidget>(&form, "tsInfos");
        auto* tsArticleNotice = child<QWidget>(&form, "tsArticleNotice");
        auto* pbarUpdateStatus = child<QProgressBar>(&form, "pbarUpdateStatus");
        auto* sbarMain = child<QStatusBar>(&form, "sbarMain");

        QCOMPARE(form.windowTitle(), utf8("Quilldex Network - (keine Datenbank geladen)"));
        QCOMPARE(QuilldexApplication::title(), utf8("Quilldex Network"));
        QCOMPARE(form.CurrentDB(), std::string());
        QCOMPARE(form.CurrentArticleID(), 0);
        const QString page = f.pageText();
        for (const char* heading : {"Schnelleinstieg", "Installation einer Datenbank", "Präsentationen der Tipps",
                                    "Aktualisierungen der Datenbank", "Suchfunktion", "Suchbereich", "Suchlogik",
                                    "Suchoptionen", "Favoriten"})
            QVERIFY2(page.contains(utf8(heading)), heading);

        // The database menu: install and removal entries, separator, the disabled placeholder.
        const QList<QAction*> entries = miDatenbanken->actions();
        // These four entries are always counted, even when the placeholder is hidden. The other
        // tests rely on it: entries for databases begin at index 4.
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0]->text(), utf8("Neue Datenbank installieren..."));
        QCOMPARE(entries[1]->text(), utf8("Datenbank entfernen…"));
        QVERIFY(entries[2]->isSeparator());
        QVERIFY(miDBDummy->isVisible());
        QVERIFY(!miDBDummy->isEnabled());
        QCOMPARE(miDBDummy->text(), utf8("(keine Datenbanken verfügbar)"));
        QVERIFY(!acWebUpdate->isEnabled());
        QVERIFY(!acFavoritesManager->isEnabled());

        // Designed states.
        QVERIFY(ToolBar1->isHidden());
        // The check mark of the action and the visibility of the bar are two separate states that
        // have to agree from the start; the same holds for the tree pane and acShowTree.
        QVERIFY(!acSymbolleiste->isChecked());
        QVERIFY(acShowTree->isChecked());
        QVERIFY(acPrint->isEnabled());
        QVERIFY(!acEditorial->isEnabled());
        QVERIFY(!acAddToFavorites->isEnabled());
        // Nothing has been visited yet, so there is no step back or forward in the history.
        QVERIFY(!acArticleDec->isEnabled());
        QVERIFY(!acArticleInc->isEnabled());
        QVERIFY(!acSendFeedback->isEnabled());
        QCOMPARE(acPrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(acSchnellEinstieg->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(acArticleDec->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));
        QCOMPARE(pcLeft->currentWidget(), tsTree);
        QCOMPARE(pcRight->currentWidget(), tsArticle);
        QCOMPARE(pcLeft->tabText(2), utf8("Schlüsselwörter"));
        QCOMPARE(TabImageIndex(tsKeyWords), 27);
        QCOMPARE(TabImageIndex(tsInfos), 17);
        QCOMPARE(TabImageIndex(tsArticleNotice), 26);
        QCOMPARE(statusText(form, 0), utf8("ID: 0"));
        QCOMPARE(statusText(form, 2), utf8("Beschreibung:"));
        // The bar sits in a container widget that in turn belongs to the status bar, hence the two
        // steps up.
        QCOMPARE(pbarUpdateStatus->parentWidget()->parentWidget(), sbarMain);
        // Allows 8 pixels either way, so widths from 313 to 329 pass; layout and style may shift
        // the designed width a little.
        QVERIFY(qAbs(pcLeft->width() - 321) <= 8);

        // Every designed control and action is reachable by its name.
        for (const char* name : {"ToolBar1",
                                 "pcLeft",
                                 "tsTree",
                                 "tsSearch",
                                 "tsKeyWords",
                                 "vstArticles",
                                 "vstSearchResults",
                                 "vstKeyWords",
                                 "pbarUpdateStatus",
                                 "Splitter3",
                                 "pcRight",
                                 "tsArticle",
                                 "tsInfos",
                                 "tsArticleNotice",
                                 "wbArticle",
                                 "sbarMain",
                                 "lvVerweise",
                                 "lvAutoren",
                                 "lvVerlauf",
                                 "pnVerweise",
                                 "memNotice",
                                 "btnNoticeEdit",
                                 "btnNoticeSave",
                                 "Panel1",
                                 "Panel2",
                                 "edSearchKeyWord",
                                 "edSearch",
                                 "btnSearch",
                                 "gbSearchQuery",
                                 "gbSearchRange",
                                 "gbLogik",
                                 "gbSearchOptions",
                                 "cbSearchCaption",
                                 "rbtnSearchAnd",
                                 "cbSearchDeleteResults",
                                 "sbarSearch",
                                 "pnSearch",
                                 "miDatenbanken",
                                 "miFavorites",
                                 "Update1",
                                 "Hilfe",
                                 "pmmFav",
                                 "pmmArticleHistoryDec",
                                 "pmmArticleHistoryInc",
                                 "ActionList1",
                                 "MainMenu1",
                                 "acClose",
                                 "acEditorial",
                                 "miDBDummy",
                                 "miFavDummy",
                                 "miDBUpdate",
                                 "miDBInfo",
                                 "miInfo",
                                 "miAddtoFavorites",
                                 "NeueDatenbankinstallieren1"})
            QVERIFY2(form.findChild<QObject*>(QString::fromLatin1(name)), name);
        QVERIFY(f.prompt->calls.empty());
    }

    // Runs two windows after each other on the same directory. The first has a start database
    // whose name differs only in case and must not open it; the second opens Demo, takes over the
    // stored layout and writes the changed one back when it closes.
    void startsWithSettingsAndStoresThemOnClose()
    {
        Fixture f;
        f.install("Demo", manifest("Demo"));
        f.writeSettings("[Allgemein]\r\nShowSchnelleinstieg=0\r\nSymbolleiste=1\r\nRatioLeftRight=1\r\nLeftRatio=40\r\n"
                        "[Datenbanken]\r\nStartDB=demo\r\nLoadLastDB=1\r\n");
        // StartDB is matched to the directory with its letter case.
        TMainForm& first = f.start(false);
        QCOMPARE(first.CurrentDB(), std::string());
        // -1 stands for no page at all, since the quick start is switched off and no database
        // opened. 0 is the ID while a page that is no article is shown, such as the editorial.
        // Printing and note editing are off in the first case.
        QCOMPARE(first.CurrentArticleID(), -1);
        QVERIFY(!child<QAction>(&first, "acPrint")->isEnabled());
        QVERIFY(!child<QPushButton>(&first, "btnNoticeEdit")->isEnabled());
        first.close();
        // Closing replaces the name that could not be opened by the name of the open database,
        // here none. The whole-line match matters: the old "StartDB=demo" would not satisfy it.
        QVERIFY(hasLine(readSettings(f), "StartDB="));

        // Written anew because closing the first window has just changed the file.
        f.writeSettings("[Allgemein]\r\nShowSchnelleinstieg=0\r\nSymbolleiste=1\r\nRatioLeftRight=1\r\nLeftRatio=40\r\n"
                        "[Datenbanken]\r\nStartDB=Demo\r\nLoadLastDB=1\r\n");
        // The fixture holds one window, so this start destroys the first one and the reference to
        // it must not be used any more.
        TMainForm& form = f.start(false);
        auto* acPrint = child<QAction>(&form, "acPrint");
        auto* acEditorial = child<QAction>(&form, "acEditorial");
        auto* ToolBar1 = child<QToolBar>(&form, "ToolBar1");
        auto* acSymbolleiste = child<QAction>(&form, "acSymbolleiste");
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* miDatenbanken = child<QMenu>(&form, "miDatenbanken");
        auto* miDBDummy = child<QAction>(&form, "miDBDummy");
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* Splitter3 = child<QSplitter>(&form, "Splitter3");
        QCOMPARE(form.CurrentDB(), std::string("Demo"));
        QCOMPARE(form.CurrentArticleID(), 0);
        QVERIFY(acPrint->isEnabled());
        QVERIFY(acEditorial->isEnabled());
        QCOMPARE(QuilldexApplication::title(), utf8("Quilldex Network - [Demo]"));
        // The application title, which the error boxes use as caption, stops at the database name;
        // only the window title adds the date. The date's form comes from the format the Fixture
        // sets, dd.MM.yyyy.
        QCOMPARE(form.windowTitle(), utf8("Quilldex Network - [Demo] - Stand: 01.03.2004"));
        QVERIFY(!ToolBar1->isHidden());
        QVERIFY(acSymbolleiste->isChecked());
        // LeftRatio is a percentage of the window including its frame: with a frame width of 1000
        // the pane should be 400 wide, and 392 to 408 pass.
        QVERIFY2(qAbs(pcLeft->width() - form.frameGeometry().width() * 40 / 100) <= 8,
                 qPrintable(QString::number(pcLeft->width())));
        QList<QAction*> entries = miDatenbanken->actions();
        // Four fixed entries plus Demo; the placeholder is hidden now but still in the list.
        QCOMPARE(entries.size(), 5);
        QVERIFY(!miDBDummy->isVisible());
        QCOMPARE(entries[4]->text(), utf8("Demo"));
        QVERIFY(entries[4]->isChecked());
        QCOMPARE(entries[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));

        // The trees: categories in file order, keywords sorted by bytes.
        QCOMPARE(form.ArticleTree().RootCount(), 2);
        QCOMPARE(form.ArticleTree().Root(0)->Data()->Caption, std::string("Netzwerk"));
        QStringList keyWords;
        for (int i = 0; i < form.KeyWordTree().RootCount(); ++i)
            keyWords << toQt(form.KeyWordTree().Root(i)->Data()->Caption);
        // Byte order puts capital letters before small ones, so "Netz" precedes "netz". Both are
        // kept: keywords that differ only in case are separate entries.
        QCOMPARE(keyWords, QStringList({"Hardware", "Netz", "netz"}));
        QCOMPARE(vstArticles->model()->rowCount(), 2);

        pcLeft->resize(300, pcLeft->height());
        Splitter3->setSizes({300, form.width() - 300});
        // Computed from the width the pane really got, since the splitter may not grant exactly
        // 300, and before close() so that the layout is the one being saved. The division cuts
        // off: 300 of 1000 gives 30, 300 of 900 gives 33.
        const int expectedRatio = pcLeft->width() * 100 / form.width();
        form.close();
        const std::string saved = readSettings(f);
        QVERIFY(hasLine(saved, "StartDB=Demo"));
        QVERIFY2(hasLine(saved, "LeftRatio=" + std::to_string(expectedRatio)), saved.c_str());
        QVERIFY(f.prompt->calls.empty());
    }

    // Ten databases are one more than there are digit shortcuts, so the last entry has to do
    // without. Opening is tried both by the menu entry and by its key.
    void databaseMenuWithTenDatabases()
    {
        Fixture f;
        std::set<std::string> names;
        for (int i = 0; i < 10; ++i) {
            const std::string name = "Datenbank " + std::to_string(i);
            names.insert(name);
            std::string json = manifest(name);
            const std::string editorial = "<p>Willkommen</p>";
            // Gives each database an editorial with its own number, so the page shown tells which
            // database was opened. The text searched for must occur in the manifest, otherwise
            // replace throws.
            json.replace(json.find(editorial), editorial.size(), "<p>Editorial " + std::to_string(i) + "</p>");
            f.install(name, json);
        }
        TMainForm& form = f.start();
        auto* miDatenbanken = child<QMenu>(&form, "miDatenbanken");
        auto* miDBDummy = child<QAction>(&form, "miDBDummy");
        auto* acWebUpdate = child<QAction>(&form, "acWebUpdate");
        auto* acFavoritesManager = child<QAction>(&form, "acFavoritesManager");
        auto* acEditorial = child<QAction>(&form, "acEditorial");
        const QList<QAction*> entries = miDatenbanken->actions();
        QCOMPARE(entries.size(), 14);
        QVERIFY(!miDBDummy->isVisible());
        QVERIFY(acWebUpdate->isEnabled());
        QVERIFY(acFavoritesManager->isEnabled());
        // Collected in a set because this test is about completeness and not about the order of
        // the entries.
        std::set<std::string> listed;
        for (int i = 0; i < 10; ++i) {
            QAction* entry = entries[4 + i];
            listed.insert(fromQt(entry->text()));
            QVERIFY(entry->isCheckable());
            QVERIFY(!entry->isChecked());
            // Entry 0 gets Ctrl+1 and entry 8 gets Ctrl+9; entry 9 expects an empty sequence.
            const QKeySequence expected = i < 9 ? QKeySequence(Qt::CTRL | (Qt::Key_1 + i)) : QKeySequence();
            QCOMPARE(entry->shortcut(), expected);
        }
        QCOMPARE(listed, names);

        // A click opens the database and shows its editorial.
        QAction* third = entries[6];
        const std::string thirdName = fromQt(third->text());
        f.trigger(third);
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentDB(), thirdName);
        QVERIFY(third->isChecked());
        // The last character of the name is the number that was put into the editorial, so
        // "Datenbank 2" has to show "Editorial 2".
        QCOMPARE(f.pageText(), utf8("Editorial ") + third->text().right(1));
        QCOMPARE(form.CurrentArticleID(), 0);
        QVERIFY(acEditorial->isEnabled());

        // Ctrl+2 opens the second entry; the check mark moves along.
        form.activateWindow();
        // Shortcuts only fire in the active window, so the key press has to wait until the window
        // system has activated it.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_2, Qt::ControlModifier);
        QVERIFY(f.waitForPage());
        // The list of entries was taken before either database was opened, and its pointers are
        // still used here. Opening a database therefore has to move the check mark on the existing
        // actions and not build the menu again.
        QCOMPARE(form.CurrentDB(), fromQt(entries[5]->text()));
        QVERIFY(entries[5]->isChecked());
        QVERIFY(!third->isChecked());
        QVERIFY(f.prompt->calls.empty());
    }

    // One unreadable database among five must cost only its own entry: the other four stay in both
    // menus, the start database opens, and the user is told once.
    void oneDamagedDatabaseHidesNothing()
    {
        Fixture f;
        // Installed out of order and with mixed letter case, so that the sorting of the menus is
        // really put to the test.
        for (const char* name : {"zebra", "Mitte", "apfel", "Kaputt", "Demo"}) f.install(name, manifest(name));
        qdtest::writeFile(f.dir->path() + "Kaputt/Articles.db",
                          qdtest::readFile(f.dir->path() + "Kaputt/Articles.db").substr(0, 40));
        // Only two of the databases get a favourite. The favourites menu is expected to have a
        // submenu for each of the four readable ones all the same.
        qd::TQDFavorites("Demo").Add(7);
        qd::TQDFavorites("zebra").Add(7);
        f.writeSettings("[Datenbanken]\r\nStartDB=Mitte\r\n");

        TMainForm& form = f.start();
        // Named once, after the window is up, and nothing else hidden.
        QVERIFY(apptest::waitUntil([&] { return !f.prompt->calls.empty(); }, 5000));
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList({utf8("Die Datenbank 'Kaputt' ist beschädigt (die Datei ist unvollständig). Bitte "
                                   "installieren Sie sie neu.")}));
        QCOMPARE(form.CurrentDB(), std::string("Mitte"));
        QStringList listed;
        for (QAction* entry : child<QMenu>(&form, "miDatenbanken")->actions().mid(4)) listed << entry->text();
        // Sorted without regard to case: comparing bytes would put "Demo" and "Mitte" before
        // "apfel".
        QCOMPARE(listed, QStringList({"apfel", "Demo", "Mitte", "zebra"}));
        QStringList favoriteMenus;
        for (QAction* entry : child<QMenu>(&form, "miFavorites")->actions().mid(4))
            if (entry->menu()) favoriteMenus << entry->text();
        QCOMPARE(favoriteMenus, QStringList({"apfel", "Demo", "Mitte", "zebra"}));

        // A rebuilt menu (after an install) does not name it again.
        f.dispatch([&] { form.FillDatabaseMenu(); });
        // Gives a box that is posted for later the time to appear; without the wait a repeated
        // message could be missed by the count that follows.
        QTest::qWait(50);
        QCOMPARE(f.prompt->calls.size(), size_t(1));
    }

    // Goes through the ways an opening can fail: wrong format version, differing stored name,
    // missing start database, a directory removed while the window runs and a truncated file.
    // After each of them the window has to remain usable.
    void openingFailures()
    {
        Fixture f;
        f.install("Demo", manifest("Demo"));
        f.install("Zweite", manifest("Zweite"));
        std::string old = manifest("Alt");
        // Puts the version right behind the opening brace of the manifest. Version 100 is one
        // below the 101 the program expects, which is what the message has to report.
        old.insert(old.find('{') + 1, "\"format_version\": 100,");
        f.install("Alt", old);
        f.install("Falsch", manifest("falsch")); // stored name differs: skipped silently
        f.writeSettings("[Datenbanken]\r\nStartDB=Fehlt\r\n");

        TMainForm& form = f.start();
        auto* miDatenbanken = child<QMenu>(&form, "miDatenbanken");
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList({utf8("Die Datenbank 'Alt' (Version: 100) ist inkompatibel zum Anzeige-Programm "
                                   "(Version: 101).")}));
        QCOMPARE(f.prompt->calls[0].caption, utf8("Quilldex Network"));
        QCOMPARE(form.CurrentDB(), std::string()); // a missing start database is skipped silently
        // The four fixed entries plus Demo and Zweite; neither Alt nor Falsch is offered.
        QCOMPARE(miDatenbanken->actions().size(), 6);

        QAction* demo = nullptr;
        QAction* second = nullptr;
        // Looks the entries up by text, so this part does not depend on their position in the
        // menu.
        for (QAction* entry : miDatenbanken->actions()) {
            if (entry->text() == "Demo") demo = entry;
            if (entry->text() == "Zweite") second = entry;
        }
        QVERIFY(demo && second);
        f.trigger(demo);
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentDB(), std::string("Demo"));

        // The second database disappears after start: the error names it and
        // Demo stays open in the trees.
        f.prompt->calls.clear();
        // The menu was filled at start and still offers the entry, so the failure only shows when
        // it is triggered.
        std::filesystem::remove_all(f.dir->path() + "Zweite");
        f.trigger(second);
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList({utf8("Die Datenbank 'Zweite' ist nicht vorhanden. Bitte installieren Sie sie neu.")}));
        QCOMPARE(f.prompt->calls[0].caption, utf8("Quilldex Network - [Demo]"));
        QCOMPARE(form.CurrentDB(), std::string("Demo"));
        QCOMPARE(form.windowTitle(), utf8("Quilldex Network - [Demo] - Stand: 01.03.2004"));
        // The trees must still hold Demo's two root categories: a failed opening may not clear
        // them before it knows that the new database can be read.
        QCOMPARE(form.ArticleTree().RootCount(), 2);

        // A damaged file ends the opening with the reader's message; the
        // window stays usable.
        f.prompt->calls.clear();
        f.install("Kaputt", manifest("Kaputt"));
        qdtest::writeFile(f.dir->path() + "Kaputt/Articles.db",
                          qdtest::readFile(f.dir->path() + "Kaputt/Articles.db").substr(0, 600));
        // Called directly because Kaputt was installed after the menu was filled and has no entry
        // there. Going through dispatch turns the reader's exception into the error box.
        f.dispatch([&] { form.OpenDatabase("Kaputt"); });
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error).size(), 1);
        // Opening a good database afterwards shows that the broken attempt left nothing behind
        // that blocks the next one. Which database is current in between is not checked.
        f.dispatch([&] { form.OpenDatabase("Demo"); });
        QCOMPARE(form.CurrentDB(), std::string("Demo"));
        QCOMPARE(form.ArticleTree().RootCount(), 2);
    }

    void savedMaximisedWindowComesBackMaximised()
    {
        Fixture f;
        // The values of -1 are the ones acResetPosition writes, so no position or size is stored.
        // The maximised state has to be applied on its own, without them.
        f.writeSettings("[Position]\r\nLeft=-1\r\nTop=-1\r\nWidth=-1\r\nHeight=-1\r\nMaximized=1\r\n");
        TMainForm& form = f.start();
        // The window system may carry out the maximising some time after the window is shown, so
        // the state is waited for.
        QVERIFY(apptest::waitUntil([&] { return form.isMaximized(); }, 5000));
        QVERIFY(form.windowState().testFlag(Qt::WindowMaximized));
    }

    // Every command the window offers does something: each enabled action of
    // its menus, toolbar and popups, the entries built from data included,
    // has a handler.
    void noEnabledActionIsSilent()
    {
        Fixture f;
        f.install("Demo", manifest("Demo"));
        f.install("Zweite", manifest("Zweite"));
        qd::TQDFavorites("Demo").Add(7);
        f.writeSettings("[Datenbanken]\r\nStartDB=Demo\r\n");
        TMainForm& form = f.start();
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        // Both history popups and the favourites menu get entries.
        for (int id : {7, 9, 12}) f.showByClick(vstArticles, id);
        // After the visits to 7, 9 and 12 one step back leads to 9, with 7 behind it and 12 ahead.
        // Only from such a middle position do both history popups have entries.
        f.trigger(child<QAction>(&form, "acArticleDec"));
        QVERIFY(f.waitForPage());
        QVERIFY(!child<QMenu>(&form, "pmmArticleHistoryDec")->actions().isEmpty());
        QVERIFY(!child<QMenu>(&form, "pmmArticleHistoryInc")->actions().isEmpty());
        QVERIFY(child<QMenu>(&form, "miFavorites")->actions().size() > 4);
        QVERIFY(child<QMenu>(&form, "miDatenbanken")->actions().size() > 4);

        // The walk sees an action nobody handles, wherever it is shown.
        auto* unhandled = new QAction(QStringLiteral("Nichts"), &form);
        child<QMenu>(&form, "miExtras")->addAction(unhandled);
        child<QToolBar>(&form, "ToolBar1")->addAction(unhandled);
        QCOMPARE(silentActions(form), QStringList({QStringLiteral("Nichts")}));
        // Deleting the action takes it out of the menu and the toolbar as well, so it no longer
        // turns up in the second walk.
        delete unhandled;

        QCOMPARE(silentActions(form), QStringList());
        QVERIFY(f.prompt->calls.empty());
    }

    // Runs the commands on one window in turn, so later steps build on the state left by earlier
    // ones. Commands that save are checked against the file straight after the trigger, without
    // closing the window.
    void windowCommands()
    {
        Fixture f;
        TMainForm& form = f.startOn("Demo", manifest("Demo"));
        auto* acSymbolleiste = child<QAction>(&form, "acSymbolleiste");
        auto* ToolBar1 = child<QToolBar>(&form, "ToolBar1");
        auto* acShowTree = child<QAction>(&form, "acShowTree");
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* acSavePosition = child<QAction>(&form, "acSavePosition");
        auto* acResetPosition = child<QAction>(&form, "acResetPosition");
        auto* pcRight = child<QTabWidget>(&form, "pcRight");
        auto* tsInfos = child<QWidget>(&form, "tsInfos");
        auto* acEditorial = child<QAction>(&form, "acEditorial");
        auto* acSchnellEinstieg = child<QAction>(&form, "acSchnellEinstieg");
        auto* tsArticle = child<QWidget>(&form, "tsArticle");
        auto* Hilfe = child<QMenu>(&form, "Hilfe");
        auto* miDBInfo = child<QAction>(&form, "miDBInfo");
        auto* Update1 = child<QMenu>(&form, "Update1");
        auto* miDBUpdate = child<QAction>(&form, "miDBUpdate");

        // Toolbar: toggled, saved at once.
        f.trigger(acSymbolleiste);
        QVERIFY(!ToolBar1->isHidden());
        QVERIFY(hasLine(readSettings(f), "Symbolleiste=1"));
        f.trigger(acSymbolleiste);
        QVERIFY(ToolBar1->isHidden());
        QVERIFY(hasLine(readSettings(f), "Symbolleiste=0"));

        // Tree pane: hidden and shown, not saved.
        f.trigger(acShowTree);
        QVERIFY(pcLeft->isHidden());
        QVERIFY(!acShowTree->isChecked());
        f.trigger(acShowTree);
        QVERIFY(!pcLeft->isHidden());
        QVERIFY(acShowTree->isChecked());

        // Window position.
        form.move(40, 30);
        form.resize(700, 500);
        f.trigger(acSavePosition);
        std::string saved = readSettings(f);
        // Left and Height are compared with what the window reports, because the window system
        // need not honour the requested values exactly.
        QVERIFY2(hasLine(saved, "Left=" + std::to_string(form.x())) && hasLine(saved, "Width=700") &&
                     hasLine(saved, "Height=" + std::to_string(form.height())) && hasLine(saved, "Maximized=0"),
                 saved.c_str());
        form.showMaximized();
        QVERIFY(apptest::waitUntil([&] { return form.isMaximized(); }));
        f.trigger(acSavePosition);
        saved = readSettings(f);
        QVERIFY(hasLine(saved, "Maximized=1"));
        // While maximised, only the flag may change. Storing the current size here would lose the
        // 700 the window is to return to.
        QVERIFY(hasLine(saved, "Width=700")); // the stored size stays
        form.showNormal();
        f.trigger(acResetPosition);
        saved = readSettings(f);
        // Reset writes -1 in place of a position and clears the maximised flag, so the next start
        // has no stored place to restore.
        QVERIFY(hasLine(saved, "Left=-1") && hasLine(saved, "Height=-1") && hasLine(saved, "Maximized=0"));
        QVERIFY(f.prompt->calls.empty());

        // Replaces all permission bits by read-only ones, so the next save cannot write the file
        // and has to report it. The caption check relies on no prompt having come before, which
        // the line above makes sure of.
        std::filesystem::permissions(f.dir->path() + "Optionen.ini", std::filesystem::perms::owner_read |
                                                                         std::filesystem::perms::group_read |
                                                                         std::filesystem::perms::others_read);
        f.trigger(acSavePosition);
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList({utf8("Die Einstellungen konnten nicht gespeichert werden. Möglicherweise ist die "
                                   "Optionen.ini schreibgeschützt.")}));
        QCOMPARE(f.prompt->calls[0].caption, utf8("Quilldex Network - [Demo]"));
        // Adds the write bit and keeps the read bits; without the add option the file would become
        // write-only.
        std::filesystem::permissions(f.dir->path() + "Optionen.ini", std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);

        // Editorial and quick start.
        pcRight->setCurrentWidget(tsInfos);
        f.trigger(acEditorial);
        QVERIFY(f.waitForPage());
        QCOMPARE(f.pageText(), utf8("Willkommen"));
        QCOMPARE(pcRight->currentWidget(), tsInfos);
        f.trigger(acSchnellEinstieg);
        QVERIFY(f.waitForPage());
        QVERIFY(f.pageText().contains(utf8("Schnelleinstieg")));
        QCOMPARE(form.CurrentArticleID(), 0);
        QCOMPARE(pcRight->currentWidget(), tsArticle);

        // Menu opening rules.
        emit Hilfe->aboutToShow();
        QVERIFY(miDBInfo->isEnabled());
        emit Update1->aboutToShow();
        QVERIFY(miDBUpdate->isEnabled());
    }
};

QUILLDEX_TEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
