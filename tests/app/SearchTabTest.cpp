// SPDX-License-Identifier: GPL-3.0-or-later
// The search tab, the keyword tab's jump field and Ctrl+F with the find
// dialog, in the window with the real browser and the core's search.
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "MainFormFixture.h"
#include "dialogs/FindDialog.h"
#include "panes/DatabaseSearch.h"
#include "support/DialogTestSupport.h"

#include "core/ScopeExit.h"
#include "core/settings/Options.h"

using namespace mainformtest;

namespace {

// "Kante" stands 5 times in Würfel (11), twice in Dreieck (12) and 5 times in
// Quader (13); "Ecke" once in Quader and 7 times in Dreieck (its description
// included), and in no other article. Kugel (14) is listed but not in the file. The keywords sort to
// Abstand, Datenbank, Ecke, Geometrie, Zahlenbasis, Übung.
std::string searchManifest()
{
    return R"({
  "info": {"DBName": "Suche"},
  "stand": "2004-03-01T00:00:00",
  "categories": [
    {"category": {"number": 1, "name": "Geometrie", "description": "Formen", "items": [
      {"article": {"id": 11, "title": "Würfel", "description": "Sechs Flächen", "loaded": true,
                   "keywords": ["Geometrie", "Abstand"],
                   "body": "<p>Eine <b>Kante</b>, noch eine Kante, die dritte Kante, die vierte Kante und die letzte Kante.</p>"}},
      {"article": {"id": 12, "title": "Dreieck", "description": "Drei Ecken", "loaded": true,
                   "keywords": ["Ecke", "Geometrie"],
                   "body": "<p>Jede Kante trifft eine Ecke. Ecke, Ecke, Ecke, Ecke, Ecke, und die andere Kante.</p>"}},
      {"category": {"number": 2, "name": "Körper", "description": "Räumlich", "items": [
        {"article": {"id": 13, "title": "Quader", "description": "Rechteckige Flächen", "loaded": true,
                     "keywords": ["Geometrie"],
                     "body": "<p>Kante Kante Kante Kante Kante und eine Ecke.</p>"}},
        {"article": {"id": 14, "title": "Kugel", "description": "Rund", "loaded": false, "body_length": 120,
                     "keywords": ["Geometrie"]}}
      ]}}
    ]}},
    {"category": {"number": 3, "name": "Zahlen", "description": "Rechnen", "items": [
      {"article": {"id": 20, "title": "Zahlenbasis", "description": "Stellenwerte", "loaded": true,
                   "keywords": ["Zahlenbasis", "Übung"], "body": "<p>Basis zehn.</p>"}},
      {"article": {"id": 21, "title": "Tabellen", "description": "Zeilen und Spalten", "loaded": true,
                   "keywords": ["Datenbank", "Zahlenbasis"], "body": "<p>Eine Datenbank speichert Tabellen.</p>"}}
    ]}}
  ]
})";
}

// The entries of the result list as "id:hits", the hits those of the objects.
QStringList results(TMainForm& form)
{
    QStringList out;
    for (int i = 0; i < form.SearchResultTree().RootCount(); ++i) {
        const qd::TNodeObj& obj = *form.SearchResultTree().Root(i)->Data();
        out << QStringLiteral("%1:%2").arg(obj.ID).arg(obj.Hits);
    }
    return out;
}

std::vector<int32_t> resultIds(TMainForm& form)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < form.SearchResultTree().RootCount(); ++i)
        ids.push_back(form.SearchResultTree().Root(i)->Data()->ID);
    return ids;
}

// A click on a check box's indicator, as the user toggles it.
void toggle(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2)); }

// The texts the result view shows in a column.
QStringList columnTexts(TMainForm& form, int column)
{
    auto* vstSearchResults = child<QTreeView>(&form, "vstSearchResults");
    QAbstractItemModel* model = vstSearchResults->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
    return texts;
}

// Counts the paint events a widget gets while the hourglass is up.
class PaintsWhileBusy : public QObject {
public:
    std::atomic<int> paints{0};
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && QApplication::overrideCursor()) ++paints;
        return false;
    }
};

// A database "Viele" of count articles "Artikel N"; every third body has "Kante".
std::string manyArticles(int count)
{
    std::string items;
    for (int id = 1; id <= count; ++id) {
        const std::string n = std::to_string(id);
        items += std::string(id > 1 ? "," : "") + "{\"article\": {\"id\": " + n + ", \"title\": \"Artikel " + n +
                 "\", \"loaded\": true, \"body\": \"<p>Ein <b>Text</b> " + (id % 3 ? "ohne" : "mit Kante") +
                 ".</p>\"}}";
    }
    return "{\"info\": {\"DBName\": \"Viele\"}, \"categories\": [{\"category\": {\"name\": \"Alle\", \"items\": [" +
           items + "]}}]}";
}

} // namespace

class SearchTabTest : public QObject {
    Q_OBJECT

    // A window on the database Suche with the search tab in front.
    TMainForm& open(Fixture& f)
    {
        TMainForm& form = f.startOn("Suche", searchManifest());
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* tsSearch = child<QWidget>(&form, "tsSearch");
        pcLeft->setCurrentWidget(tsSearch);
        return form;
    }

