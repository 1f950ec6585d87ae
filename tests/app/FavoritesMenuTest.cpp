// SPDX-License-Identifier: GPL-3.0-or-later
// The favourites menu: grouped per database or in one list, opening a
// favourite (also of another database), and adding one from the tree of
// the active tab.
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "MainFormFixture.h"
#include "core/db/store/ArticleHistoryList.h"
#include "core/db/store/Favorites.h"

using namespace mainformtest;

namespace {

// The demo's shape; the article Bytes (15) tells the databases apart.
std::string favoritesManifest(const std::string& name)
{
    std::string json = manifest(name);
    const std::string from = "Ein Byte hat acht Bits.";
    json.replace(json.find(from), from.size(), "Bytes aus " + name + ".");
    return json;
}

void addFavorites(const std::string& dbName, std::initializer_list<int32_t> ids)
{
    qd::TQDFavorites favorites(dbName);
    for (int32_t id : ids) favorites.Add(id);
}

std::vector<int32_t> storedFavorites(const std::string& dbName)
{
    const qd::TQDFavorites favorites(dbName);
    std::vector<int32_t> ids;
    for (const std::string& item : favorites.Items()) ids.push_back(std::stoi(item));
    return ids;
}

// The names of the database menu, in its order.
QStringList databaseOrder(TMainForm& form)
{
    auto* miDatenbanken = child<QMenu>(&form, "miDatenbanken");
    QStringList names;
    for (QAction* entry : miDatenbanken->actions().mid(4)) names << entry->text();
    return names;
}

// The entries FillFavoritesMenu added below the four fixed ones.
QList<QAction*> favoriteEntries(TMainForm& form)
{
    auto* miFavorites = child<QMenu>(&form, "miFavorites");
    return miFavorites->actions().mid(4);
}

// "caption|id|hint" of each entry.
QStringList describe(const QList<QAction*>& entries)
{
    QStringList out;
    for (QAction* entry : entries)
        out << entry->text() + QLatin1Char('|') + entry->data().toString() + QLatin1Char('|') + entry->statusTip();
    return out;
}

QAction* entryNamed(const QList<QAction*>& entries, const QString& caption)
{
    for (QAction* entry : entries)
        if (entry->text() == caption) return entry;
    return nullptr;
}

} // namespace

class FavoritesMenuTest : public QObject {
    Q_OBJECT

    // The main window on Alpha with the favourites TCP and Router, Beta with
    // Bytes, Gamma with none, and the settings given.
    static TMainForm& startWithThree(Fixture& f, const char* settings = nullptr)
    {
        for (const char* name : {"Alpha", "Beta", "Gamma"}) f.install(name, favoritesManifest(name));
        addFavorites("Alpha", {9, 7});
        addFavorites("Beta", {15});
        if (settings) f.writeSettings(settings);
        return f.start();
    }

    // What each database contributes, by name.
    static QStringList expected(const QString& name)
    {
        if (name == QLatin1String("Alpha")) return {"TCP|9|Alpha", "Router|7|Alpha"};
        if (name == QLatin1String("Beta")) return {"Bytes|15|Beta"};
        return {};
    }

private slots:
    void groupedByDatabase()
    {
        Fixture f;
        TMainForm& form = startWithThree(f);
        auto* miFavorites = child<QMenu>(&form, "miFavorites");
        auto* acFavoritesManager = child<QAction>(&form, "acFavoritesManager");
        auto* acAddToFavorites = child<QAction>(&form, "acAddToFavorites");
        auto* miFavDummy = child<QAction>(&form, "miFavDummy");
        const QList<QAction*> fixed = miFavorites->actions().mid(0, 4);
        QCOMPARE(fixed[0], acFavoritesManager);
        QCOMPARE(fixed[1], acAddToFavorites);
        QVERIFY(fixed[2]->isSeparator());
        QCOMPARE(fixed[3], miFavDummy);
        QVERIFY(!miFavDummy->isVisible());
        const QList<QAction*> entries = favoriteEntries(form);
        const QStringList order = databaseOrder(form);
        QCOMPARE(order.size(), 3);
        QCOMPARE(entries.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QMenu* submenu = entries[i]->menu();
            QVERIFY(submenu);
            QCOMPARE(entries[i]->text(), order[i]);
            QCOMPARE(describe(submenu->actions()), expected(order[i]));
            // The database without favourites shows a disabled submenu.
            QCOMPARE(entries[i]->isEnabled(), order[i] != QLatin1String("Gamma"));
        }
        QVERIFY(f.prompt->calls.empty());
    }

