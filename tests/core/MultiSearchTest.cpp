// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <optional>

#include <algorithm>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/db/install/Paths.h"
#include "core/db/read/HeaderPart.h"
#include "core/search/MultiSearch.h"
#include "support/SearchQuery.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::searchQuery;
using qdtest::TempDir;

namespace {

using Hits = std::vector<std::pair<int32_t, int32_t>>;

// Categories with a sub-category each, ids falling so that tree order and
// id order differ; the hit counts vary with the article and the database.
DatabaseSource librarySource(const std::string& name, int articles, int salt, size_t filler = 0)
{
    DatabaseSource s;
    s.Info.DBName = name;
    auto category = std::make_unique<SourceCategory>();
    for (int i = 0; i < articles; ++i) {
        if (i % 40 == 0) {
            if (!category->Items.empty()) s.Categories.emplace_back(std::move(category));
            category = std::make_unique<SourceCategory>();
            category->Name = "Hafen " + std::to_string(i); // categories are never results
            category->Items.emplace_back(std::make_unique<SourceCategory>());
        }
        SourceArticle a;
        a.ID = 100000 - i;
        const int k = i + salt;
        a.Title = "Artikel " + std::to_string(i) + (k % 3 == 0 ? " Hafen" : "");
        a.Description = k % 5 == 0 ? "Elbe und Hafen" : "Beschreibung";
        a.Loaded = k % 11 != 0;
        if (a.Loaded) {
            a.Body = "<p>";
            for (int h = 0; h < k % 4; ++h) a.Body += "<b>Ha</b>fen Hafen ";
            if (k % 2) a.Body += "Elbe ";
            a.Body += std::string(filler, 'x') + "</p>";
        } else {
            a.BodyLength = 30;
        }
        // Every second article goes into the sub-category, so depth-first
        // order interleaves the two levels.
        auto& items =
            i % 2 ? std::get<std::unique_ptr<SourceCategory>>(category->Items.front())->Items : category->Items;
        items.emplace_back(std::move(a));
    }
    s.Categories.emplace_back(std::move(category));
    return s;
}

void install(const std::string& programDir, const std::string& name, const DatabaseSource& source)
{
    qdtest::writeFile(programDir + name + "/Articles.db", buildDatabase(source));
}

// Cuts the file inside the data block of the article stored last, so that
// the run fails on it after having matched the articles before it.
void cutLastArticle(const std::string& fileName)
{
    TFileHead head;
    TArticleHeader last;
    {
        TQDStream s(fileName, true, omReadShared);
        head = s.ReadHead();
        // Looks for the loaded article with the greatest data offset, as the last index entry need
        // not be the one stored last. Articles that are not loaded are passed over.
        for (const TIndexListEntry& e : s.IndexList->entries()) {
            const std::optional<TArticleHeader> h = s.ReadArticleByID(e.ID, false);
            if (h && h->Loaded && h->DataOffset >= last.DataOffset) last = *h;
        }
    }
    // Offsets count from DataStart. Five bytes of the article's block remain: with a DataStart of
    // 1000 and an offset of 200 the file would end at 1205. The block above has closed the stream
    // before the file is resized.
    std::filesystem::resize_file(fileName, static_cast<uintmax_t>(head.DataStart + last.DataOffset + 5));
}

// Both members can be filled at once, because hits found before an exception are kept beside its
// message.
struct Single {
    Hits hits;
    std::string error;
};

// The search the search tab runs over the open database.
Single singleSearch(const std::string& name, const TSearchOptions& options)
{
    Single single;
    // The trees stand outside the try block because the results are read after it, when the header
    // and the reader are gone, and also after a failure.
    TVirtualTree articles, keyWords, results;
    try {
        TQDHeaderPart header(ArticlesFile(name), true);
        header.CheckDatabase(name);
        header.SetArticleTree(&articles);
        header.SetKeyWordTree(&keyWords);
        header.FillTrees();
        TQDArticlePart reader(name);
        TQDSearchDriver(options, &reader).Run(articles, results, TResultMode::Replace);
    } catch (const std::exception& e) {
        single.error = e.what();
    }
    for (int i = 0; i < results.RootCount(); ++i)
        single.hits.emplace_back(results.Root(i)->Data()->ID, results.Root(i)->Data()->Hits);
    return single;
}

// Keeps the listed order, so comparing two Hits checks the ranking as well as the IDs and counts.
Hits hitsOf(const TDatabaseResults& group)
{
    Hits hits;
    for (int i = 0; i < group.Results.RootCount(); ++i)
        hits.emplace_back(group.Results.Root(i)->Data()->ID, group.Results.Root(i)->Data()->Hits);
    return hits;
}

std::vector<std::string> namesOf(const TDatabaseResultsList& groups)
{
    std::vector<std::string> names;
    for (const auto& g : groups) names.push_back(g->DBName);
    return names;
}

class MultiSearchTest : public ::testing::Test {
protected:
    // Runs before each test, so a test may damage or replace databases without touching the next
    // one. Sizes and salts differ, which makes results that land in the wrong group show up.
    void SetUp() override
    {
        SetProgramDir(dir_.path());
        install(dir_.path(), "Nord", librarySource("Nord", 300, 0));
        install(dir_.path(), "Mitte", librarySource("Mitte", 200, 1));
        install(dir_.path(), ansi("Süd"), librarySource(ansi("Süd"), 250, 2));
    }

