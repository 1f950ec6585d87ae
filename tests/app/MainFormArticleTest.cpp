// SPDX-License-Identifier: GPL-3.0-or-later
// Trees, showing articles, the information lists, qd:// links, the history
// and printing, in the window with the real browser.
#include <QHeaderView>
#include <QImage>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "MainFormArticleManifest.h"
#include "MainFormFixture.h"
#include "support/DialogTestSupport.h"
#include "support/TestHttpServer.h"

using namespace mainformtest;

namespace {

// Reads the cells from left to right. The row must exist, since topLevelItem returns null for any
// other and the result is used at once.
QStringList rowTexts(QTreeWidget* list, int row)
{
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c) texts << list->topLevelItem(row)->text(c);
    return texts;
}

// Keeps the order of the menu from top to bottom, so a comparison checks the sorting as well as
// the entries.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* item : menu->actions()) texts << item->text();
    return texts;
}

} // namespace

// Qt Test calls initTestCase first and then the other private slots in their order here. Each test
// builds its own Fixture and window, while http_ is shared. Within a test the steps build on each
// other: history counts and the current article carry over from one block to the next, so moving a
// step changes the numbers expected after it.
class MainFormArticleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> http_;

    // A window on the database Demo of articleManifest.
    TMainForm& open(Fixture& f)
    {
        // The manifest contains the address of the external page, so http_ must already exist. The
        // name is given twice, once to the fixture and once as the DBName in the JSON.
        return f.startOn("Demo", articleManifest("Demo", fromQt(http_->url("/extern.html"))));
    }

