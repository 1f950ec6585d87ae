// The search tab, the keyword tab's jump field and Ctrl+F with the find
// dialog, in the window with the real browser and the core's search.
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>

#include "FindDialog.h"
#include "MainFormFixture.h"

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
void toggle(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// The texts the result view shows in a column.
QStringList columnTexts(TMainForm& form, int column)
{
    QAbstractItemModel* model = form.vstSearchResults->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
    return texts;
}

// Counts the paint events a widget gets while the hourglass is up.
class PaintsWhileBusy : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && QApplication::overrideCursor()) ++paints;
        return false;
    }
};

} // namespace

class SearchTabTest : public QObject {
    Q_OBJECT

    // A window on the database Suche with the search tab in front.
    TMainForm& open(Fixture& f)
    {
        f.install("Suche", searchManifest());
        f.writeSettings("[Datenbanken]\r\nStartDB=Suche\r\n");
        TMainForm& form = f.start();
        form.pcLeft->setCurrentWidget(form.tsSearch);
        return form;
    }

    // Types the query and presses "Suchen" as the user does.
    void search(TMainForm& form, const QString& text)
    {
        form.edSearch->setText(text);
        QVERIFY(form.btnSearch->isEnabled());
        QTest::mouseClick(form.btnSearch, Qt::LeftButton);
    }

private slots:
    void buttonAndOptionStates()
    {
        Fixture f;
        f.install("Suche", searchManifest());
        TMainForm& form = f.start();
        // No database open: a query alone does not make a search.
        form.edSearch->setText(QStringLiteral("Kante"));
        QVERIFY(!form.btnSearch->isEnabled());

        f.dispatch([&] { form.OpenDatabase("Suche"); });
        form.pcLeft->setCurrentWidget(form.tsSearch);
        QTRY_VERIFY(form.edSearch->hasFocus());
        QVERIFY(form.btnSearch->isEnabled());
        QVERIFY(!form.acAddToFavorites->isEnabled()); // no result focused

        // Designed states of the options.
        QVERIFY(form.rbtnSearchNone->isChecked());
        QVERIFY(form.cbSearchIgnoreCase->isChecked());
        QVERIFY(!form.cbSearchWholeWord->isChecked());
        QVERIFY(!form.cbSearchOrderByHits->isChecked());
        QVERIFY(form.cbSearchDeleteResults->isChecked());
        QVERIFY(!form.cbSearchResults->isEnabled());

        // The areas: the button needs at least one of them.
        toggle(form.cbSearchCaption);
        toggle(form.cbSearchArtikel);
        QVERIFY(form.btnSearch->isEnabled());
        toggle(form.cbSearchBeschreibung);
        QVERIFY(!form.btnSearch->isEnabled());
        toggle(form.cbSearchArtikel);
        QVERIFY(form.btnSearch->isEnabled());
        form.edSearch->clear();
        QVERIFY(!form.btnSearch->isEnabled());
        QTest::keyClicks(form.edSearch, QStringLiteral("Ecke"));
        QVERIFY(form.btnSearch->isEnabled());

        // Enter on the search panel presses the enabled button.
        QTest::keyClick(form.edSearch, Qt::Key_Return);
        QCOMPARE(resultIds(form), std::vector<int32_t>({12, 13}));
        QCOMPARE(form.sbarSearch->text(), QStringLiteral("Treffer: 2"));

        // "Nur in Ergebnissen suchen" only with results kept.
        toggle(form.cbSearchDeleteResults);
        QVERIFY(form.cbSearchResults->isEnabled());
        toggle(form.cbSearchDeleteResults);
        QVERIFY(!form.cbSearchResults->isEnabled());

        // Favourites follow the focused node of the tab's tree.
        form.pcLeft->setCurrentWidget(form.tsTree);
        QVERIFY(!form.acAddToFavorites->isEnabled());
        f.showByClick(form.vstArticles, 11);
        form.pcLeft->setCurrentWidget(form.tsSearch);
        QVERIFY(!form.acAddToFavorites->isEnabled());
        f.click(form.vstSearchResults, form.vstSearchResults->model()->index(0, 0));
        QVERIFY(f.waitForPage());
        form.pcLeft->setCurrentWidget(form.tsKeyWords);
        QVERIFY(form.acAddToFavorites->isEnabled()); // the article tree's focused node is an article
        form.pcLeft->setCurrentWidget(form.tsSearch);
        QVERIFY(form.acAddToFavorites->isEnabled());

        // Opening a database empties the results and what refers to them.
        toggle(form.cbSearchDeleteResults);
        QVERIFY(form.cbSearchResults->isEnabled());
        f.dispatch([&] { form.OpenDatabase("Suche"); });
        QCOMPARE(form.vstSearchResults->model()->rowCount(), 0);
        QVERIFY(!form.cbSearchResults->isEnabled());
        QVERIFY(form.sbarSearch->text().isEmpty());
        QVERIFY(f.prompt->calls.empty());
    }