    // The databases in the order of discovery, as the database menu lists them.
    static std::vector<std::string> discovered()
    {
        // Works only while the headers can be read, as GetInstalledDatabases throws on a damaged
        // one. The test with unreadable files therefore takes its expected names from
        // GetDatabaseDirectories.
        std::vector<std::string> names;
        GetInstalledDatabases(names, {});
        return names;
    }

    // Makes a new search object for each call, so nothing but the groups carries results from run
    // to run. Append and Narrow need the same list passed in again.
    TMultiSearchRunResult run(TDatabaseResultsList& groups, const TSearchOptions& options,
                              TResultMode mode = TResultMode::Replace, unsigned threads = 3)
    {
        TQDMultiSearch search(options);
        search.SetThreads(threads);
        return search.Run(groups, mode);
    }

    TempDir dir_;
};

} // namespace

TEST_F(MultiSearchTest, EveryGroupEqualsTheSingleSearchOfItsDatabase)
{
    TSearchOptions titleOnly = searchQuery("hafen", slOr, true);
    titleOnly.Range = {srCaption};
    TSearchOptions wholeWords = searchQuery("hafen elbe", slAnd);
    wholeWords.WholeWord = true;
    const TSearchOptions cases[] = {
        searchQuery("hafen"),
        searchQuery("Hafen", slNone, true), // ordered by hits, equal counts in tree order
        searchQuery("Elbe hafen", slOr, true),
        wholeWords,
        titleOnly,
        searchQuery("kommt nicht vor"),
    };
    for (unsigned threads : {1u, 3u}) {
        for (const TSearchOptions& options : cases) {
            TDatabaseResultsList groups = DiscoverDatabases();
            const TMultiSearchRunResult r = run(groups, options, TResultMode::Replace, threads);
            ASSERT_EQ(namesOf(groups), discovered());
            size_t total = 0;
            for (const auto& group : groups) {
                const Single single = singleSearch(group->DBName, options);
                EXPECT_EQ(hitsOf(*group), single.hits) << group->DBName << " " << options.SearchText;
                EXPECT_TRUE(group->Searched);
                EXPECT_EQ(group->Error, "");
                // A group without results gives its tree back.
                EXPECT_EQ(group->TreeRead, !single.hits.empty());
                total += single.hits.size();
            }
            EXPECT_EQ(r.Count, total);
            EXPECT_FALSE(r.Cancelled);
            EXPECT_EQ(r.Failed, 0u);
        }
    }
}

TEST_F(MultiSearchTest, ADamagedDatabaseIsReportedAndTheOthersAreComplete)
{
    cutLastArticle(ArticlesFile("Mitte"));
    const TSearchOptions options = searchQuery("hafen", slNone, true);
    const Single damaged = singleSearch("Mitte", options);
    ASSERT_NE(damaged.error, "");

    TDatabaseResultsList groups = DiscoverDatabases();
    const TMultiSearchRunResult r = run(groups, options);
    ASSERT_EQ(namesOf(groups), discovered());
    EXPECT_EQ(r.Failed, 1u);
    for (const auto& group : groups) {
        const Single single = singleSearch(group->DBName, options);
        // The damaged one keeps what it found before the failure, as a
        // single search does, and names why it stopped.
        EXPECT_EQ(hitsOf(*group), single.hits) << group->DBName;
        EXPECT_EQ(group->Error, single.error) << group->DBName;
        EXPECT_EQ(group->Searched, single.error.empty()) << group->DBName;
    }
}