private slots:
    void initTestCase()
    {
        // Runs once before the tests, because open() needs the server's address.
        http_ = std::make_unique<TestHttpServer>();
        http_->setPage("/extern.html", "<html><body><p>Externe Seite</p></body></html>");
    }

    void treeClicksKeysAndIcons()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* acAddToFavorites = child<QAction>(&form, "acAddToFavorites");
        auto* miAddtoFavorites = child<QAction>(&form, "miAddtoFavorites");
        auto* pmmFav = child<QMenu>(&form, "pmmFav");
        auto* acSendFeedback = child<QAction>(&form, "acSendFeedback");
        auto* acArticleDec = child<QAction>(&form, "acArticleDec");
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* tsKeyWords = child<QWidget>(&form, "tsKeyWords");
        auto* vstKeyWords = child<QTreeView>(&form, "vstKeyWords");
        auto* tsTree = child<QWidget>(&form, "tsTree");
        auto* acExpand = child<QAction>(&form, "acExpand");
        auto* acCollapse = child<QAction>(&form, "acCollapse");
        QTreeView* tree = vstArticles;

        // A category: the status bar only, and the favourites entry names it.
        const QModelIndex net = f.captionIndex(tree, "Netzwerk");
        tree->collapse(net);
        f.click(tree, net);
        // A category has no article number, so the status bar and CurrentArticleID both show 0.
        // The menu entry already names the category while the disabled action keeps its neutral
        // text.
        QCOMPARE(statusText(form, 0), utf8("ID: 0"));
        QCOMPARE(statusText(form, 2), utf8("Beschreibung: Alles über Netze"));
        QVERIFY(!acAddToFavorites->isEnabled());
        QCOMPARE(miAddtoFavorites->text(), utf8("'Netzwerk' in die Favoriten aufnehmen"));
        QCOMPARE(acAddToFavorites->text(), utf8("Zu Favoriten hinzufügen"));
        QCOMPARE(form.CurrentArticleID(), 0);

        // A right click selects too.
        const QModelIndex basics = f.captionIndex(tree, "Grundlagen");
        f.click(tree, basics, Qt::RightButton);
        // An open popup menu would take the mouse and keyboard input meant for the tree, so it is
        // closed before the test goes on.
        pmmFav->hide();
        QCOMPARE(tree->currentIndex(), basics);
        QCOMPARE(statusText(form, 2), utf8("Beschreibung: Zum Anfang"));

        // Icons: main categories keep 0, sub-categories follow their state.
        const QModelIndex protocols = f.captionIndex(tree, "Protokolle");
        tree->collapse(protocols);
        // Collapsed gives 1 and expanded gives 2 for the sub-category. The main category is asked
        // again after the change to show that it stays at 0.
        QCOMPARE(net.data(VirtualTreeModel::ImageIndexRole).toInt(), 0);
        QCOMPARE(protocols.data(VirtualTreeModel::ImageIndexRole).toInt(), 1);
        tree->expand(protocols);
        QCOMPARE(protocols.data(VirtualTreeModel::ImageIndexRole).toInt(), 2);
        QCOMPARE(net.data(VirtualTreeModel::ImageIndexRole).toInt(), 0);
        // Both are articles of the same sub-category, but the manifest marks 9 as loaded and 3 as
        // not loaded.
        QCOMPARE(f.articleIndex(tree, 9).data(VirtualTreeModel::ImageIndexRole).toInt(), 3);
        QCOMPARE(f.articleIndex(tree, 3).data(VirtualTreeModel::ImageIndexRole).toInt(), 15);

        // New articles are bold: 6 days 23 hours old yes, 7 days old no.
        auto bold = [&](int id) { return f.articleIndex(tree, id).data(Qt::FontRole).value<QFont>().bold(); };
        // Article 9 carries the date just under a week old, 3 the one just over it, and 7 a date
        // in 2004.
        QVERIFY(bold(9));
        QVERIFY(!bold(3));
        QVERIFY(!bold(7));
        // The font is asked for afresh on each call of bold, so the switch shows without reloading
        // the tree. It is turned on again for the steps that follow.
        qd::Optionen().SetHighlightNewArticles(false);
        QVERIFY(!bold(9));
        qd::Optionen().SetHighlightNewArticles(true);

        // An article: shown, current, in the history.
        f.showByClick(tree, 7);
        // The page combines title, description, body and date, the last turned from 2004-02-01
        // into 01.02.2004.
        const QString page = f.pageText();
        QVERIFY2(page.contains(utf8("Router")) && page.contains(utf8("Wege finden")) &&
                     page.contains(utf8("Ein Router verbindet Netze.")) &&
                     page.contains(utf8("Letzte Aktualisierung: 01.02.2004")),
                 qPrintable(page));
        QCOMPARE(form.CurrentArticleID(), 7);
        QCOMPARE(statusText(form, 0), utf8("ID: 7"));
        QCOMPARE(statusText(form, 2), utf8("Beschreibung: Wege finden"));
        QVERIFY(acSendFeedback->isEnabled());
        QVERIFY(acAddToFavorites->isEnabled());
        QCOMPARE(acAddToFavorites->toolTip(), utf8("'Router' in die Favoriten aufnehmen"));
        // The category clicks above have left no entries, so Router is the first one and there is
        // nothing to go back to.
        QCOMPARE(form.History().Count(), 1);
        QVERIFY(!acArticleDec->isEnabled());

        // Clicking it again only refreshes the status bar.
        f.click(tree, f.articleIndex(tree, 7));
        QCOMPARE(form.History().Count(), 1);

        // Arrow keys: down to the sub-category (status only), down to TCP (shown).
        tree->setFocus();
        // This relies on Protokolle having been expanded above. The rows then run Router,
        // Protokolle, TCP; with the sub-category collapsed, the second key press would land on
        // Grundlagen.
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(statusText(form, 0), utf8("ID: 0"));
        QCOMPARE(form.CurrentArticleID(), 7);
        QTest::keyClick(tree, Qt::Key_Down);
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentArticleID(), 9);
        QVERIFY(f.pageText().contains(utf8("TCP ist zuverlässig.")));
        QCOMPARE(form.History().Count(), 2);
        // Page down moves the focus but shows nothing.
        QTest::keyClick(tree, Qt::Key_PageDown);
        // Checking that the focus has left TCP proves that the key arrived. Otherwise the
        // unchanged article and history would say nothing.
        QVERIFY(tree->currentIndex() != f.articleIndex(tree, 9));
        QCOMPARE(form.CurrentArticleID(), 9);
        QCOMPARE(form.History().Count(), 2);

        // The keyword tree: keywords at the top, the articles below them.
        pcLeft->setCurrentWidget(tsKeyWords);
        QTreeView* keys = vstKeyWords;
        const QModelIndex hardware = f.captionIndex(keys, "Hardware");
        QCOMPARE(hardware.data(VirtualTreeModel::ImageIndexRole).toInt(), 0);
        // Router and Bytes carry this keyword, from two different main categories.
        QCOMPARE(keys->model()->rowCount(hardware), 2);
        f.showByClick(keys, 15);
        QCOMPARE(form.CurrentArticleID(), 15);
        QVERIFY(f.pageText().contains(utf8("Ein Byte hat acht Bits.")));

        // Expand and collapse all work on the article tree only.
        pcLeft->setCurrentWidget(tsTree);
        // Parts of the tree are already open from the steps before, so everything is closed first
        // to make the effect of acExpand visible.
        tree->collapseAll();
        f.trigger(acExpand);
        QVERIFY(tree->isExpanded(f.captionIndex(tree, "Protokolle")));
        QVERIFY(tree->isExpanded(f.captionIndex(tree, "Grundlagen")));
        f.trigger(acCollapse);
        // Rows 0 and 1 at the top level are the two main categories.
        QVERIFY(!tree->isExpanded(tree->model()->index(0, 0)));
        QVERIFY(!tree->isExpanded(tree->model()->index(1, 0)));
        QVERIFY(f.prompt->calls.empty());
    }

    void articleInformation()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* pcRight = child<QTabWidget>(&form, "pcRight");
        auto* tsInfos = child<QWidget>(&form, "tsInfos");
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* tsArticle = child<QWidget>(&form, "tsArticle");
        auto* lvVerweise = child<QTreeWidget>(&form, "lvVerweise");
        auto* lvAutoren = child<QTreeWidget>(&form, "lvAutoren");
        auto* lvVerlauf = child<QTreeWidget>(&form, "lvVerlauf");
        // Starts on the information tab so that the jump to the article tab can be seen at all.
        pcRight->setCurrentWidget(tsInfos);
        f.showByClick(vstArticles, 7);
        QCOMPARE(pcRight->currentWidget(), tsArticle); // JumpToArticle is on by default

        // The rows follow the order of refs in the manifest, 9, 7, 42, and take title and
        // description from the article named. A reference to the article itself is kept, and 42,
        // which has no article, keeps its row with empty cells.
        QCOMPARE(lvVerweise->topLevelItemCount(), 3);
        QCOMPARE(rowTexts(lvVerweise, 0), QStringList({"9", "TCP", "Verbindungen"}));
        QCOMPARE(rowTexts(lvVerweise, 1), QStringList({"7", "Router", "Wege finden"}));
        QCOMPARE(rowTexts(lvVerweise, 2), QStringList({"42", "", ""}));
        QCOMPARE(rowTexts(lvAutoren, 0), QStringList({"Anna Muster", "anna@example.org", "http://anna.example.org/"}));
        QCOMPARE(lvAutoren->topLevelItemCount(), 2);
        // The oldest entry stands first, as in the manifest, with the date written the German way
        // and without the time.
        QCOMPARE(rowTexts(lvVerlauf, 0), QStringList({"15.01.2004", "Erstfassung"}));
        QCOMPARE(lvVerlauf->topLevelItemCount(), 4);
        // The picture on the tab tells whether there is something to read: 14 here, 17 further
        // down for an article whose three lists are empty.
        QCOMPARE(TabImageIndex(tsInfos), 14);

        // Rows 2 and 4 grey, 1 and 3 in the window colour.
        pcRight->setCurrentWidget(tsInfos);
        QTreeWidget* history = lvVerlauf;
        QVERIFY(apptest::waitUntil([&] { return history->isVisible(); }));
        const QImage shot = history->viewport()->grab().toImage();
        for (int row = 0; row < 4; ++row) {
            const QRect rect = history->visualItemRect(history->topLevelItem(row));
            // Takes a pixel at mid-height, three pixels inside the right edge of the first column,
            // to meet the background and not the text of the date.
            const QColor colour = shot.pixelColor(history->columnWidth(0) - 3, rect.center().y());
            // row counts from 0, so the odd values 1 and 3 are the second and fourth rows.
            const QColor expected = row % 2 ? QColor(224, 224, 224) : history->palette().color(QPalette::Base);
            QCOMPARE(colour.rgb(), expected.rgb());
        }

        // A double click on a reference shows it.
        lvVerweise->topLevelItem(0)->setSelected(true);
        f.dispatch([&] { QVERIFY(QMetaObject::invokeMethod(tsInfos, "lvVerweiseDblClick")); });
        QVERIFY(f.waitForPage());
        // A reference opened from the list becomes the current article, unlike a link inside the
        // page, which leaves the number at 0 (see qdAndExternalLinks).
        QCOMPARE(form.CurrentArticleID(), 9);
        QVERIFY(f.pageText().contains(utf8("TCP ist zuverlässig.")));
        QCOMPARE(form.History().Count(), 2);

        // An article without lists empties them.
        f.showByClick(vstArticles, 12);
        // Article 12 has no refs, authors or history, so rows left over from the article before
        // would show here. Its body is empty too, and the text looked for below is its
        // description.
        QCOMPARE(lvVerweise->topLevelItemCount(), 0);
        QCOMPARE(lvAutoren->topLevelItemCount(), 0);
        QCOMPARE(lvVerlauf->topLevelItemCount(), 0);
        QCOMPARE(TabImageIndex(tsInfos), 17);
        QVERIFY(f.pageText().contains(utf8("Nullen und Einsen")));
    }

    void qdAndExternalLinks()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* wbArticle = child<TBrowserView>(&form, "wbArticle");
        auto* acSendFeedback = child<QAction>(&form, "acSendFeedback");
        auto* acPrint = child<QAction>(&form, "acPrint");
        f.showByClick(vstArticles, 7);

        QVERIFY(apptest::clickElement(wbArticle, QStringLiteral("tcp")));
        // The click has to pass through the browser before the program acts on it. The second
        // history entry shows that it has, and only then is it useful to wait for the page.
        QVERIFY(apptest::waitUntil([&] { return form.History().Count() == 2; }));
        QVERIFY(f.waitForPage());
        QVERIFY(f.pageText().contains(utf8("TCP ist zuverlässig.")));
        QCOMPARE(form.CurrentArticleID(), 0); // shown through a link, not the tree
        QVERIFY(!acSendFeedback->isEnabled());
        QVERIFY(acPrint->isEnabled());
        QCOMPARE(form.History().Items(1).ArticleID, 9);

        // Clicking Router in the tree shows it again: the current id is 0 now.
        f.showByClick(vstArticles, 7);
        // The entries are now 7, 9, 7: the same article may appear more than once when another was
        // shown in between.
        QCOMPARE(form.History().Count(), 3);

        // The id is read as written: 0123 is 123, not octal 83.
        QVERIFY(apptest::clickElement(wbArticle, QStringLiteral("octal")));
        QVERIFY(apptest::waitUntil([&] { return form.History().Count() == 4; }));
        QVERIFY(f.waitForPage());
        // The new entry is the fourth, so its index is 3. Read as octal, the id would give 83,
        // which the manifest does not contain.
        QCOMPARE(form.History().Items(3).ArticleID, 123);
        const QString octalPage = f.pageText();
        QVERIFY2(octalPage.contains(utf8("Artikel einhundertdreiundzwanzig")), qPrintable(octalPage));

        // A link without a number ends in an error box; the page stays.
        f.showByClick(vstArticles, 7);
        QVERIFY(apptest::clickElement(wbArticle, QStringLiteral("bad")));
        QVERIFY(apptest::waitUntil([&] { return !f.prompt->calls.empty(); }));
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList({utf8("Der Verweis 'qd://abc/' nennt keine gültige Artikelnummer.")}));
        QVERIFY(f.pageText().contains(utf8("Ein Router verbindet Netze.")));

        // An external link opens on the desktop; the reader stays on the article.
        f.showByClick(vstArticles, 9);
        f.showByClick(vstArticles, 7);
        QCOMPARE(form.CurrentArticleID(), 7);
        // Has to exist before the click, so that the address ends up in its list.
        apptest::UrlRecorder desktop;
        QVERIFY(apptest::clickElement(wbArticle, QStringLiteral("ext")));
        QVERIFY(apptest::waitUntil([&] { return !desktop.opened.isEmpty(); }));
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl(http_->url("/extern.html"))});
        // The address was only handed on; the window did not fetch the page itself.
        QVERIFY(http_->requested.isEmpty());
        QVERIFY(f.pageText().contains(utf8("Ein Router verbindet Netze.")));
        QCOMPARE(form.CurrentArticleID(), 7);
        QVERIFY(acSendFeedback->isEnabled());
        QVERIFY(acPrint->isEnabled());
    }

    // A database under hostile control: refreshes in the editorial and an
    // article, every kind of remote resource and links of every scheme. Opened
    // and clicked through, it reaches no server, runs no script and starts nothing.
    void aHostileDatabaseStaysInert()
    {
        // A server of its own, not http_, so that its counters speak for this test alone. Declared
        // before the fixture, it is destroyed after it and can still notice late connections from
        // the window.
        TestHttpServer server;
        const std::string json = hostileManifest(fromQt(server.url(QString())));
        Fixture f;
        // Database and settings are written before start(), so that the window opens with Feind.
        // The recorder is set up before that too and also catches anything opened during the
        // start.
        f.install("Feind", json);
        f.writeSettings("[Datenbanken]\r\nStartDB=Feind\r\n");
        apptest::UrlRecorder desktop;
        TMainForm& form = f.start();
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        TBrowserView* wbArticle = f.browser();
        // The condition is never true, so the wait always lasts the full 1500 ms. That something
        // does not happen cannot be waited for; the page is given time to refresh, load or run a
        // script instead.
        const auto settle = [] { apptest::waitUntil([] { return false; }, 1500); };
        // Reads the title from outside the page. It takes the words Skript lief only if the script
        // block or the onerror handler has run.
        const auto scriptRan = [&] {
            return apptest::runScript(wbArticle, QStringLiteral("document.title")).toString() ==
                   QLatin1String("Skript lief");
        };

        // The editorial carries the same resources as the article and is tried first by itself.
        f.trigger(child<QAction>(&form, "acEditorial"));
        QVERIFY(f.waitForPage());
        settle();
        QVERIFY(f.pageText().contains(utf8("Feindliches Editorial")));
        QVERIFY(!scriptRan());

        f.showByClick(vstArticles, 7);
        settle();
        QVERIFY(f.pageText().contains(utf8("Feindlicher Artikel")));
        QVERIFY(!scriptRan());
        // Called with the same address as for the manifest, so the ids match the elements in the
        // page.
        const auto links = hostileLinks(fromQt(server.url(QString())));
        for (const auto& link : links) {
            // Both counts are taken anew before each click, so that the reaction to one link is
            // not taken for that of the next. A link that brings neither a message nor an opened
            // address fails the test.
            const size_t said = f.prompt->calls.size();
            const qsizetype opened = desktop.opened.size();
            QVERIFY2(
                apptest::clickUntil(wbArticle, QString::fromStdString(link.first),
                                    [&] { return f.prompt->calls.size() > said || desktop.opened.size() > opened; }),
                link.first.c_str());
        }
        // Leaves time for a late second reaction, which the exact comparisons below would then
        // catch.
        settle();
        // Of the nine links only http and mailto get through, in the order clicked, and the mail
        // address has lost its attach part. The other seven each bring one message.
        QCOMPARE(desktop.opened, QList<QUrl>({QUrl(server.url("/extern.html")), QUrl("mailto:verlag@example.org")}));
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Information).size(), qsizetype(links.size() - 2));
        QVERIFY(f.pageText().contains(utf8("Feindlicher Artikel")));
        QCOMPARE(form.CurrentArticleID(), 7);
        QVERIFY(!scriptRan());
        QCOMPARE(server.requested, QStringList());
        // Connections are counted apart from requests because the preconnect link in the page asks
        // for a connection without requesting anything.
        QCOMPARE(server.connections, 0);
    }

    void historyAndItsMenus()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* acArticleDec = child<QAction>(&form, "acArticleDec");
        auto* acArticleInc = child<QAction>(&form, "acArticleInc");
        auto* pmmArticleHistoryDec = child<QMenu>(&form, "pmmArticleHistoryDec");
        auto* pmmArticleHistoryInc = child<QMenu>(&form, "pmmArticleHistoryInc");
        // Gives the history the indexes 0 to 3 for the articles 7, 9, 12 and 15, with 15 as the
        // place reached.
        for (int id : {7, 9, 12, 15}) f.showByClick(vstArticles, id);
        QCOMPARE(form.History().Count(), 4);
        QVERIFY(acArticleDec->isEnabled());
        QVERIFY(!acArticleInc->isEnabled());
        // The tool tip names the entry that a step back would reach, which is also the first one
        // in the menu.
        QCOMPARE(acArticleDec->toolTip(), utf8("[Demo] Bits"));
        QCOMPARE(menuTexts(pmmArticleHistoryDec), QStringList({"[Demo] Bits", "[Demo] TCP", "[Demo] Router"}));

        // Back twice.
        f.trigger(acArticleDec);
        // Each step loads a page, so the test waits for it before triggering the next one. Two
        // steps lead from index 3 to index 1.
        QVERIFY(f.waitForPage());
        f.trigger(acArticleDec);
        QVERIFY(f.waitForPage());
        QCOMPARE(form.History().ItemIndex, 1);
        QVERIFY(f.pageText().contains(utf8("TCP ist zuverlässig.")));
        QCOMPARE(form.CurrentArticleID(), 9);
        QVERIFY(acArticleDec->isEnabled());
        QVERIFY(acArticleInc->isEnabled());
        QCOMPARE(acArticleDec->toolTip(), utf8("[Demo] Router"));
        QCOMPARE(acArticleInc->toolTip(), utf8("[Demo] Bits"));
        QCOMPARE(menuTexts(pmmArticleHistoryDec), QStringList({"[Demo] Router"}));
        // Ahead of index 1 lie 12 and 15, again with the nearest first.
        QCOMPARE(menuTexts(pmmArticleHistoryInc), QStringList({"[Demo] Bits", "[Demo] Bytes"}));

        // The back menu's entry jumps straight there; the forward menu back.
        f.trigger(pmmArticleHistoryDec->actions().front());
        QVERIFY(f.waitForPage());
        QCOMPARE(form.History().ItemIndex, 0);
        QVERIFY(!acArticleDec->isEnabled());
        // With nothing behind the first entry there is no name to show.
        QVERIFY(acArticleDec->toolTip().isEmpty());
        // From index 0 the forward menu lists 9, 12 and 15, so its third entry jumps over two
        // articles to index 3.
        f.trigger(pmmArticleHistoryInc->actions().at(2));
        QVERIFY(f.waitForPage());
        QCOMPARE(form.History().ItemIndex, 3);
        QCOMPARE(form.CurrentArticleID(), 15);
        QVERIFY(!acArticleInc->isEnabled());

        // A new article after going back drops the entries ahead.
        f.trigger(acArticleDec);
        QVERIFY(f.waitForPage());
        f.trigger(acArticleDec);
        QVERIFY(f.waitForPage());
        f.showByClick(vstArticles, 123);
        QCOMPARE(form.History().Count(), 3);
        QCOMPARE(form.History().Items(2).ArticleID, 123);
        QVERIFY(!acArticleInc->isEnabled());
        QVERIFY(pmmArticleHistoryInc->actions().isEmpty());
        QCOMPARE(acArticleDec->toolTip(), utf8("[Demo] TCP"));

        // Alt+Left goes back as well.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_Left, Qt::AltModifier);
        QVERIFY(f.waitForPage());
        QCOMPARE(form.History().ItemIndex, 1);

        // The menus list at most MaxHistoryCount entries, nearest first.
        qd::Optionen().SetMaxHistoryCount(3);
        const qd::TSearchOptions none;
        for (int i = 0; i < 8; ++i) {
            // Odd rounds show 7 and even ones 12, so each call changes the article. The last round
            // shows 7, and behind it lie 12, 7 and 12, the three names expected in the menu.
            f.dispatch([&] { form.ShowArticle("Demo", i % 2 ? 7 : 12, none, false, true); });
            QVERIFY(f.waitForPage());
        }
        QCOMPARE(form.History().Count(), 10);
        QCOMPARE(form.History().ItemIndex, 9);
        QCOMPARE(menuTexts(pmmArticleHistoryDec), QStringList({"[Demo] Bits", "[Demo] Router", "[Demo] Bits"}));
        QVERIFY(pmmArticleHistoryInc->actions().isEmpty());
        // With 0 both menus are empty, although entries lie on either side. The step back still
        // works and is taken before the menus are looked at.
        qd::Optionen().SetMaxHistoryCount(0);
        f.trigger(acArticleDec);
        QVERIFY(f.waitForPage());
        QCOMPARE(form.History().ItemIndex, 8);
        QVERIFY(pmmArticleHistoryDec->actions().isEmpty());
        QVERIFY(pmmArticleHistoryInc->actions().isEmpty());
        // The options are reached through a global function and not through the fixture, so the 0
        // is not left standing at the end.
        qd::Optionen().SetMaxHistoryCount(10);
        QVERIFY(f.prompt->calls.empty());
    }

    void historyAcrossDatabases()
    {
        Fixture f;
        // Both databases contain an article 15 called Bytes. Changing its sentence in the second
        // makes the page text show which database it came from. The sentence must occur in
        // manifest(), as replace throws if find comes back with npos.
        std::string second = manifest("Zweite");
        const std::string body = "Ein Byte hat acht Bits.";
        second.replace(second.find(body), body.size(), "Ein Byte der zweiten Datenbank.");
        // Installed before open(), so that the second database is there when the window starts.
        f.install("Zweite", second);
        TMainForm& form = open(f);
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* acArticleDec = child<QAction>(&form, "acArticleDec");
        auto* acSendFeedback = child<QAction>(&form, "acSendFeedback");
        auto* btnNoticeEdit = child<QPushButton>(&form, "btnNoticeEdit");
        auto* acPrint = child<QAction>(&form, "acPrint");
        auto* lvVerweise = child<QTreeWidget>(&form, "lvVerweise");
        auto* acArticleInc = child<QAction>(&form, "acArticleInc");
        // As a favourite of another database is shown.
        f.dispatch([&] {
            form.ShowArticle("Zweite", 15, qd::TSearchOptions(), false, true);
            form.SetCurrentArticle(0);
        });
        QVERIFY(f.waitForPage());
        QVERIFY(f.pageText().contains(utf8("Ein Byte der zweiten Datenbank.")));
        f.showByClick(vstArticles, 9);
        // The database name in front of the title tells the two articles called Bytes apart.
        QCOMPARE(acArticleDec->toolTip(), utf8("[Zweite] Bytes"));

        f.trigger(acArticleDec);
        QVERIFY(f.waitForPage());
        QVERIFY(f.pageText().contains(utf8("Ein Byte der zweiten Datenbank.")));
        // Going back shows the article of the other database without switching to it: Demo stays
        // open and no article is current. Feedback and notes are therefore disabled, while
        // printing needs only the page and stays possible.
        QCOMPARE(form.CurrentDB(), std::string("Demo"));
        QCOMPARE(form.CurrentArticleID(), 0);
        QVERIFY(!acSendFeedback->isEnabled());
        QVERIFY(!btnNoticeEdit->isEnabled());
        QVERIFY(acPrint->isEnabled());
        // References of that article lead into its own database.
        lvVerweise->clearSelection();
        f.trigger(acArticleInc);
        QVERIFY(f.waitForPage());
        // The step forward returns to an article of the open database, so its number is set again
        // and notes can be edited.
        QCOMPARE(form.CurrentArticleID(), 9);
        QVERIFY(btnNoticeEdit->isEnabled());
    }

    void printWithCancelledDialog()
    {
        Fixture f;
        TMainForm& form = f.start();
        auto* acPrint = child<QAction>(&form, "acPrint");
        int dialogs = 0;
        // Stands in for the print dialog and answers false, as if the user had cancelled. The
        // counter shows that it was asked exactly once.
        setPrintDialogRunner([&dialogs](QPrinter&, QWidget*) {
            ++dialogs;
            return false;
        });
        f.trigger(acPrint);
        // The runner holds a reference to the local counter and must not outlive it. It is taken
        // out before the comparisons, since a failing one leaves the function at once.
        setPrintDialogRunner({});
        QCOMPARE(dialogs, 1);
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Information), QStringList({utf8("Abbruch durch User")}));
        QCOMPARE(f.prompt->calls[0].caption, utf8("Quilldex Network"));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the output of moc has to be included here,
// after the class, for its slots to be found.
QUILLDEX_TEST_MAIN(MainFormArticleTest)
#include "MainFormArticleTest.moc"