    void searchFillsTheListInOneUpdate()
    {
        Fixture f;
        TMainForm& form = open(f);
        form.rbtnSearchOr->setChecked(true);
        form.cbSearchWholeWord->setChecked(true);
        VirtualTreeModel* model = form.ModelOf(form.vstSearchResults);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
        search(form, QStringLiteral("Kante Datenbank"));

        QCOMPARE(resultIds(form), std::vector<int32_t>({11, 12, 13, 21}));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(removals.count(), 0);
        QCOMPARE(form.sbarSearch->text(), QStringLiteral("Treffer: 4"));
        QCOMPARE(form.CurrentArticleID, 0);
        QVERIFY(!form.cbSearchResults->isEnabled());

        // The options as the controls gave them, kept for highlighting.
        const qd::TSearchOptions& last = form.LastSearchOptions;
        QCOMPARE(last.Range, qd::TSearchRangeSet({qd::srCaption, qd::srDescription, qd::srArticle}));
        QCOMPARE(last.Logic, qd::slOr);
        QVERIFY(last.IgnoreCase);
        QVERIFY(last.WholeWord);
        QVERIFY(!last.OrderByHits);
        QCOMPARE(last.SearchText, std::string("Kante Datenbank"));

        // Without sorting by hits the hit column is empty and all but hidden.
        QCOMPARE(columnTexts(form, 1), QStringList({"", "", "", ""}));
        QCOMPARE(form.vstSearchResults->columnWidth(1), 1);
        QCOMPARE(form.vstSearchResults->columnWidth(0), form.vstSearchResults->viewport()->width() - 20);

        // The logic radio buttons and the areas map onto the options.
        form.rbtnSearchAnd->setChecked(true);
        form.cbSearchCaption->setChecked(false);
        form.cbSearchBeschreibung->setChecked(false);
        search(form, QStringLiteral("Kante Ecke"));
        QCOMPARE(resultIds(form), std::vector<int32_t>({12, 13}));
        QCOMPARE(form.LastSearchOptions.Logic, qd::slAnd);
        QCOMPARE(form.LastSearchOptions.Range, qd::TSearchRangeSet({qd::srArticle}));
        form.rbtnSearchNone->setChecked(true);
        search(form, QStringLiteral("Kante Ecke"));
        QCOMPARE(form.LastSearchOptions.Logic, qd::slNone);
        QVERIFY(results(form).isEmpty());
        QCOMPARE(form.sbarSearch->text(), QStringLiteral("Treffer: 0"));
        QTRY_VERIFY(form.edSearch->hasFocus());
        QVERIFY(f.prompt->calls.empty());
    }

    void appendingTwiceListsEveryMatchTwice()
    {
        Fixture f;
        TMainForm& form = open(f);
        toggle(form.cbSearchDeleteResults);
        QVERIFY(!form.cbSearchResults->isEnabled()); // nothing to narrow yet
        search(form, QStringLiteral("Flächen"));
        QCOMPARE(resultIds(form), std::vector<int32_t>({11, 13}));
        QVERIFY(form.cbSearchResults->isEnabled());
        search(form, QStringLiteral("Flächen"));
        QCOMPARE(resultIds(form), std::vector<int32_t>({11, 13, 11, 13}));
        QCOMPARE(form.sbarSearch->text(), QStringLiteral("Treffer: 4"));
        // Both entries of an article borrow the article tree's object.
        QCOMPARE(form.SearchResultTree().Root(0)->Data(), form.SearchResultTree().Root(2)->Data());
    }

