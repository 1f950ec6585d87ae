// SPDX-License-Identifier: GPL-3.0-or-later
// The search tab with "In allen Datenbanken suchen": results grouped by
// database, a result of another database shown from that database's file,
// narrowing and ordering within each group, stopping a run, and the choice
// kept in the settings. The window with the real browser and the core's
// search over real database files.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <filesystem>

#include "MainFormFixture.h"
#include "core/db/store/ArticleNotice.h"

using namespace mainformtest;

namespace {

std::string article(int id, const char* title, const char* description, const char* body)
{
    return std::string(R"({"article": {"id": )") + std::to_string(id) + R"(, "title": ")" + title +
           R"(", "description": ")" + description + R"(", "loaded": true, "body": ")" + body + R"("}})";
}

std::string database(const std::string& name, const std::vector<std::string>& articles)
{
    std::string items;
    for (const std::string& a : articles) items += (items.empty() ? "" : ",") + a;
    return R"({"info": {"DBName": ")" + name + R"("}, "stand": "2004-03-01T00:00:00",
  "categories": [{"category": {"number": 1, "name": "Alles", "description": "", "items": [)" +
           items + "]}}]}";
}

// "Kante": Erste 11 once, 13 three times; Zweite 11 twice, 30 four times;
// Dritte never. "Ecke": Erste 11, Zweite 11 and 31, Dritte 40, once each.
// Both Erste and Zweite have an article 11, with other titles.
void installDatabases(Fixture& f)
{
    f.install("Erste", database("Erste", {article(11, "Würfel", "Körper", "<p>Eine Kante und eine Ecke.</p>"),
                                          article(12, "Kreis", "Fläche", "<p>Rund.</p>"),
                                          article(13, "Quader", "Körper", "<p>Kante, Kante, Kante.</p>")}));
    f.install("Zweite", database("Zweite", {article(11, "Gitter", "Netz", "<p>Kante und Kante, dazu eine Ecke.</p>"),
                                            article(30, "Prisma", "Körper", "<p>Kante Kante Kante Kante</p>"),
                                            article(31, "Kegel", "Körper", "<p>Eine Ecke.</p>")}));
    f.install("Dritte", database("Dritte", {article(40, "Zahl", "Basis", "<p>Die Ecke der Basis.</p>")}));
}

// The result view as text: one entry per database, "caption: id ..." (with
// ":hits" behind each id for a search ordered by hits, which counts them).
QStringList grouped(QTreeView* view, bool withHits = false)
{
    VirtualTreeModel* model = modelOf(view);
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex group = model->index(row, 0);
        QString line = group.data().toString() + QLatin1Char(':');
        for (int i = 0; i < model->rowCount(group); ++i) {
            const qd::TNodeObj& obj = *model->nodeFromIndex(model->index(i, 0, group))->Data();
            line += QLatin1Char(' ') + QString::number(obj.ID);
            if (withHits) line += QLatin1Char(':') + QString::number(obj.Hits);
        }
        out << line;
    }
    return out;
}

// The result of the database's group with the id.
QModelIndex resultIndex(QTreeView* view, const QString& dbName, int32_t id)
{
    VirtualTreeModel* model = modelOf(view);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex group = model->index(row, 0);
        if (!group.data().toString().startsWith(dbName + QStringLiteral(" ("))) continue;
        for (int i = 0; i < model->rowCount(group); ++i) {
            const QModelIndex index = model->index(i, 0, group);
            if (model->nodeFromIndex(index)->Data()->ID == id) {
                view->scrollTo(index);
                return index;
            }
        }
    }
    return {};
}

int highlights(TBrowserView* browser)
{
    return apptest::runScript(browser, QStringLiteral("document.querySelectorAll('.highlight').length")).toInt();
}

} // namespace

class SearchAllDatabasesTest : public QObject {
    Q_OBJECT

    // A window on Erste with the search tab in front and the box checked.
    TMainForm& open(Fixture& f, bool allDatabases = true)
    {
        installDatabases(f);
        f.writeSettings("[Datenbanken]\r\nStartDB=Erste\r\n");
        TMainForm& form = f.start();
        child<QTabWidget>(&form, "pcLeft")->setCurrentWidget(child<QWidget>(&form, "tsSearch"));
        if (allDatabases) child<QCheckBox>(&form, "cbSearchAllDatabases")->setChecked(true);
        return form;
    }

