// Inputs made to cost far more than their size: each must stay within a
// small multiple of its bytes in memory and time, and end in the usual
// result or error.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "core/Exceptions.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/search/Search.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::TempDir;

namespace {

constexpr std::string_view kOpen = "<span class=\"highlight\">";
constexpr std::string_view kClose = "</span>";

std::string marked(std::string_view text) { return std::string(kOpen) + std::string(text) + std::string(kClose); }

std::string highlight(const std::string& query, TSearchLogic logic, const std::string& html)
{
    TSearchOptions options;
    options.Range = {srCaption, srDescription, srArticle};
    options.Logic = logic;
    options.SearchText = query;
    TQDSearch search;
    search.SetOptions(options);
    return search.Highlight(html);
}

// One category holding the given articles.
DatabaseSource sourceWith(std::vector<SourceArticle> articles)
{
    DatabaseSource source;
    source.Info.DBName = "Demo";
    auto category = std::make_unique<SourceCategory>();
    category->Name = "Alles";
    for (SourceArticle& a : articles) category->Items.emplace_back(std::move(a));
    source.Categories.emplace_back(std::move(category));
    return source;
}

SourceArticle article(int32_t id, std::string title, std::string body)
{
    SourceArticle a;
    a.ID = id;
    a.Title = std::move(title);
    a.Description = "Eine Beschreibung, die zu lang ist, um in den String selbst zu passen";
    a.Loaded = true;
    a.Body = std::move(body);
    return a;
}

size_t heapInUse() { return mallinfo2().uordblks; }

// With the blocks the allocator maps on their own (large ones).
size_t heapAndMappedInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

TEST(HostileInput, HighlightingNeverMarksItsOwnMarkup)
{
    // Each term "<" used to wrap the "<" of every span inserted before it:
    // the page tripled per term. Terms are found in the page as given.
    const std::string html = "<p>a &lt; b</p>";
    EXPECT_EQ(highlight("< <", slOr, html), marked("<") + "p>a &lt; b" + marked("<") + "/p>");
    const std::string ten = highlight("< < < < < < < < < <", slOr, html);
    EXPECT_EQ(ten, highlight("<", slOr, html));

    // Terms that meet the text an earlier term marked leave it as it is;
    // terms of their own are marked once each.
    struct Case {
        const char* query;
        const char* html;
        const char* expected;
    };
    const Case cases[] = {
        {"Ham Hamburg", "Hamburg", "#Ham#burg"},
        {"Hamburg Ham", "Hamburg Ham", "#Hamburg# #Ham#"},
        {"span class", "<b>span</b> class", "<b>#span#</b> #class#"},
        {"a a", "a b a", "#a# b #a#"},
    };
    for (const Case& c : cases) {
        std::string expected;
        bool open = true;
        for (const char* p = c.expected; *p; ++p) {
            if (*p != '#') {
                expected += *p;
                continue;
            }
            expected += open ? kOpen : kClose;
            open = !open;
        }
        EXPECT_EQ(highlight(c.query, slOr, c.html), expected) << c.query;
    }

    // Linear in the page: more terms over a page of markup add one span per
    // "<" of the page, not a growth per term.
    std::string page;
    for (int i = 0; i < 500; ++i) page += "<p><a href=\"qd://7\">Router</a></p>";
    const std::string result = highlight("< < < < < <", slOr, page);
    EXPECT_EQ(result.size(), page.size() + 2000 * (kOpen.size() + kClose.size()));
}

TEST(HostileInput, ReferencesCostFourBytesEachNotACopyOfTheirTexts)
{
    // One article listing itself 200,000 times (and two other ids).
    TempDir dir;
    SourceArticle self = article(7, "Ein Titel, der nicht in den String selbst passt", "<p>x</p>");
    self.Refs.assign(200000, 7);
    self.Refs.push_back(9);
    self.Refs.push_back(42);
    std::vector<SourceArticle> articles;
    articles.push_back(std::move(self));
    articles.push_back(article(9, "TCP", "<p>y</p>"));
    writeDatabaseFile(sourceWith(std::move(articles)), dir.file("refs.db"));

    TQDArticlePart reader("Demo", dir.file("refs.db"));
    const size_t before = heapInUse();
    reader.Load(7);
    const size_t growth = heapInUse() - before;
    ASSERT_EQ(reader.Verweise.Count(), 200002);
    const TVerweisEntry first = reader.Verweise.Items(0);
    EXPECT_EQ(first.ID, 7);
    EXPECT_EQ(first.Title, "Ein Titel, der nicht in den String selbst passt");
    EXPECT_EQ(first.Description, reader.Header.Description);
    EXPECT_EQ(reader.Verweise.Items(200000).Title, "TCP");
    EXPECT_EQ(reader.Verweise.Items(200001).ID, 42);
    EXPECT_EQ(reader.Verweise.Items(200001).Title, "");
    int listed = 0;
    for (const TVerweisEntry& reference : reader.Verweise) listed += reference.ID == 7;
    EXPECT_EQ(listed, 200000);

    // The 800,000 bytes of ids, and not a title and description per row
    // (those took 70 times the bytes of the file).
    void* volatile probe = std::malloc(1 << 20); // volatile: the pair must not be optimised away
    const bool measurable = heapInUse() >= before + (1 << 20);
    std::free(probe);
    if (!measurable) GTEST_SKIP() << "the allocator does not report its heap here";
    EXPECT_LT(growth, size_t{4} * 800000);
}

TEST(HostileInput, FillingTheTreesStopsAtTheEndOfTheTreeRegion)
{
    // An article record claims a million keywords; behind the tree lies the
    // data region, 100 KB of body text that must not be read as keywords.
    TempDir dir;
    SourceArticle a = article(7, "Router", std::string(100000, 'k'));
    a.KeyWords = {"Netz"};
    std::vector<SourceArticle> articles;
    articles.push_back(std::move(a));
    std::string bytes = buildDatabase(sourceWith(std::move(articles)));
    size_t record;
    {
        qdtest::writeFile(dir.file("plain.db"), bytes);
        TQDStream stream(dir.file("plain.db"), true, omReadShared);
        record = static_cast<size_t>(stream.IndexList->Items(0).Position);
    }
    const int32_t claimed = 1000000;
    std::memcpy(bytes.data() + record + 190, &claimed, 4); // KeyWordCount, little-endian
    qdtest::writeFile(dir.file("keywords.db"), bytes);

    TQDHeaderPart reader(dir.file("keywords.db"), true);
    TVirtualTree articlesTree, keyWords;
    reader.SetArticleTree(&articlesTree);
    reader.SetKeyWordTree(&keyWords);
    EXPECT_THROW(reader.FillTrees(), EReadError);
    EXPECT_EQ(keyWords.TotalCount(), 0u);
    EXPECT_EQ(articlesTree.TotalCount(), 1u); // the category, as far as the tree went
}

TEST(HostileInput, ATreeStartBeforeTheFileReservesNothing)
{
    // The head's tree start points two gigabytes before the file, and the
    // statistics claim two billion categories: the counts of the file may
    // reserve for the tree's bytes, and there are none.
    TempDir dir;
    std::vector<SourceArticle> articles;
    articles.push_back(article(7, "Router", "<p>x</p>"));
    std::string bytes = buildDatabase(sourceWith(std::move(articles)));
    const int32_t treeStart = INT32_MIN + 613;
    std::memcpy(bytes.data() + 41, &treeStart, 4); // TreeStart in the head, little-endian
    const int32_t categories = INT32_MAX;
    std::memcpy(bytes.data() + kStatistikPosition, &categories, 4); // KategorieCount
    qdtest::writeFile(dir.file("tree.db"), bytes);

    TQDHeaderPart reader(dir.file("tree.db"), true);
    TVirtualTree articlesTree, keyWords;
    reader.SetArticleTree(&articlesTree);
    reader.SetKeyWordTree(&keyWords);
    const size_t before = heapAndMappedInUse();
    EXPECT_THROW(reader.FillTrees(), EReadError);
    const size_t growth = heapAndMappedInUse() - before;
    EXPECT_EQ(articlesTree.TotalCount(), 0u);
    EXPECT_EQ(keyWords.TotalCount(), 0u);

    const size_t now = heapAndMappedInUse();
    void* volatile probe = std::malloc(1 << 20); // volatile: the pair must not be optimised away
    const bool measurable = heapAndMappedInUse() >= now + (1 << 20);
    std::free(probe);
    if (!measurable) GTEST_SKIP() << "the allocator does not report its heap here";
    EXPECT_LT(growth, size_t{1} << 20); // before, some gigabytes of node pointers
}