    void sortByHitsWithTiesAndNarrowing()
    {
        Fixture f;
        TMainForm& form = open(f);
        form.cbSearchOrderByHits->setChecked(true);
        search(form, QStringLiteral("Kante"));
        // 5, 2, 5 in tree order: the first 5, the second 5, then 2.
        QCOMPARE(results(form), QStringList({"11:5", "13:5", "12:2"}));
        QCOMPARE(columnTexts(form, 1), QStringList({"5", "5", "2"}));
        QCOMPARE(columnTexts(form, 0), QStringList({utf8("Würfel"), "Quader", "Dreieck"}));
        QCOMPARE(form.vstSearchResults->columnWidth(1), 30);
        QCOMPARE(form.vstSearchResults->columnWidth(0), form.vstSearchResults->viewport()->width() - 50);
        QVERIFY(form.LastSearchOptions.OrderByHits);

        // Narrowing: Würfel has neither term and leaves the list, the others
        // get their new counts and are ordered again; Tabellen (21) would
        // match but was not in the list.
        toggle(form.cbSearchDeleteResults);
        toggle(form.cbSearchResults);
        QVERIFY(form.cbSearchResults->isChecked() && form.cbSearchResults->isEnabled());
        form.rbtnSearchOr->setChecked(true);
        VirtualTreeModel* model = form.ModelOf(form.vstSearchResults);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
        search(form, QStringLiteral("Ecke Tabellen"));
        QCOMPARE(results(form), QStringList({"12:7", "13:1"}));
        QCOMPARE(columnTexts(form, 1), QStringList({"7", "1"}));
        QCOMPARE(form.sbarSearch->text(), QStringLiteral("Treffer: 2"));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(removals.count(), 0);
        // The object of the dropped entry stays with the article tree.
        const QModelIndex wuerfel = f.articleIndex(form.vstArticles, 11);
        QVERIFY(wuerfel.isValid());
        QCOMPARE(wuerfel.data().toString(), utf8("Würfel"));

        // A narrowing that keeps nothing leaves nothing to narrow next time.
        search(form, QStringLiteral("Kreis"));
        QVERIFY(results(form).isEmpty());
        QVERIFY(!form.cbSearchResults->isEnabled());
        // So the next search runs over the whole tree again and appends.
        form.cbSearchOrderByHits->setChecked(false);
        form.rbtnSearchNone->setChecked(true);
        search(form, QStringLiteral("Kante"));
        QCOMPARE(resultIds(form), std::vector<int32_t>({11, 12, 13}));
        QCOMPARE(columnTexts(form, 1), QStringList({"", "", ""}));
        QCOMPARE(form.vstSearchResults->columnWidth(1), 1);
    }

    void articleNotInTheFileMatchesByTitleOnly()
    {
        Fixture f;
        TMainForm& form = open(f);
        form.cbSearchCaption->setChecked(false);
        form.cbSearchBeschreibung->setChecked(false);
        search(form, QStringLiteral("Kugel"));
        QVERIFY(results(form).isEmpty());
        form.cbSearchCaption->setChecked(true);
        search(form, QStringLiteral("Kugel"));
        QCOMPARE(resultIds(form), std::vector<int32_t>({14}));
        QVERIFY(f.prompt->calls.empty()); // nothing was offered for fetching
    }

    void resultsShowHighlightedAndLeadIntoTheTree()
    {
        Fixture f;
        TMainForm& form = open(f);
        QTreeView* tree = form.vstArticles;
        form.pcLeft->setCurrentWidget(form.tsTree);
        f.showByClick(tree, 11);
        form.pcLeft->setCurrentWidget(form.tsSearch);
        search(form, QStringLiteral("Kante"));
        QTreeView* list = form.vstSearchResults;
        const QModelIndex quader = list->model()->index(2, 0);
        QCOMPARE(quader.data().toString(), QStringLiteral("Quader"));

        // A click shows the article with its hits marked.
        f.click(list, quader);
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentArticleID, 13);
        QCOMPARE(apptest::runScript(form.wbArticle, QStringLiteral("document.querySelectorAll('.highlight').length"))
                     .toInt(),
                 5);
        QCOMPARE(apptest::runScript(form.wbArticle,
                                    QStringLiteral("document.querySelector('.highlight').textContent"))
                     .toString(),
                 QStringLiteral("Kante"));
        const int historyCount = form.History.Count();