    void flatListAndNoDatabases()
    {
        {
            Fixture f;
            TMainForm& form = startWithThree(f, "[Allgemein]\r\nSortFavs=0\r\n");
            QStringList wanted;
            for (const QString& name : databaseOrder(form)) wanted << expected(name);
            const QList<QAction*> entries = favoriteEntries(form);
            QCOMPARE(describe(entries), wanted);
            for (QAction* entry : entries) QVERIFY(!entry->menu());
        }
        {
            Fixture f;
            TMainForm& form = f.start();
            auto* miFavDummy = child<QAction>(&form, "miFavDummy");
            QVERIFY(miFavDummy->isVisible());
            QVERIFY(!miFavDummy->isEnabled());
            QVERIFY(favoriteEntries(form).isEmpty());
        }
    }

    void openingFavourites()
    {
        Fixture f;
        TMainForm& form = startWithThree(f, "[Allgemein]\r\nSortFavs=0\r\n[Datenbanken]\r\nStartDB=Alpha\r\n");
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* acSendFeedback = child<QAction>(&form, "acSendFeedback");
        QCOMPARE(form.CurrentDB(), std::string("Alpha"));
        f.showByClick(vstArticles, 12);
        QCOMPARE(form.CurrentArticleID(), 12);
        QVERIFY(acSendFeedback->isEnabled());

        // A favourite of another database, then one of the open database:
        // each article is shown and goes into the history, the window stays on
        // the open database and neither becomes its current article.
        struct Favourite {
            const char* caption;
            const char* pageText;
            const char* db;
            int32_t id;
        };
        const Favourite favourites[] = {{"Bytes", "Bytes aus Beta.", "Beta", 15},
                                        {"Router", "Ein Router verbindet Netze.", "Alpha", 7}};
        int historyCount = 1;
        for (const Favourite& favourite : favourites) {
            f.trigger(entryNamed(favoriteEntries(form), QString::fromUtf8(favourite.caption)));
            QVERIFY(f.waitForPage());
            QVERIFY2(f.pageText().contains(QString::fromUtf8(favourite.pageText)), favourite.caption);
            QCOMPARE(form.CurrentDB(), std::string("Alpha"));
            QVERIFY(form.windowTitle().startsWith(QStringLiteral("Quilldex Network - [Alpha]")));
            QCOMPARE(form.CurrentArticleID(), 0);
            QVERIFY(!acSendFeedback->isEnabled());
            const qd::TArticleHistoryEntry last = form.History().Items(form.History().ItemIndex);
            QCOMPARE(last.DBName, std::string(favourite.db));
            QCOMPARE(last.ArticleID, favourite.id);
            QCOMPARE(form.History().Count(), ++historyCount);
        }
        QVERIFY(f.prompt->calls.empty());
    }