    // Types the query and presses "Suchen" as the user does.
    void search(TMainForm& form, const QString& text)
    {
        auto* edSearch = child<QLineEdit>(&form, "edSearch");
        auto* btnSearch = child<QPushButton>(&form, "btnSearch");
        edSearch->setText(text);
        QVERIFY(btnSearch->isEnabled());
        QTest::mouseClick(btnSearch, Qt::LeftButton);
        QVERIFY(waitForSearch(form));
    }

private slots:
    // At the window's designed size the options leave most of the tab to the
    // result list, and every caption of the panel is shown whole.
    void panelLeavesTheTabToTheResults()
    {
        Fixture f;
        TMainForm& form = open(f);
        QCOMPARE(form.size(), QSize(845, 572));
        auto* tsSearch = child<QWidget>(&form, "tsSearch");
        auto* pnSearch = child<QWidget>(&form, "pnSearch");
        auto* sbarSearch = child<QLabel>(&form, "sbarSearch");
        auto* vstSearchResults = child<QTreeView>(&form, "vstSearchResults");
        auto* cbSearchIgnoreCase = child<QCheckBox>(&form, "cbSearchIgnoreCase");
        QTRY_VERIFY(tsSearch->isVisible());
        search(form, QStringLiteral("e"));
        QCOMPARE(vstSearchResults->model()->rowCount(), 6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        // The designed panel is 233 high. At this font the options (and the
        // row of "Suche während der Eingabe") may take a few rows more,
        // never the height of every option stacked up.
        const int optionRow = cbSearchIgnoreCase->height();
        const int rowHeight = vstSearchResults->sizeHintForRow(0);
        QVERIFY(rowHeight > 0);
        const int rows = vstSearchResults->viewport()->height() / rowHeight;
        QVERIFY2(pnSearch->height() <= 233 + 4 * optionRow, qPrintable(QString::number(pnSearch->height())));
        // The result list takes the rest and shows a good many entries, each
        // on two lines: its title and its hit in context.
        QCOMPARE(vstSearchResults->height(), tsSearch->height() - pnSearch->height() - sbarSearch->height());
        QVERIFY(rowHeight >= 2 * vstSearchResults->fontMetrics().height());
        QVERIFY2(rows >= 5, qPrintable(QString::number(rows)));
        apptest::saveShot(form, "SearchTab-snippets");
        form.showMaximized();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        apptest::saveShot(form, "SearchTab-snippets-maximised");
        form.showNormal();

        apptest::verifyNothingClipped(tsSearch, QStringLiteral("Suchen"));
        for (QAbstractButton* box : pnSearch->findChildren<QAbstractButton*>()) {
            if (!qobject_cast<QCheckBox*>(box) && !qobject_cast<QRadioButton*>(box)) continue;
            const QString what = box->objectName() + QStringLiteral(": ") + box->text();
            const QFontMetrics metrics = box->fontMetrics();
            const int oneLine = metrics.horizontalAdvance(box->text());
            // The room beside the indicator: the box's width less what the
            // one-line box adds to its text.
            const int room = box->width() - (box->sizeHint().width() - oneLine);
            if (oneLine <= room) continue;
            // Too narrow for one line: the caption must be wrapped into the
            // lines it needs, and the box as high as they are.
            const int lines = metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, box->text()).height() /
                              metrics.lineSpacing();
            QVERIFY2(lines >= 2 && box->height() >= box->sizeHint().height() + (lines - 1) * metrics.lineSpacing(),
                     qPrintable(what));
        }
    }

