/*
 * Runs searches over a small article database and checks which articles are found, in which order
 * and with how many hits. For each test the fixture writes the manifest to a file and fills the
 * article tree from it. The driver walks that tree, reads article bodies through a reader on the
 * same file and puts its matches into the result tree. The results are the tree's own article
 * objects, so a hit count set by a search is visible from both sides. The result tree carries over
 * from one run to the next within a test, which appending and narrowing build on.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Exceptions.h"
#include "core/db/read/HeaderPart.h"
#include "core/search/SearchDriver.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::TempDir;

namespace {

// Depth-first order of the articles: 10, 11, 12, 13, 14, 20, 21, 22, 30.
const char* const kManifest = R"({
  "info": {"DBName": "Hafen"},
  "categories": [
    {"category": {"number": 1, "name": "Norden", "description": "Hamburg Elbe", "items": [
      {"article": {"id": 10, "title": "Hamburg", "description": "Stadt an der Elbe", "loaded": true,
                   "body": "<p>Ham<b>burg</b> hat einen Hafen. Hamburg!</p>"}},
      {"category": {"number": 2, "name": "Hamburg", "items": [
        {"article": {"id": 11, "title": "Kiel", "description": "Hamburg liegt südlich", "loaded": true,
                     "body": "<p>Kein Treffer</p>"}},
        {"article": {"id": 12, "title": "Hamburg-Altona", "description": "", "loaded": false, "body_length": 40}},
        {"article": {"id": 13, "title": "Bremen", "description": "", "loaded": true,
                     "body": "Hamburg &amp Hafen"}}
      ]}},
      {"article": {"id": 14, "title": "Berlin", "loaded": true,
                   "body": "Hamburg <i>Hamburg</i> Hamburg Hamburg Hamburg Hafen Hafen"}}
    ]}},
    {"category": {"number": 3, "name": "Elbe", "items": [
      {"article": {"id": 20, "title": "Elbe", "description": "Elbe Elbe", "loaded": true, "body": "Elbe, Elbe"}},
      {"article": {"id": 21, "title": "Dresden", "loaded": true, "body": "Elbe Elbe"}},
      {"article": {"id": 22, "title": "Magdeburg", "description": "Elbe", "loaded": true, "body": "Elbe Elbe Elbe Elbe"}},
      {"article": {"id": 30, "title": "Cuxhaven", "description": "Hamburg", "loaded": true,
                   "body": "<p>Ein langer Text am Ende der Datei, der abgeschnitten werden kann.</p>"}}
    ]}}
  ]
})";

class SearchDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file_ = dir_.file("Articles.db");
        qdtest::writeFile(file_, qdtest::buildFromJson(kManifest));
        fillTrees();
    }

    // Both trees have to be attached before FillTrees is called. They stay filled after the header
    // object is gone, so later damage to the file affects only what is read from it afterwards.
    void fillTrees()
    {
        TQDHeaderPart header(file_, true);
        header.SetArticleTree(&articles_);
        header.SetKeyWordTree(&keyWords_);
        header.FillTrees();
    }

    // Searches title, description and body. With slNone the text is looked for as one phrase, with
    // slAnd and slOr by its separate words.
    static TSearchOptions query(const std::string& text, TSearchLogic logic = slNone, bool orderByHits = false)
    {
        TSearchOptions o;
        o.Range = {srCaption, srDescription, srArticle};
        o.Logic = logic;
        o.OrderByHits = orderByHits;
        o.SearchText = qd::ansi(text);
        return o;
    }

    // Opens the file anew for each search, so a test may change it between two runs. If Run
    // throws, results_ keeps what was entered up to then.
    TSearchRunResult run(const TSearchOptions& options, TResultMode mode = TResultMode::Replace)
    {
        TQDArticlePart reader("Hafen", file_);
        TQDSearchDriver driver(options, &reader);
        return driver.Run(articles_, results_, mode);
    }

    std::vector<int32_t> resultIds() const
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < results_.RootCount(); ++i) ids.push_back(results_.Root(i)->Data()->ID);
        return ids;
    }

    std::vector<std::pair<int32_t, int32_t>> resultHits() const
    {
        std::vector<std::pair<int32_t, int32_t>> hits;
        for (int i = 0; i < results_.RootCount(); ++i)
            hits.emplace_back(results_.Root(i)->Data()->ID, results_.Root(i)->Data()->Hits);
        return hits;
    }

    // Returns the object held by the tree and not a copy, so tests can compare addresses. The kind
    // is checked because categories are nodes of the same tree. An unknown id gives null.
    TNodeObj* article(int32_t id) const
    {
        for (TVirtualNode* n = articles_.GetFirst(); n; n = articles_.GetNext(n))
            if (n->Data()->Kind == nkArticle && n->Data()->ID == id) return n->Data();
        return nullptr;
    }

    TempDir dir_;
    std::string file_;
    // Members are destroyed in reverse order, so the results go before the articles they borrow.
    // Keep results_ last.
    TVirtualTree articles_, keyWords_, results_;
};

using Ids = std::vector<int32_t>;
using Hits = std::vector<std::pair<int32_t, int32_t>>;

} // namespace

TEST_F(SearchDriverTest, VisitsArticlesDepthFirstAndSearchesStrippedBodies)
{
    struct Case {
        TSearchOptions options;
        Ids expected;
    };
    TSearchOptions ignoreCase = query("hamburg hat");
    ignoreCase.IgnoreCase = true;
    TSearchOptions titleOnly = query("Hamburg");
    titleOnly.Range = {srCaption};
    // With slAnd the words may lie in different fields: 10 has Hamburg in its title and Elbe in
    // its description. Article 11 has only Hamburg and is left out.
    const Case cases[] = {
        // Categories named Hamburg are no results; 12 is not present and matches by its title.
        {query("Hamburg"), {10, 11, 12, 13, 14, 30}},
        {query("Hamburg hat"), {10}},              // only after the tags are gone
        {ignoreCase, {10}},
        {query("&Hafen"), {13}},                   // "&amp Hafen": the character after the entity is dropped
        {query("& Hafen"), {}},
        {query("&amp"), {}},
        {titleOnly, {10, 12}},
        {query("Hamburg Elbe", slAnd), {10}},
        {query("Kiel Cuxhaven", slOr), {11, 30}},
    };
    for (const Case& c : cases) {
        // Runs in Replace mode, so no case sees the results of the one before.
        run(c.options);
        EXPECT_EQ(resultIds(), c.expected) << c.options.SearchText;
    }
}

TEST_F(SearchDriverTest, ResultsBorrowTheArticleObjectsAndCarryHits)
{
    const TSearchRunResult r = run(query("Elbe", slNone, true));
    // 20: 1+2+2, 22: 0+1+4, 21: 0+0+2, 10: 0+1+0; equal counts keep the tree order.
    EXPECT_EQ(resultHits(), (Hits{{20, 5}, {22, 5}, {21, 2}, {10, 1}}));
    EXPECT_EQ(r.Count, 4u);
    EXPECT_EQ(r.Examined, 9u);
    // Compares addresses: the result has to be the same object as in the article tree.
    EXPECT_EQ(results_.Root(0)->Data(), article(20));
    EXPECT_EQ(article(21)->Hits, 2);

    run(query("Elbe")); // without sorting the tree order stays
    EXPECT_EQ(resultIds(), (Ids{10, 20, 21, 22}));
}

TEST_F(SearchDriverTest, AppendListsMatchesAgainAndNarrowKeepsTheMatchingOnes)
{
    run(query("Hamburg"));
    // Appending does not look for duplicates, so the same six articles are listed twice.
    run(query("Hamburg"), TResultMode::Append);
    EXPECT_EQ(resultIds(), (Ids{10, 11, 12, 13, 14, 30, 10, 11, 12, 13, 14, 30}));

    run(query("Hamburg"));
    // Narrowing searches only the six articles already listed, hence Examined is 6 and not 9.
    // Those without a match are taken out of the tree.
    const TSearchRunResult r = run(query("Hafen", slNone, true), TResultMode::Narrow);
    // 14 has more hits and moves up; equal counts keep their order.
    EXPECT_EQ(resultHits(), (Hits{{14, 2}, {10, 1}, {13, 1}}));
    EXPECT_EQ(r.Count, 3u);
    EXPECT_EQ(r.Examined, 6u);
    EXPECT_EQ(results_.TotalCount(), 3u);
}

TEST_F(SearchDriverTest, BodiesAreNotReadWithoutTheArticleRange)
{
    TSearchOptions o = query("Hamburg");
    o.Range = {srCaption, srDescription};
    TQDSearchDriver driver(o, nullptr); // no reader needed
    driver.Run(articles_, results_, TResultMode::Replace);
    // 13 and 14 contain the word only in their bodies and drop out. 10 and 12 match by title, 11
    // and 30 by description.
    EXPECT_EQ(resultIds(), (Ids{10, 11, 12, 30}));
}

TEST_F(SearchDriverTest, ProgressCanCancelTheRun)
{
    TQDArticlePart reader("Hafen", file_);
    TQDSearchDriver driver(query("Hamburg"), &reader);
    std::vector<size_t> calls;
    // The callback is due after every 2 articles and ends the run by returning false, here at 4.
    // The fourth article, 13, has been judged by then and stays in the results.
    driver.SetProgress([&](size_t examined) { calls.push_back(examined); return examined < 4; }, 2);
    const TSearchRunResult r = driver.Run(articles_, results_, TResultMode::Replace);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.Examined, 4u);
    EXPECT_EQ(calls, (std::vector<size_t>{2, 4}));
    EXPECT_EQ(resultIds(), (Ids{10, 11, 12, 13}));
}

TEST_F(SearchDriverTest, AReadFailureKeepsTheResultsFoundSoFar)
{
    // Cut the file inside the data block of 30, the last article.
    TArticleHeader last;
    int64_t dataStart = 0;
    {
        TQDStream s(file_, true, omReadShared);
        dataStart = s.ReadHead().DataStart;
        // Looks for the loaded article whose data starts furthest back, instead of relying on the
        // order of the index. Article 12 is not loaded and is passed over.
        for (const TIndexListEntry& e : s.IndexList->entries()) {
            const std::optional<TArticleHeader> h = s.ReadArticleByID(e.ID, false);
            ASSERT_TRUE(h);
            if (h->Loaded && h->DataOffset >= last.DataOffset) last = *h;
        }
    }
    // Without this the cut could hit another article and the expectations below would mean
    // nothing.
    ASSERT_EQ(last.ID, 30);
    // DataOffset counts from DataStart, so the file now ends 11 bytes into the block of 30. The
    // stream used above is already closed.
    std::filesystem::resize_file(file_, static_cast<uintmax_t>(dataStart + last.DataOffset + 11));

    EXPECT_THROW(run(query("Hamburg")), EQDArticleException);
    // 30 would match by its description, but reading its body fails first, so it is not entered.
    EXPECT_EQ(resultIds(), (Ids{10, 11, 12, 13, 14}));

    // Narrowing: what was decided before the failure is done, the rest stays.
    results_.Clear();
    // The order matters: 11 is examined and dropped for lack of Elbe, 30 fails, and 21 is never
    // reached. The last two therefore stay listed.
    for (int32_t id : {11, 30, 21}) results_.AddBorrowedChild(nullptr, article(id));
    EXPECT_THROW(run(query("Elbe"), TResultMode::Narrow), EQDArticleException);
    EXPECT_EQ(resultIds(), (Ids{30, 21}));
    EXPECT_EQ(results_.TotalCount(), 2u);
}