TEST_F(MultiSearchTest, UnreadableDatabasesAreReportedByNameAndSkipped)
{
    struct Case {
        std::string name;
        std::string bytes;
        std::string error; // empty: the directory is not that database and leaves the list silently
    };
    DatabaseSource old = librarySource("Alt", 10, 0);
    old.FormatVersion = 100;
    const Case cases[] = {
        {"Kaputt", std::string(10, '\x01'),
         ansi("Die Datenbank 'Kaputt' ist beschädigt (die Datei ist unvollständig). Bitte installieren Sie sie neu.")},
        {"Alt", buildDatabase(old),
         "Die Datenbank 'Alt' (Version: 100) ist inkompatibel zum Anzeige-Programm "
         "(Version: 101)."},
        {"Leer", "",
         ansi("Die Datenbank 'Leer' ist beschädigt (die Datei ist unvollständig). Bitte installieren Sie sie neu.")},
        {"Anders", buildDatabase(librarySource("anders", 10, 0)), ""},
    };
    for (const Case& c : cases) qdtest::writeFile(dir_.path() + c.name + "/Articles.db", c.bytes);

    TDatabaseResultsList groups = DiscoverDatabases();
    const TMultiSearchRunResult r = run(groups, searchQuery("hafen"));
    EXPECT_EQ(r.Failed, 3u);
    std::vector<std::string> expectedNames;
    for (const std::string& name : GetDatabaseDirectories())
        if (name != "Anders") expectedNames.push_back(name);
    EXPECT_EQ(namesOf(groups), expectedNames);
    for (const auto& group : groups) {
        const auto c =
            std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) { return k.name == group->DBName; });
        if (c == std::end(cases)) {
            EXPECT_EQ(hitsOf(*group), singleSearch(group->DBName, searchQuery("hafen")).hits);
            EXPECT_EQ(group->Error, "");
        } else {
            EXPECT_EQ(group->Error, c->error) << c->name;
            EXPECT_EQ(group->Results.RootCount(), 0) << c->name;
        }
    }
}

TEST_F(MultiSearchTest, AppendAndNarrowWorkWithinEachGroup)
{
    TDatabaseResultsList groups = DiscoverDatabases();
    run(groups, searchQuery("hafen"));
    std::vector<Hits> first;
    for (const auto& g : groups) first.push_back(hitsOf(*g));

    // Narrowing re-matches each group's results; a new database is not
    // searched by it.
    install(dir_.path(), "Neu", librarySource("Neu", 50, 0));
    run(groups, searchQuery("elbe", slNone, true), TResultMode::Narrow);
    ASSERT_EQ(groups.size(), 3u);
    for (size_t i = 0; i < groups.size(); ++i) {
        TVirtualTree articles, keyWords, narrowed;
        TQDHeaderPart header(ArticlesFile(groups[i]->DBName), true);
        header.SetArticleTree(&articles);
        header.SetKeyWordTree(&keyWords);
        header.FillTrees();
        for (const auto& [id, hits] : first[i])
            for (TVirtualNode* n = articles.GetFirst(); n; n = articles.GetNext(n))
                if (n->Data()->Kind == nkArticle && n->Data()->ID == id) narrowed.AddBorrowedChild(nullptr, n->Data());
        TQDArticlePart reader(groups[i]->DBName);
        TQDSearchDriver(searchQuery("elbe", slNone, true), &reader).Run(articles, narrowed, TResultMode::Narrow);
        Hits expected;
        for (int k = 0; k < narrowed.RootCount(); ++k)
            expected.emplace_back(narrowed.Root(k)->Data()->ID, narrowed.Root(k)->Data()->Hits);
        EXPECT_EQ(hitsOf(*groups[i]), expected) << groups[i]->DBName;
        EXPECT_LT(expected.size(), first[i].size());
    }

    // Appending keeps the earlier results of a group and takes in the new database.
    std::vector<std::pair<std::string, Hits>> before;
    for (const auto& g : groups) before.emplace_back(g->DBName, hitsOf(*g));
    RediscoverDatabases(groups);
    ASSERT_EQ(namesOf(groups), discovered());
    run(groups, searchQuery("Artikel 7"), TResultMode::Append);
    for (const auto& group : groups) {
        Hits expected;
        for (const auto& [name, hits] : before)
            if (name == group->DBName) expected = hits;
        for (const auto& hit : singleSearch(group->DBName, searchQuery("Artikel 7")).hits)
            expected.emplace_back(hit.first, 0);
        Hits got = hitsOf(*group);
        // The hit count lives in the article object, shared by both listings.
        for (auto& hit : got) hit.second = 0;
        for (auto& hit : expected) hit.second = 0;
        EXPECT_EQ(got, expected) << group->DBName;
    }
}