        // The double click leads to the article in the article tree:
        // selected and in view inside its collapsed sub-category, without
        // being shown again or moving the tree's focus.
        tree->collapseAll();
        const QModelIndex focusBefore = tree->currentIndex();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(quader).center());
        QCOMPARE(form.pcLeft->currentWidget(), form.tsTree);
        VirtualTreeModel* model = form.ModelOf(tree);
        const QModelIndexList selected = tree->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(model->nodeFromIndex(selected[0])->Data()->ID, 13);
        QVERIFY(tree->isExpanded(selected[0].parent()));
        QVERIFY(tree->viewport()->rect().contains(tree->visualRect(selected[0])));
        QCOMPARE(tree->currentIndex(), focusBefore);
        QCOMPARE(form.History.Count(), historyCount);

        // The same article from the article tree carries no marks.
        f.showByClick(tree, 11);
        f.showByClick(tree, 13);
        QCOMPARE(apptest::runScript(form.wbArticle, QStringLiteral("document.querySelectorAll('.highlight').length"))
                     .toInt(),
                 0);
        QVERIFY(f.prompt->calls.empty());
    }

    void keyWordJump()
    {
        Fixture f;
        TMainForm& form = open(f);
        form.pcLeft->setCurrentWidget(form.tsKeyWords);
        QTreeView* keys = form.vstKeyWords;
        VirtualTreeModel* model = form.ModelOf(keys);
        auto selectedCaption = [&]() -> QString {
            const QModelIndexList rows = keys->selectionModel()->selectedRows();
            return rows.size() == 1 ? toQt(model->nodeFromIndex(rows[0])->Data()->Caption) : QString();
        };

        // The keywords in byte order; ba is in Datenbank before Zahlenbasis.
        QStringList captions;
        for (int i = 0; i < form.KeyWordTree().RootCount(); ++i)
            captions << toQt(form.KeyWordTree().Root(i)->Data()->Caption);
        QCOMPARE(captions, QStringList({"Abstand", "Datenbank", "Ecke", "Geometrie", "Zahlenbasis", utf8("Übung")}));
        QTest::keyClicks(form.edSearchKeyWord, QStringLiteral("ba"));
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
            form.edSearchKeyWord->setText(utf8(c.typed));
            QCOMPARE(selectedCaption(), utf8(c.selected));
        }

        // No match, an article title below a keyword, and the empty text
        // change nothing.
        for (const char* typed : {"xyz", "Würfel", ""}) {
            form.edSearchKeyWord->setText(utf8(typed));
            QCOMPARE(selectedCaption(), QStringLiteral("Ecke"));
        }

        // The jump scrolls the keyword into the middle of the tree.
        keys->setFixedHeight(100);
        keys->expandAll();
        QCoreApplication::processEvents();
        keys->scrollToTop();
        form.edSearchKeyWord->setText(QStringLiteral("bas"));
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
        TFindDialog* dialog = form.FindDialog1;
        // Without a database Ctrl+F does nothing.
        QTest::keyClick(form.vstArticles, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!dialog->isVisible());

        f.dispatch([&] { form.OpenDatabase("Suche"); });
        form.edSearch->setText(QStringLiteral("kante"));
        for (QCheckBox* area : {form.cbSearchCaption, form.cbSearchBeschreibung, form.cbSearchArtikel})
            area->setChecked(false);
        QVERIFY(!form.btnSearch->isEnabled());

        // Other modifiers are allowed; the dialog opens modeless with the query.
        QTest::keyClick(form.vstArticles, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->FindText(), QStringLiteral("kante"));

        // With every area unchecked the dialog still searches, and finds nothing.
        dialog->SetFindText(QStringLiteral("Kante"));
        dialog->SetMatchCase(true);
        dialog->SetWholeWord(true);
        QTest::mouseClick(dialog->btnFindNext, Qt::LeftButton);
        QCOMPARE(form.pcLeft->currentWidget(), form.tsSearch);
        QCOMPARE(form.edSearch->text(), QStringLiteral("Kante"));
        QVERIFY(!form.cbSearchIgnoreCase->isChecked());
        QVERIFY(form.cbSearchWholeWord->isChecked());
        QVERIFY(!form.btnSearch->isEnabled());
        QVERIFY(results(form).isEmpty());
        QCOMPARE(form.sbarSearch->text(), QStringLiteral("Treffer: 0"));
        QVERIFY(!dialog->isVisible());

        // With the body searched, case and whole words come from the dialog.
        form.cbSearchArtikel->setChecked(true);
        QTest::keyClick(form.edSearch, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(dialog->isVisible());
        dialog->SetFindText(QStringLiteral("kante"));
        QTest::mouseClick(dialog->btnFindNext, Qt::LeftButton);
        QVERIFY(results(form).isEmpty()); // match case: only "Kante" is in the bodies
        QTest::keyClick(form.edSearch, Qt::Key_F, Qt::ControlModifier);
        dialog->SetMatchCase(false);
        dialog->SetWholeWord(false);
        dialog->SetFindText(QStringLiteral("ecke"));
        QTest::keyClick(dialog->edFindText, Qt::Key_Return);
        QVERIFY(form.cbSearchIgnoreCase->isChecked());
        QVERIFY(!form.cbSearchWholeWord->isChecked());
        QCOMPARE(resultIds(form), std::vector<int32_t>({12, 13}));
        QVERIFY(!dialog->isVisible());

        // An empty find text cannot be sent.
        QTest::keyClick(form.edSearch, Qt::Key_F, Qt::ControlModifier);
        dialog->SetFindText(QString());
        QVERIFY(!dialog->btnFindNext->isEnabled());
        QTest::keyClick(dialog->edFindText, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(resultIds(form), std::vector<int32_t>({12, 13}));
        QVERIFY(f.prompt->calls.empty());
    }

    // A search long enough for several progress reports: the window paints
    // while it runs (here the result view, which meanwhile shows the list
    // of the search before), and the new list arrives in one reset.
    void theWindowRepaintsDuringASearch()
    {
        std::string items;
        for (int id = 1; id <= 400; ++id) {
            const std::string n = std::to_string(id);
            items += std::string(id > 1 ? "," : "") + "{\"article\": {\"id\": " + n + ", \"title\": \"Artikel " + n +
                     "\", \"loaded\": true, \"body\": \"<p>Ein <b>Text</b> " + (id % 3 ? "ohne" : "mit Kante") +
                     ".</p>\"}}";
        }
        Fixture f;
        f.install("Viele", "{\"info\": {\"DBName\": \"Viele\"}, \"categories\": [{\"category\": {\"name\": \"Alle\", "
                           "\"items\": [" + items + "]}}]}");
        f.writeSettings("[Datenbanken]\r\nStartDB=Viele\r\n");
        TMainForm& form = f.start();
        form.pcLeft->setCurrentWidget(form.tsSearch);
        search(form, QStringLiteral("Artikel 1"));
        QCOMPARE(form.SearchResultTree().RootCount(), 111); // 1, 10-19, 100-199

        PaintsWhileBusy watcher;
        form.vstSearchResults->viewport()->installEventFilter(&watcher);
        VirtualTreeModel* model = form.ModelOf(form.vstSearchResults);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        form.vstSearchResults->viewport()->update();
        search(form, QStringLiteral("Kante"));
        QVERIFY(watcher.paints > 0);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(form.SearchResultTree().RootCount(), 133);
        QCOMPARE(form.sbarSearch->text(), QStringLiteral("Treffer: 133"));
    }
};

QUILLDEX_TEST_MAIN(SearchTabTest)
#include "SearchTabTest.moc"