    void buttonAndOptionStates()
    {
        Fixture f;
        f.install("Suche", searchManifest());
        TMainForm& form = f.start();
        auto* edSearch = child<QLineEdit>(&form, "edSearch");
        auto* btnSearch = child<QPushButton>(&form, "btnSearch");
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* tsSearch = child<QWidget>(&form, "tsSearch");
        auto* acAddToFavorites = child<QAction>(&form, "acAddToFavorites");
        auto* rbtnSearchNone = child<QRadioButton>(&form, "rbtnSearchNone");
        auto* cbSearchIgnoreCase = child<QCheckBox>(&form, "cbSearchIgnoreCase");
        auto* cbSearchWholeWord = child<QCheckBox>(&form, "cbSearchWholeWord");
        auto* cbSearchOrderByHits = child<QCheckBox>(&form, "cbSearchOrderByHits");
        auto* cbSearchDeleteResults = child<QCheckBox>(&form, "cbSearchDeleteResults");
        auto* cbSearchResults = child<QCheckBox>(&form, "cbSearchResults");
        auto* cbSearchCaption = child<QCheckBox>(&form, "cbSearchCaption");
        auto* cbSearchArtikel = child<QCheckBox>(&form, "cbSearchArtikel");
        auto* cbSearchBeschreibung = child<QCheckBox>(&form, "cbSearchBeschreibung");
        auto* sbarSearch = child<QLabel>(&form, "sbarSearch");
        auto* tsTree = child<QWidget>(&form, "tsTree");
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* vstSearchResults = child<QTreeView>(&form, "vstSearchResults");
        auto* tsKeyWords = child<QWidget>(&form, "tsKeyWords");
        // No database open: a query alone does not make a search.
        edSearch->setText(QStringLiteral("Kante"));
        QVERIFY(!btnSearch->isEnabled());

        f.dispatch([&] { form.OpenDatabase("Suche"); });
        pcLeft->setCurrentWidget(tsSearch);
        QTRY_VERIFY(edSearch->hasFocus());
        QVERIFY(btnSearch->isEnabled());
        QVERIFY(!acAddToFavorites->isEnabled()); // no result focused

        // Designed states of the options.
        QVERIFY(rbtnSearchNone->isChecked());
        QVERIFY(cbSearchIgnoreCase->isChecked());
        QVERIFY(!cbSearchWholeWord->isChecked());
        QVERIFY(!cbSearchOrderByHits->isChecked());
        QVERIFY(cbSearchDeleteResults->isChecked());
        QVERIFY(!cbSearchResults->isEnabled());

        // The areas: the button needs at least one of them.
        toggle(cbSearchCaption);
        toggle(cbSearchArtikel);
        QVERIFY(btnSearch->isEnabled());
        toggle(cbSearchBeschreibung);
        QVERIFY(!btnSearch->isEnabled());
        toggle(cbSearchArtikel);
        QVERIFY(btnSearch->isEnabled());
        edSearch->clear();
        QVERIFY(!btnSearch->isEnabled());
        QTest::keyClicks(edSearch, QStringLiteral("Ecke"));
        QVERIFY(btnSearch->isEnabled());

        // Enter on the search panel presses the enabled button.
        QTest::keyClick(edSearch, Qt::Key_Return);
        QVERIFY(waitForSearch(form));
        QCOMPARE(resultIds(form), std::vector<int32_t>({12, 13}));
        QCOMPARE(sbarSearch->text(), QStringLiteral("Treffer: 2"));

        // "Nur in Ergebnissen suchen" only with results kept.
        toggle(cbSearchDeleteResults);
        QVERIFY(cbSearchResults->isEnabled());
        toggle(cbSearchDeleteResults);
        QVERIFY(!cbSearchResults->isEnabled());

        // Favourites follow the focused node of the tab's tree.
        pcLeft->setCurrentWidget(tsTree);
        QVERIFY(!acAddToFavorites->isEnabled());
        f.showByClick(vstArticles, 11);
        pcLeft->setCurrentWidget(tsSearch);
        QVERIFY(!acAddToFavorites->isEnabled());
        f.click(vstSearchResults, vstSearchResults->model()->index(0, 0));
        QVERIFY(f.waitForPage());
        pcLeft->setCurrentWidget(tsKeyWords);
        QVERIFY(acAddToFavorites->isEnabled()); // the article tree's focused node is an article
        pcLeft->setCurrentWidget(tsSearch);
        QVERIFY(acAddToFavorites->isEnabled());

        // Opening a database empties the results and what refers to them.
        toggle(cbSearchDeleteResults);
        QVERIFY(cbSearchResults->isEnabled());
        f.dispatch([&] { form.OpenDatabase("Suche"); });
        QCOMPARE(vstSearchResults->model()->rowCount(), 0);
        QVERIFY(!cbSearchResults->isEnabled());
        QVERIFY(sbarSearch->text().isEmpty());
        QVERIFY(f.prompt->calls.empty());
    }

    void searchFillsTheListInOneUpdate()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* rbtnSearchOr = child<QRadioButton>(&form, "rbtnSearchOr");
        auto* cbSearchWholeWord = child<QCheckBox>(&form, "cbSearchWholeWord");
        auto* vstSearchResults = child<QTreeView>(&form, "vstSearchResults");
        auto* sbarSearch = child<QLabel>(&form, "sbarSearch");
        auto* cbSearchResults = child<QCheckBox>(&form, "cbSearchResults");
        auto* rbtnSearchAnd = child<QRadioButton>(&form, "rbtnSearchAnd");
        auto* cbSearchCaption = child<QCheckBox>(&form, "cbSearchCaption");
        auto* cbSearchBeschreibung = child<QCheckBox>(&form, "cbSearchBeschreibung");
        auto* rbtnSearchNone = child<QRadioButton>(&form, "rbtnSearchNone");
        auto* edSearch = child<QLineEdit>(&form, "edSearch");
        rbtnSearchOr->setChecked(true);
        cbSearchWholeWord->setChecked(true);
        VirtualTreeModel* model = modelOf(vstSearchResults);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
        search(form, QStringLiteral("Kante Datenbank"));

        QCOMPARE(resultIds(form), std::vector<int32_t>({11, 12, 13, 21}));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(removals.count(), 0);
        QCOMPARE(sbarSearch->text(), QStringLiteral("Treffer: 4"));
        QCOMPARE(form.CurrentArticleID(), 0);
        QVERIFY(!cbSearchResults->isEnabled());

        // The options as the controls gave them, kept for highlighting.
        const qd::TSearchOptions& last = form.LastSearchOptions();
        QCOMPARE(last.Range, qd::TSearchRangeSet({qd::srCaption, qd::srDescription, qd::srArticle}));
        QCOMPARE(last.Logic, qd::slOr);
        QVERIFY(last.IgnoreCase);
        QVERIFY(last.WholeWord);
        QVERIFY(!last.OrderByHits);
        QCOMPARE(last.SearchText, std::string("Kante Datenbank"));

        // Without sorting by hits the hit column is empty and all but hidden.
        QCOMPARE(columnTexts(form, 1), QStringList({"", "", "", ""}));
        QCOMPARE(vstSearchResults->columnWidth(1), 1);
        QCOMPARE(vstSearchResults->columnWidth(0), vstSearchResults->viewport()->width() - 20);