    void addingFromTheActiveTab()
    {
        Fixture f;
        TMainForm& form = startWithThree(f, "[Datenbanken]\r\nStartDB=Alpha\r\n");
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* acAddToFavorites = child<QAction>(&form, "acAddToFavorites");
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* tsKeyWords = child<QWidget>(&form, "tsKeyWords");
        auto* vstKeyWords = child<QTreeView>(&form, "vstKeyWords");
        auto* tsSearch = child<QWidget>(&form, "tsSearch");
        auto* edSearch = child<QLineEdit>(&form, "edSearch");
        auto* btnSearch = child<QPushButton>(&form, "btnSearch");
        auto* vstSearchResults = child<QTreeView>(&form, "vstSearchResults");
        auto alphaMenu = [&]() -> QStringList {
            for (QAction* entry : favoriteEntries(form))
                if (entry->text() == QLatin1String("Alpha")) return describe(entry->menu()->actions());
            return {};
        };

        // The article tree: the focused article is added and listed.
        f.showByClick(vstArticles, 12);
        QVERIFY(acAddToFavorites->isEnabled());
        f.trigger(acAddToFavorites);
        QCOMPARE(storedFavorites("Alpha"), std::vector<int32_t>({9, 7, 12}));
        QCOMPARE(alphaMenu(), QStringList({"TCP|9|Alpha", "Router|7|Alpha", "Bits|12|Alpha"}));
        // A favourite already: nothing changes.
        const std::string file = qdtest::readFile(qd::FavoritesFile("Alpha"));
        f.trigger(acAddToFavorites);
        QCOMPARE(qdtest::readFile(qd::FavoritesFile("Alpha")), file);
        QCOMPARE(alphaMenu(), QStringList({"TCP|9|Alpha", "Router|7|Alpha", "Bits|12|Alpha"}));

        // The keyword tab: a focused keyword adds nothing, an article below it does.
        pcLeft->setCurrentWidget(tsKeyWords);
        QTreeView* keys = vstKeyWords;
        f.click(keys, f.captionIndex(keys, "Hardware"));
        QCOMPARE(modelOf(keys)->nodeFromIndex(keys->currentIndex())->Data()->Caption, std::string("Hardware"));
        QVERIFY(acAddToFavorites->isEnabled()); // from the article tree's focused article
        f.trigger(acAddToFavorites);
        QCOMPARE(storedFavorites("Alpha"), std::vector<int32_t>({9, 7, 12}));
        f.showByClick(keys, 15);
        f.trigger(acAddToFavorites);
        QCOMPARE(storedFavorites("Alpha"), std::vector<int32_t>({9, 7, 12, 15}));

        // The search tab: the focused result.
        pcLeft->setCurrentWidget(tsSearch);
        QVERIFY(!acAddToFavorites->isEnabled()); // no result yet
        edSearch->setText(QStringLiteral("Datagramme"));
        QTest::mouseClick(btnSearch, Qt::LeftButton);
        QVERIFY(waitForSearch(form));
        QCOMPARE(form.SearchResultTree().RootCount(), 1);
        vstSearchResults->setCurrentIndex(vstSearchResults->model()->index(0, 0));
        QVERIFY(acAddToFavorites->isEnabled());
        f.trigger(acAddToFavorites);
        QCOMPARE(storedFavorites("Alpha"), std::vector<int32_t>({9, 7, 12, 15, 3}));
        QCOMPARE(alphaMenu().last(), QStringLiteral("UDP|3|Alpha"));
        // Other databases' favourites are untouched.
        QCOMPARE(storedFavorites("Beta"), std::vector<int32_t>({15}));
        QVERIFY(f.prompt->calls.empty());
    }

    void damagedFavouritesFile()
    {
        // A count larger than the ids stored: the ids that are there are
        // listed, nothing is reported, and the file is left as it was until
        // the next write repairs it.
        Fixture f;
        f.install("Alpha", favoritesManifest("Alpha"));
        std::string bytes("\x05\x00\x00\x00"
                          "Alpha"
                          "\x05\x00\x00\x00"
                          "\x07\x00\x00\x00",
                          17);
        qdtest::writeFile(qd::FavoritesFile("Alpha"), bytes);
        TMainForm& form = f.start();
        QVERIFY(form.isVisible());
        QVERIFY(f.prompt->calls.empty());
        QCOMPARE(favoriteEntries(form).size(), 1);
        QCOMPARE(describe(favoriteEntries(form).first()->menu()->actions()), QStringList{"Router|7|Alpha"});
        QCOMPARE(qdtest::readFile(qd::FavoritesFile("Alpha")), bytes);
    }
};

QUILLDEX_TEST_MAIN(FavoritesMenuTest)
#include "FavoritesMenuTest.moc"