    // Types the query, presses "Suchen" and waits for the run to end.
    void search(TMainForm& form, const QString& text)
    {
        auto* btnSearch = child<QPushButton>(&form, "btnSearch");
        child<QLineEdit>(&form, "edSearch")->setText(text);
        QVERIFY(btnSearch->isEnabled());
        QTest::mouseClick(btnSearch, Qt::LeftButton);
        QVERIFY(waitForSearch(form));
    }

private slots:
    void resultsGroupedByDatabase()
    {
        Fixture f;
        TMainForm& form = open(f);
        qdtest::writeFile(f.dir->path() + "Kaputt/Articles.db", std::string(10, '\x01'));
        auto* view = child<QTreeView>(&form, "vstSearchResults");
        auto* sbarSearch = child<QLabel>(&form, "sbarSearch");
        auto* cbSearchAllDatabases = child<QCheckBox>(&form, "cbSearchAllDatabases");
        auto* cbSearchOrderByHits = child<QCheckBox>(&form, "cbSearchOrderByHits");
        auto* cbSearchDeleteResults = child<QCheckBox>(&form, "cbSearchDeleteResults");
        auto* cbSearchResults = child<QCheckBox>(&form, "cbSearchResults");

        // Every database with hits, by name, with its count; the damaged one
        // with its reason; Dritte without hits not at all.
        search(form, QStringLiteral("Kante"));
        const QString kaputtCaption = utf8("Kaputt (0 Treffer): Die Datenbank 'Kaputt' ist beschädigt (die Datei ist "
                                           "unvollständig). Bitte installieren Sie sie neu.:");
        QCOMPARE(grouped(view),
                 QStringList({utf8("Erste (2 Treffer): 11 13"), kaputtCaption, utf8("Zweite (2 Treffer): 11 30")}));
        QCOMPARE(sbarSearch->text(), QStringLiteral("Treffer: 4"));
        // The reason reads whole in its row, wrapped at the column's width,
        // at the designed size and maximised; the other rows keep one line.
        const auto reasonFits = [&] {
            const QModelIndex kaputt = modelOf(view)->index(1, 0);
            const QRect row = view->visualRect(kaputt);
            const QRect one = view->visualRect(modelOf(view)->index(0, 0));
            const int textWidth = row.width() - view->iconSize().width() - 12;
            const QRect needed = view->fontMetrics().boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap,
                                                                  kaputt.data().toString());
            return row.height() >= needed.height() && one.height() < needed.height();
        };
        QVERIFY(reasonFits());
        apptest::saveShot(form, "SearchAllDatabases-reason");
        form.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(reasonFits());
        apptest::saveShot(form, "SearchAllDatabases-reason-maximised");
        form.showNormal();
        QVERIFY(view->rootIsDecorated());
        QVERIFY(view->isExpanded(modelOf(view)->index(0, 0)));

        // Ordered by hits within each group, the groups staying in place;
        // the hit column shows each result's hits.
        cbSearchOrderByHits->setChecked(true);
        search(form, QStringLiteral("Kante"));
        QCOMPARE(grouped(view, true), QStringList({utf8("Erste (2 Treffer): 13:3 11:1"), kaputtCaption,
                                                   utf8("Zweite (2 Treffer): 30:4 11:2")}));
        QCOMPARE(resultIndex(view, "Zweite", 30).siblingAtColumn(1).data().toString(), QStringLiteral("4"));
        cbSearchOrderByHits->setChecked(false);

        // Narrowing keeps, in each group, the results that also hold the
        // new query: Dritte's and Zweite's other "Ecke" stay out.
        cbSearchDeleteResults->setChecked(false);
        QVERIFY(cbSearchResults->isEnabled());
        cbSearchResults->setChecked(true);
        search(form, QStringLiteral("Ecke"));
        QCOMPARE(grouped(view).filter(QRegularExpression(QStringLiteral("Erste|Zweite|Dritte"))),
                 QStringList({utf8("Erste (1 Treffer): 11"), utf8("Zweite (1 Treffer): 11")}));