        // The logic radio buttons and the areas map onto the options.
        rbtnSearchAnd->setChecked(true);
        cbSearchCaption->setChecked(false);
        cbSearchBeschreibung->setChecked(false);
        search(form, QStringLiteral("Kante Ecke"));
        QCOMPARE(resultIds(form), std::vector<int32_t>({12, 13}));
        QCOMPARE(form.LastSearchOptions().Logic, qd::slAnd);
        QCOMPARE(form.LastSearchOptions().Range, qd::TSearchRangeSet({qd::srArticle}));
        rbtnSearchNone->setChecked(true);
        search(form, QStringLiteral("Kante Ecke"));
        QCOMPARE(form.LastSearchOptions().Logic, qd::slNone);
        QVERIFY(results(form).isEmpty());
        QCOMPARE(sbarSearch->text(), QStringLiteral("Treffer: 0"));
        QTRY_VERIFY(edSearch->hasFocus());
        QVERIFY(f.prompt->calls.empty());
    }

    void appendingTwiceListsEveryMatchTwice()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* cbSearchDeleteResults = child<QCheckBox>(&form, "cbSearchDeleteResults");
        auto* cbSearchResults = child<QCheckBox>(&form, "cbSearchResults");
        auto* sbarSearch = child<QLabel>(&form, "sbarSearch");
        toggle(cbSearchDeleteResults);
        QVERIFY(!cbSearchResults->isEnabled()); // nothing to narrow yet
        search(form, QStringLiteral("Flächen"));
        QCOMPARE(resultIds(form), std::vector<int32_t>({11, 13}));
        QVERIFY(cbSearchResults->isEnabled());
        search(form, QStringLiteral("Flächen"));
        QCOMPARE(resultIds(form), std::vector<int32_t>({11, 13, 11, 13}));
        QCOMPARE(sbarSearch->text(), QStringLiteral("Treffer: 4"));
        // Both entries of an article borrow the article tree's object.
        QCOMPARE(form.SearchResultTree().Root(0)->Data(), form.SearchResultTree().Root(2)->Data());
    }

    void sortByHitsWithTiesAndNarrowing()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* cbSearchOrderByHits = child<QCheckBox>(&form, "cbSearchOrderByHits");
        auto* vstSearchResults = child<QTreeView>(&form, "vstSearchResults");
        auto* cbSearchDeleteResults = child<QCheckBox>(&form, "cbSearchDeleteResults");
        auto* cbSearchResults = child<QCheckBox>(&form, "cbSearchResults");
        auto* rbtnSearchOr = child<QRadioButton>(&form, "rbtnSearchOr");
        auto* sbarSearch = child<QLabel>(&form, "sbarSearch");
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* rbtnSearchNone = child<QRadioButton>(&form, "rbtnSearchNone");
        cbSearchOrderByHits->setChecked(true);
        search(form, QStringLiteral("Kante"));
        // 5, 2, 5 in tree order: the first 5, the second 5, then 2.
        QCOMPARE(results(form), QStringList({"11:5", "13:5", "12:2"}));
        QCOMPARE(columnTexts(form, 1), QStringList({"5", "5", "2"}));
        QCOMPARE(columnTexts(form, 0), QStringList({utf8("Würfel"), "Quader", "Dreieck"}));
        // A count of six digits fits whole.
        const int hitWidth = vstSearchResults->columnWidth(1);
        QVERIFY(hitWidth >= vstSearchResults->fontMetrics().horizontalAdvance(QStringLiteral("999999")) + 4);
        QCOMPARE(vstSearchResults->columnWidth(0), vstSearchResults->viewport()->width() - hitWidth - 20);
        QVERIFY(form.LastSearchOptions().OrderByHits);

        // Narrowing: Würfel has neither term and leaves the list, the others
        // get their new counts and are ordered again; Tabellen (21) would
        // match but was not in the list.
        toggle(cbSearchDeleteResults);
        toggle(cbSearchResults);
        QVERIFY(cbSearchResults->isChecked() && cbSearchResults->isEnabled());
        rbtnSearchOr->setChecked(true);
        VirtualTreeModel* model = modelOf(vstSearchResults);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
        search(form, QStringLiteral("Ecke Tabellen"));
        QCOMPARE(results(form), QStringList({"12:7", "13:1"}));
        QCOMPARE(columnTexts(form, 1), QStringList({"7", "1"}));
        QCOMPARE(sbarSearch->text(), QStringLiteral("Treffer: 2"));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(removals.count(), 0);
        // The object of the dropped entry stays with the article tree.
        const QModelIndex wuerfel = f.articleIndex(vstArticles, 11);
        QVERIFY(wuerfel.isValid());
        QCOMPARE(wuerfel.data().toString(), utf8("Würfel"));

        // A narrowing that keeps nothing leaves nothing to narrow next time.
        search(form, QStringLiteral("Kreis"));
        QVERIFY(results(form).isEmpty());
        QVERIFY(!cbSearchResults->isEnabled());
        // So the next search runs over the whole tree again and appends.
        cbSearchOrderByHits->setChecked(false);
        rbtnSearchNone->setChecked(true);
        search(form, QStringLiteral("Kante"));
        QCOMPARE(resultIds(form), std::vector<int32_t>({11, 12, 13}));
        QCOMPARE(columnTexts(form, 1), QStringList({"", "", ""}));
        QCOMPARE(vstSearchResults->columnWidth(1), 1);
    }

    void articleNotInTheFileMatchesByTitleOnly()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* cbSearchCaption = child<QCheckBox>(&form, "cbSearchCaption");
        auto* cbSearchBeschreibung = child<QCheckBox>(&form, "cbSearchBeschreibung");
        cbSearchCaption->setChecked(false);
        cbSearchBeschreibung->setChecked(false);
        search(form, QStringLiteral("Kugel"));
        QVERIFY(results(form).isEmpty());
        cbSearchCaption->setChecked(true);
        search(form, QStringLiteral("Kugel"));
        QCOMPARE(resultIds(form), std::vector<int32_t>({14}));
        QVERIFY(f.prompt->calls.empty()); // nothing was offered for fetching
    }

    void resultsShowHighlightedAndLeadIntoTheTree()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* tsTree = child<QWidget>(&form, "tsTree");
        auto* tsSearch = child<QWidget>(&form, "tsSearch");
        auto* vstSearchResults = child<QTreeView>(&form, "vstSearchResults");
        auto* wbArticle = child<TBrowserView>(&form, "wbArticle");
        QTreeView* tree = vstArticles;
        pcLeft->setCurrentWidget(tsTree);
        f.showByClick(tree, 11);
        pcLeft->setCurrentWidget(tsSearch);
        search(form, QStringLiteral("Kante"));
        QTreeView* list = vstSearchResults;
        const QModelIndex quader = list->model()->index(2, 0);
        QCOMPARE(quader.data().toString(), QStringLiteral("Quader"));

        // A click shows the article with its hits marked.
        f.click(list, quader);
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentArticleID(), 13);
        QCOMPARE(
            apptest::runScript(wbArticle, QStringLiteral("document.querySelectorAll('.highlight').length")).toInt(), 5);
        QCOMPARE(apptest::runScript(wbArticle, QStringLiteral("document.querySelector('.highlight').textContent"))
                     .toString(),
                 QStringLiteral("Kante"));
        const int historyCount = form.History().Count();

        // The double click leads to the article in the article tree:
        // selected and in view inside its collapsed sub-category, without
        // being shown again or moving the tree's focus.
        tree->collapseAll();
        const QModelIndex focusBefore = tree->currentIndex();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(quader).center());
        QCOMPARE(pcLeft->currentWidget(), tsTree);
        VirtualTreeModel* model = modelOf(tree);
        const QModelIndexList selected = tree->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(model->nodeFromIndex(selected[0])->Data()->ID, 13);
        QVERIFY(tree->isExpanded(selected[0].parent()));
        QVERIFY(tree->viewport()->rect().contains(tree->visualRect(selected[0])));
        QCOMPARE(tree->currentIndex(), focusBefore);
        QCOMPARE(form.History().Count(), historyCount);

        // The same article from the article tree carries no marks.
        f.showByClick(tree, 11);
        f.showByClick(tree, 13);
        QCOMPARE(
            apptest::runScript(wbArticle, QStringLiteral("document.querySelectorAll('.highlight').length")).toInt(), 0);
        QVERIFY(f.prompt->calls.empty());
    }

    // Marked hits need a rule to show; the page brings its own exactly when
    // no style sheet is in effect, and leaves a style sheet's pages as they are.
    void hitsVisibleWithoutStyleSheet_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("databaseSheet"); // Style.css in the database's directory
        QTest::addColumn<QString>("chosenSheet");   // a file of the user's choice, if it exists
        QTest::addColumn<bool>("builtInRule");
        const QString inDbDir = QStringLiteral("[Artikel]\r\nUseCSS=1\r\nUseCSSInDBDir=1\r\n");
        const QString chosen = QStringLiteral("[Artikel]\r\nUseCSS=1\r\nCSSFilename=%1\r\nUseCSSInDBDir=0\r\n");
        const QString off = QStringLiteral("[Artikel]\r\nUseCSS=0\r\nUseCSSInDBDir=1\r\n");
        QTest::newRow("database without Style.css") << inDbDir << QString() << QString() << true;
        QTest::newRow("database with Style.css") << inDbDir << QStringLiteral("#00ff00") << QString() << false;
        QTest::newRow("style sheets off") << off << QStringLiteral("#00ff00") << QString() << true;
        QTest::newRow("chosen file") << chosen << QString() << QStringLiteral("#00ff00") << false;
        QTest::newRow("chosen file missing") << chosen << QString() << QString() << true;
    }
    void hitsVisibleWithoutStyleSheet()
    {
        QFETCH(QString, settings);
        QFETCH(QString, databaseSheet);
        QFETCH(QString, chosenSheet);
        QFETCH(bool, builtInRule);
        Fixture f;
        f.install("Suche", searchManifest());
        const std::string chosenFile = f.dir->path() + "Eigene.css";
        const auto sheet = [](const QString& colour) {
            return ".highlight { background-color: " + colour.toStdString() + "; }\n";
        };
        if (!databaseSheet.isEmpty()) qdtest::writeFile(qd::StyleFile("Suche"), sheet(databaseSheet));
        if (!chosenSheet.isEmpty()) qdtest::writeFile(chosenFile, sheet(chosenSheet));
        const QString ini = QString(settings).replace(QStringLiteral("%1"), QString::fromStdString(chosenFile));
        f.writeSettings(ini.toStdString() + "[Datenbanken]\r\nStartDB=Suche\r\n");
        TMainForm& form = f.start();
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        pcLeft->setCurrentWidget(child<QWidget>(&form, "tsSearch"));
        auto* wbArticle = child<TBrowserView>(&form, "wbArticle");
        auto* vstSearchResults = child<QTreeView>(&form, "vstSearchResults");
        search(form, QStringLiteral("Kante"));
        f.click(vstSearchResults, vstSearchResults->model()->index(0, 0));
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentArticleID(), 11);

        const QString styleElements = QStringLiteral("document.querySelectorAll('head style').length");
        const QString hitBackground =
            QStringLiteral("getComputedStyle(document.querySelector('.highlight')).backgroundColor");
        QCOMPARE(apptest::runScript(wbArticle, styleElements).toInt(), builtInRule ? 1 : 0);
        // Either way the hit stands out: by the built-in rule or by the sheet's.
        QCOMPARE(apptest::runScript(wbArticle, hitBackground).toString(),
                 builtInRule ? QStringLiteral("rgb(255, 255, 102)") : QStringLiteral("rgb(0, 255, 0)"));

        // The editorial is framed with the same settings.
        f.trigger(child<QAction>(&form, "acEditorial"));
        QVERIFY(f.waitForPage());
        QCOMPARE(apptest::runScript(wbArticle, styleElements).toInt(), builtInRule ? 1 : 0);
        QVERIFY(f.prompt->calls.empty());
    }

    void keyWordJump()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* tsKeyWords = child<QWidget>(&form, "tsKeyWords");
        auto* vstKeyWords = child<QTreeView>(&form, "vstKeyWords");
        auto* edSearchKeyWord = child<QLineEdit>(&form, "edSearchKeyWord");
        pcLeft->setCurrentWidget(tsKeyWords);
        QTreeView* keys = vstKeyWords;
        VirtualTreeModel* model = modelOf(keys);
        auto selectedCaption = [&]() -> QString {
            const QModelIndexList rows = keys->selectionModel()->selectedRows();
            return rows.size() == 1 ? toQt(model->nodeFromIndex(rows[0])->Data()->Caption) : QString();
        };

        // The keywords in byte order; ba is in Datenbank before Zahlenbasis.
        QStringList captions;
        for (int i = 0; i < form.KeyWordTree().RootCount(); ++i)
            captions << toQt(form.KeyWordTree().Root(i)->Data()->Caption);
        QCOMPARE(captions, QStringList({"Abstand", "Datenbank", "Ecke", "Geometrie", "Zahlenbasis", utf8("Übung")}));
        QTest::keyClicks(edSearchKeyWord, QStringLiteral("ba"));
        QCOMPARE(selectedCaption(), QStringLiteral("Datenbank"));
        const QModelIndex datenbank = keys->selectionModel()->selectedRows()[0];
        QVERIFY(keys->isExpanded(datenbank));

        // Any letter case, umlauts included.
        struct Case {
            const char* typed;
            const char* selected;
        };
        const Case cases[] = {{"BAS", "Zahlenbasis"}, {"ÜBU", "Übung"}, {"eCk", "Ecke"}};
        for (const Case& c : cases) {
            edSearchKeyWord->setText(utf8(c.typed));
            QCOMPARE(selectedCaption(), utf8(c.selected));
        }

        // No match, an article title below a keyword, and the empty text
        // change nothing.
        for (const char* typed : {"xyz", "Würfel", ""}) {
            edSearchKeyWord->setText(utf8(typed));
            QCOMPARE(selectedCaption(), QStringLiteral("Ecke"));
        }

        // The jump scrolls the keyword into the middle of the tree.
        keys->setFixedHeight(100);
        keys->expandAll();
        QCoreApplication::processEvents();
        keys->scrollToTop();
        edSearchKeyWord->setText(QStringLiteral("bas"));
        QCOMPARE(selectedCaption(), QStringLiteral("Zahlenbasis"));
        const QRect rect = keys->visualRect(keys->selectionModel()->selectedRows()[0]);
        QVERIFY(keys->viewport()->rect().contains(rect));
        QVERIFY(qAbs(rect.center().y() - keys->viewport()->height() / 2) <= rect.height());
    }

    void findDialog()
    {
        Fixture f;
        f.install("Suche", searchManifest());
        TMainForm& form = f.start();
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* edSearch = child<QLineEdit>(&form, "edSearch");
        auto* cbSearchCaption = child<QCheckBox>(&form, "cbSearchCaption");
        auto* cbSearchBeschreibung = child<QCheckBox>(&form, "cbSearchBeschreibung");
        auto* cbSearchArtikel = child<QCheckBox>(&form, "cbSearchArtikel");
        auto* btnSearch = child<QPushButton>(&form, "btnSearch");
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* tsSearch = child<QWidget>(&form, "tsSearch");
        auto* cbSearchIgnoreCase = child<QCheckBox>(&form, "cbSearchIgnoreCase");
        auto* cbSearchWholeWord = child<QCheckBox>(&form, "cbSearchWholeWord");
        auto* sbarSearch = child<QLabel>(&form, "sbarSearch");
        auto* dialog = child<TFindDialog>(&form, "FindDialog1");
        auto* btnFindNext = child<QPushButton>(dialog, "btnFindNext");
        auto* edFindText = child<QLineEdit>(dialog, "edFindText");
        // Without a database Ctrl+F does nothing.
        QTest::keyClick(vstArticles, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!dialog->isVisible());

        f.dispatch([&] { form.OpenDatabase("Suche"); });
        edSearch->setText(QStringLiteral("kante"));
        for (QCheckBox* area : {cbSearchCaption, cbSearchBeschreibung, cbSearchArtikel}) area->setChecked(false);
        QVERIFY(!btnSearch->isEnabled());

        // Other modifiers are allowed; the dialog opens modeless with the query.
        QTest::keyClick(vstArticles, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->FindText(), QStringLiteral("kante"));

        // With every area unchecked the dialog still searches, and finds nothing.
        dialog->SetFindText(QStringLiteral("Kante"));
        dialog->SetMatchCase(true);
        dialog->SetWholeWord(true);
        QTest::mouseClick(btnFindNext, Qt::LeftButton);
        QVERIFY(waitForSearch(form));
        QCOMPARE(pcLeft->currentWidget(), tsSearch);
        QCOMPARE(edSearch->text(), QStringLiteral("Kante"));
        QVERIFY(!cbSearchIgnoreCase->isChecked());
        QVERIFY(cbSearchWholeWord->isChecked());
        QVERIFY(!btnSearch->isEnabled());
        QVERIFY(results(form).isEmpty());
        QCOMPARE(sbarSearch->text(), QStringLiteral("Treffer: 0"));
        QVERIFY(!dialog->isVisible());

        // With the body searched, case and whole words come from the dialog.
        cbSearchArtikel->setChecked(true);
        QTest::keyClick(edSearch, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(dialog->isVisible());
        dialog->SetFindText(QStringLiteral("kante"));
        QTest::mouseClick(btnFindNext, Qt::LeftButton);
        QVERIFY(waitForSearch(form));
        QVERIFY(results(form).isEmpty()); // match case: only "Kante" is in the bodies
        QTest::keyClick(edSearch, Qt::Key_F, Qt::ControlModifier);
        dialog->SetMatchCase(false);
        dialog->SetWholeWord(false);
        dialog->SetFindText(QStringLiteral("ecke"));
        QTest::keyClick(edFindText, Qt::Key_Return);
        QVERIFY(waitForSearch(form));
        QVERIFY(cbSearchIgnoreCase->isChecked());
        QVERIFY(!cbSearchWholeWord->isChecked());
        QCOMPARE(resultIds(form), std::vector<int32_t>({12, 13}));
        QVERIFY(!dialog->isVisible());

        // An empty find text cannot be sent.
        QTest::keyClick(edSearch, Qt::Key_F, Qt::ControlModifier);
        dialog->SetFindText(QString());
        QVERIFY(!btnFindNext->isEnabled());
        QTest::keyClick(edFindText, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(resultIds(form), std::vector<int32_t>({12, 13}));
        QVERIFY(f.prompt->calls.empty());
    }

    // The window paints while a search runs (here the result view, which
    // meanwhile shows the list of the search before), and the new list
    // arrives in one reset.
    void theWindowRepaintsDuringASearch()
    {
        Fixture f;
        TMainForm& form = f.startOn("Viele", manyArticles(400));
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* tsSearch = child<QWidget>(&form, "tsSearch");
        auto* vstSearchResults = child<QTreeView>(&form, "vstSearchResults");
        auto* sbarSearch = child<QLabel>(&form, "sbarSearch");
        pcLeft->setCurrentWidget(tsSearch);
        search(form, QStringLiteral("Artikel 1"));
        QCOMPARE(form.SearchResultTree().RootCount(), 111); // 1, 10-19, 100-199

        PaintsWhileBusy watcher;
        vstSearchResults->viewport()->installEventFilter(&watcher);
        VirtualTreeModel* model = modelOf(vstSearchResults);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        // The run waits at its first look at a stop until the view has painted.
        DatabaseSearch::holdForTests = [&watcher](const TJob::Context&) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (watcher.paints.load() == 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        const qd::ScopeExit release([] { DatabaseSearch::holdForTests = nullptr; });
        child<QLineEdit>(&form, "edSearch")->setText(QStringLiteral("Kante"));
        QTest::mouseClick(child<QPushButton>(&form, "btnSearch"), Qt::LeftButton);
        vstSearchResults->viewport()->update();
        QVERIFY(waitForSearch(form));
        QVERIFY(watcher.paints.load() > 0);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(form.SearchResultTree().RootCount(), 133);
        QCOMPARE(sbarSearch->text(), QStringLiteral("Treffer: 133"));
    }

    // "/" opens the find bar over the article, except where it is typed.
    void slashOpensTheFindBarOutsideTextFields()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* edSearch = child<QLineEdit>(&form, "edSearch");
        auto* bar = child<QWidget>(&form, "pnFindInPage");
        edSearch->setFocus();
        QTest::keyClick(edSearch, Qt::Key_Slash);
        QCOMPARE(edSearch->text(), QStringLiteral("/"));
        QVERIFY(bar->isHidden());
        auto* results = child<QTreeView>(&form, "vstSearchResults");
        results->setFocus();
        QTest::keyClick(results, Qt::Key_Slash);
        QVERIFY(bar->isVisible());
        QVERIFY(child<QLineEdit>(&form, "edFindInPage")->hasFocus());
    }

    // Search as one types: a search starts after the pause, a newer query
    // stops the older at once, and the list is replaced once, by the newer
    // one's results. The queries go into the history, the typed ones folded.
    void typingCancelsTheOlderSearchForTheNewer()
    {
        Fixture f;
        TMainForm& form = f.startOn("Viele", manyArticles(400));
        child<QTabWidget>(&form, "pcLeft")->setCurrentWidget(child<QWidget>(&form, "tsSearch"));
        auto* edSearch = child<QLineEdit>(&form, "edSearch");
        auto* tab = child<SearchTab>(&form, "tsSearch");
        QSignalSpy resets(modelOf(child<QTreeView>(&form, "vstSearchResults")), &QAbstractItemModel::modelReset);
        std::atomic<int> holds{0};
        DatabaseSearch::holdForTests = [&holds](const TJob::Context& context) {
            if (holds++ > 0) return; // the first run waits for its cancel
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!context.Cancelled() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        const qd::ScopeExit release([] { DatabaseSearch::holdForTests = nullptr; });
        qd::Optionen().Suchverlauf().Clear();

        child<QCheckBox>(&form, "cbSucheWaehrendEingabe")->click();
        QVERIFY(qd::Optionen().SucheWaehrendEingabe());
        QTest::keyClicks(edSearch, QStringLiteral("Ei")); // every article
        QVERIFY(!tab->Searching());                       // not before the pause
        QVERIFY(apptest::waitUntil([&] { return holds.load() > 0; }));
        QTest::keyClicks(edSearch, QStringLiteral("n Text mit Kante"));
        QVERIFY(waitForSearch(form, 5000));
        QVERIFY(apptest::waitUntil([&] { return !tab->Searching() && resets.count() > 0; }));
        QVERIFY(holds.load() > 1); // the newer ran after the older stopped
        QCOMPARE(resets.count(), 1);
        QCOMPARE(form.SearchResultTree().RootCount(), 133);
        QCOMPARE(child<QLabel>(&form, "sbarSearch")->text(), QStringLiteral("Treffer: 133"));
        QCOMPARE(qd::Optionen().Suchverlauf().Entries(), std::vector<std::string>{"Ein Text mit Kante"});
        // Typing writes its history once it rests, or when the window goes.
        const std::string settings = f.dir->path() + "Optionen.ini";
        f.form.reset();
        QVERIFY(qdtest::readFile(settings).find("Ein Text mit Kante") != std::string::npos);
    }

    // While a search runs (held here after its first articles until Esc
    // arrives), "Suchen", Enter and the find dialog start no second one;
    // Esc stops it within the run and the list keeps what it found.
    void escStopsTheSearchAndNoSecondStarts()
    {
        Fixture f;
        TMainForm& form = f.startOn("Viele", manyArticles(400));
        child<QTabWidget>(&form, "pcLeft")->setCurrentWidget(child<QWidget>(&form, "tsSearch"));
        auto* edSearch = child<QLineEdit>(&form, "edSearch");
        auto* btnSearch = child<QPushButton>(&form, "btnSearch");
        auto* btnSearchStop = child<QPushButton>(&form, "btnSearchStop");
        auto* sbarSearch = child<QLabel>(&form, "sbarSearch");
        auto* tab = child<SearchTab>(&form, "tsSearch");
        std::atomic<int> holds{0};
        DatabaseSearch::holdForTests = [&holds](const TJob::Context& context) {
            ++holds;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!context.Cancelled() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        const qd::ScopeExit release([] { DatabaseSearch::holdForTests = nullptr; });

        edSearch->setText(QStringLiteral("Kante"));
        QTest::mouseClick(btnSearch, Qt::LeftButton);
        QVERIFY(apptest::waitUntil([&] { return holds.load() > 0; }));
        QVERIFY(tab->Searching());
        QVERIFY(btnSearchStop->isVisible());
        QVERIFY(!btnSearch->isEnabled());
        QTest::mouseClick(btnSearch, Qt::LeftButton);
        QTest::keyClick(edSearch, Qt::Key_Return);
        tab->SearchFor(QStringLiteral("Text"), false, false);
        QCOMPARE(edSearch->text(), QStringLiteral("Kante"));
        form.statusBar()->clearMessage();
        child<QAction>(&form, "acDBUpdate")->trigger();
        QVERIFY(form.statusBar()->currentMessage().startsWith("Bitte warten"));
        apptest::saveShot(form, "SearchTab-running");

        QTest::keyClick(edSearch, Qt::Key_Escape);
        QVERIFY(waitForSearch(form, 5000));
        QCOMPARE(holds.load(), 1); // one run, stopped at its first look
        const int found = form.SearchResultTree().RootCount();
        QVERIFY(found > 0 && found < 133);
        QCOMPARE(sbarSearch->text(), QStringLiteral("Treffer: %1 (Suche abgebrochen)").arg(found));
        QVERIFY(btnSearchStop->isHidden());
        QVERIFY(btnSearch->isEnabled());

        DatabaseSearch::holdForTests = nullptr;
        search(form, QStringLiteral("Kante"));
        QCOMPARE(form.SearchResultTree().RootCount(), 133);
        QCOMPARE(sbarSearch->text(), QStringLiteral("Treffer: 133"));
    }
};

QUILLDEX_TEST_MAIN(SearchTabTest)
#include "SearchTabTest.moc"