TEST_F(MultiSearchTest, CancelStopsMidwayAndKeepsWhatWasFound)
{
    // Large enough that one thread needs many ticks for each database.
    for (const char* name : {"Nord", "Mitte", "Ost"}) install(dir_.path(), name, librarySource(name, 4000, 0, 400));
    const TSearchOptions options = searchQuery("hafen");
    TDatabaseResultsList groups = DiscoverDatabases();
    TQDMultiSearch search(options);
    search.SetThreads(1);
    std::vector<TMultiSearchProgress> ticks;
    // Cancels as soon as the first database has matched some articles.
    search.SetProgress(
        [&](const TMultiSearchProgress& p) {
            ticks.push_back(p);
            return p.Done == 0;
        },
        std::chrono::milliseconds(1));
    const TMultiSearchRunResult r = search.Run(groups, TResultMode::Replace);

    EXPECT_TRUE(r.Cancelled);
    uint64_t total = 0;
    for (const std::string& name : GetDatabaseDirectories()) total += std::filesystem::file_size(ArticlesFile(name));
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.back().Total, total);
    EXPECT_GT(ticks.back().Done, 0u);
    EXPECT_LT(ticks.back().Done, total);
    size_t stoppedMidway = 0, found = 0;
    for (const auto& group : groups) {
        const Hits full = singleSearch(group->DBName, options).hits;
        const Hits got = hitsOf(*group);
        EXPECT_EQ(group->Error, "");
        found += got.size();
        if (group->Searched) { // finished before the cancel came
            EXPECT_EQ(got, full) << group->DBName;
            continue;
        }
        // What was found is the beginning of the full result list.
        ASSERT_LE(got.size(), full.size()) << group->DBName;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), full.begin())) << group->DBName;
        if (group->Examined > 0) ++stoppedMidway;
        else EXPECT_TRUE(got.empty());
    }
    // One thread: the database it was matching when the cancel came stops
    // after that article; the ones after it never begin. (On a busy machine
    // the tick may come just as one database ends, so none stops midway.)
    EXPECT_LE(stoppedMidway, 1u);
    EXPECT_EQ(r.Count, found);
}

TEST_F(MultiSearchTest, ACancelWhileATreeIsReadLeavesNoHalfTree)
{
    // Large trees without bodies: reading them is most of the run, so the
    // first tick (1 ms in) falls into reading the first one.
    for (const char* name : {"Nord", "Mitte", "Ost"}) install(dir_.path(), name, librarySource(name, 20000, 0));
    const TSearchOptions options = searchQuery("hafen");
    TDatabaseResultsList groups = DiscoverDatabases();
    TQDMultiSearch search(options);
    search.SetThreads(1);
    search.SetProgress([](const TMultiSearchProgress&) { return false; }, std::chrono::milliseconds(1));
    EXPECT_TRUE(search.Run(groups, TResultMode::Replace).Cancelled);
    for (const auto& group : groups) {
        EXPECT_EQ(group->Error, "") << group->DBName;
        EXPECT_FALSE(group->TreeIncomplete) << group->DBName;
    }
    // The next run over the same groups reads whole trees and finds all.
    run(groups, options, TResultMode::Replace);
    for (const auto& group : groups) {
        EXPECT_EQ(hitsOf(*group), singleSearch(group->DBName, options).hits) << group->DBName;
        EXPECT_TRUE(group->Searched) << group->DBName;
    }
}

TEST_F(MultiSearchTest, ProgressEndsAtTheTotalSize)
{
    TDatabaseResultsList groups = DiscoverDatabases();
    uint64_t total = 0;
    for (const auto& g : groups) total += std::filesystem::file_size(g->FileName);
    TQDMultiSearch search(searchQuery("hafen"));
    std::vector<TMultiSearchProgress> ticks;
    search.SetProgress([&](const TMultiSearchProgress& p) {
        ticks.push_back(p);
        return true;
    });
    search.Run(groups, TResultMode::Replace);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.back().Done, total);
    EXPECT_EQ(ticks.back().Total, total);
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i].Done, ticks[i - 1].Done);
}