        // Appending without narrowing adds the new hits to each group.
        cbSearchResults->setChecked(false);
        search(form, QStringLiteral("Basis"));
        QCOMPARE(grouped(view).filter(QRegularExpression(QStringLiteral("Erste|Zweite|Dritte"))),
                 QStringList(
                     {utf8("Dritte (1 Treffer): 40"), utf8("Erste (1 Treffer): 11"), utf8("Zweite (1 Treffer): 11")}));

        // With the box off, the list of the open database is back as it was
        // before (empty, no search of it ran); on again, the groups return.
        cbSearchAllDatabases->setChecked(false);
        QCOMPARE(modelOf(view)->rowCount(), 0);
        QCOMPARE(form.SearchResultTree().RootCount(), 0);
        QVERIFY(!view->rootIsDecorated());
        QVERIFY(sbarSearch->text().isEmpty());
        QVERIFY(!cbSearchResults->isEnabled());
        cbSearchAllDatabases->setChecked(true);
        QCOMPARE(modelOf(view)->rowCount(), 4);
        QCOMPARE(sbarSearch->text(), QStringLiteral("Treffer: 3"));
        QVERIFY(cbSearchResults->isEnabled());
        QVERIFY(f.prompt->calls.empty());
    }

    void resultOfAnotherDatabaseShowsItsPage()
    {
        Fixture f;
        TMainForm& form = open(f);
        {
            qd::TQDArticleNotice notices("Zweite");
            notices.SaveNotice(11, "Notiz zum Gitter");
        }
        auto* view = child<QTreeView>(&form, "vstSearchResults");
        auto* browser = f.browser();
        auto* memNotice = child<QPlainTextEdit>(&form, "memNotice");
        auto* btnNoticeEdit = child<QPushButton>(&form, "btnNoticeEdit");
        auto* acSendFeedback = child<QAction>(&form, "acSendFeedback");
        search(form, QStringLiteral("Kante"));

        // A result of the open database: a click shows it with its hits.
        f.click(view, resultIndex(view, "Erste", 13));
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentArticleID(), 13);
        QCOMPARE(highlights(browser), 3);

        // A click on Zweite's article 11 shows nothing (Erste has an 11 too);
        // its double click shows Zweite's page with the hits marked.
        const QModelIndex gitter = resultIndex(view, "Zweite", 11);
        f.click(view, gitter);
        QVERIFY(!acSendFeedback->isEnabled());
        QTest::qWait(200);
        QVERIFY(!f.pageText().contains(QStringLiteral("Gitter")));
        QCOMPARE(form.CurrentArticleID(), 13);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(gitter).center());
        QVERIFY(f.waitForPage());
        QVERIFY(f.pageText().contains(QStringLiteral("Gitter")));
        QCOMPARE(highlights(browser), 2);
        QCOMPARE(form.CurrentDB(), std::string("Erste"));
        QCOMPARE(form.CurrentArticleID(), 0);
        const qd::TArticleHistoryEntry& last = form.History().Items(form.History().Count() - 1);
        QCOMPARE(last.DBName, std::string("Zweite"));
        QCOMPARE(last.ArticleID, 11);
        // Its note, read only while its database is not the open one.
        QCOMPARE(memNotice->toPlainText(), QStringLiteral("Notiz zum Gitter"));
        QVERIFY(memNotice->isReadOnly());
        QVERIFY(!btnNoticeEdit->isEnabled());

        // A double click on a result of the open database leads into the
        // article tree, as without the box.
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        const QModelIndex quader = resultIndex(view, "Erste", 13);
        f.click(view, quader); // the click before the double click shows it
        QVERIFY(f.waitForPage());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(quader).center());
        QCOMPARE(pcLeft->currentWidget(), child<QWidget>(&form, "tsTree"));
        QVERIFY(f.prompt->calls.empty());
    }

    void aFavouriteOfAResultGoesToItsDatabase()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* view = child<QTreeView>(&form, "vstSearchResults");
        search(form, QStringLiteral("Prisma"));
        f.click(view, resultIndex(view, "Zweite", 30));
        QVERIFY(child<QAction>(&form, "acAddToFavorites")->isEnabled());
        f.trigger(child<QAction>(&form, "acAddToFavorites"));
        QVERIFY(qdtest::readFile(f.dir->path() + "Zweite/Favorites.db").size() > 0);
        QVERIFY(!std::filesystem::exists(f.dir->path() + "Erste/Favorites.db"));
    }

    void stopKeepsWhatWasFound()
    {
        constexpr int kArticles = 1500;
        constexpr int kDatabases = 24;
        Fixture f;
        installDatabases(f);
        // Enough databases that the run is still going when Esc arrives.
        std::vector<std::string> articles;
        for (int id = 1; id <= kArticles; ++id) articles.push_back(article(id, "Seite", "Text", "<p>Kante</p>"));
        for (int i = 0; i < kDatabases; ++i) {
            const std::string name = "Gross" + std::to_string(10 + i);
            f.install(name, database(name, articles));
        }
        f.writeSettings("[Datenbanken]\r\nStartDB=Erste\r\nInAllenDatenbankenSuchen=1\r\n");
        TMainForm& form = f.start();
        child<QTabWidget>(&form, "pcLeft")->setCurrentWidget(child<QWidget>(&form, "tsSearch"));
        auto* view = child<QTreeView>(&form, "vstSearchResults");
        auto* btnSearch = child<QPushButton>(&form, "btnSearch");
        auto* btnSearchStop = child<QPushButton>(&form, "btnSearchStop");
        auto* cbSearchAllDatabases = child<QCheckBox>(&form, "cbSearchAllDatabases");
        auto* edSearch = child<QLineEdit>(&form, "edSearch");

        edSearch->setText(QStringLiteral("Kante"));
        QTest::mouseClick(btnSearch, Qt::LeftButton);
        // While it runs: stop offered, no second search, the box fixed.
        QVERIFY(btnSearchStop->isVisible());
        QVERIFY(!btnSearch->isEnabled());
        QVERIFY(!cbSearchAllDatabases->isEnabled());
        edSearch->setFocus();
        QTest::keyClick(edSearch, Qt::Key_Escape);
        QVERIFY(waitForSearch(form));
        QCOMPARE(child<QLabel>(&form, "sbarSearch")->text().section(QLatin1Char('('), 1),
                 QStringLiteral("Suche abgebrochen)"));
        QVERIFY(btnSearch->isEnabled());
        QVERIFY(cbSearchAllDatabases->isEnabled());
        // What was found up to the stop is listed, each group with its count.
        const QStringList stopped = grouped(view);
        int listed = 0;
        for (const QString& line : stopped) {
            const int count = line.section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0).toInt();
            QCOMPARE(line.section(QLatin1Char(':'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), count);
            listed += count;
        }
        QVERIFY(listed < 2 + 2 + kDatabases * kArticles);

        // A full run finds everything.
        QTest::mouseClick(btnSearch, Qt::LeftButton);
        QVERIFY(waitForSearch(form));
        QCOMPARE(child<QLabel>(&form, "sbarSearch")->text(),
                 QStringLiteral("Treffer: %1").arg(2 + 2 + kDatabases * kArticles));
    }

    void choiceKeptInTheSettings()
    {
        Fixture f;
        installDatabases(f);
        f.writeSettings("[Datenbanken]\r\nStartDB=Erste\r\n");
        {
            TMainForm& form = f.start();
            auto* box = child<QCheckBox>(&form, "cbSearchAllDatabases");
            QVERIFY(!box->isChecked()); // off without the key
            box->setChecked(true);
            form.close();
        }
        QVERIFY(qdtest::readFile(f.dir->path() + "Optionen.ini").find("InAllenDatenbankenSuchen=1") !=
                std::string::npos);
        qd::Optionen().SetInAllenDatenbankenSuchen(false); // what the next start reads comes from the file
        TMainForm& again = f.start();
        QVERIFY(child<QCheckBox>(&again, "cbSearchAllDatabases")->isChecked());
        QVERIFY(child<QTreeView>(&again, "vstSearchResults")->rootIsDecorated());
    }
};

QUILLDEX_TEST_MAIN(SearchAllDatabasesTest)
#include "SearchAllDatabasesTest.moc"
