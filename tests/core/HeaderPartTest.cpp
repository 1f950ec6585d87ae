/*
 * Turns JSON manifests into small database files, opens them with TQDHeaderPart and checks the
 * header fields, the two trees and the exceptions that end a reading. Opening reads the head, the
 * counts and the editorial; FillTrees then fills the article tree and the keyword tree, whose
 * pointers must be handed over before it is called. The helper fill runs that sequence and turns
 * an exception into a short word, while captions flattens a tree into one string that can be
 * compared at once. Damaged files are made by cutting or patching the bytes of a good one, partly
 * at offsets taken from its own header.
 */
#include <gtest/gtest.h>
#include <atomic>

#include "core/Exceptions.h"
#include "core/db/read/HeaderPart.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::TempDir;

namespace {

// Owned by the test and not by the header, so the nodes added before an exception can still be
// checked after fill has returned.
struct Trees {
    TVirtualTree articles;
    TVirtualTree keyWords;
};

// Fills both trees from a manifest; returns the exception type name or "".
std::string fill(const TempDir& dir, const std::string& json, Trees& trees)
{
    qdtest::writeFile(dir.file("t.db"), qdtest::buildFromJson(json));
    // The constructor stays outside the try block: a read error while opening escapes and fails
    // the test, and only one thrown by FillTrees becomes "read".
    TQDHeaderPart header(dir.file("t.db"), false);
    header.SetArticleTree(&trees.articles);
    header.SetKeyWordTree(&trees.keyWords);
    try {
        header.FillTrees();
    } catch (const EAbort&) {
        return "abort";
    } catch (const EReadError&) {
        return "read";
    }
    return "";
}

// Writes one dash per level and a semicolon after each caption, so a root K with a child A gives
// "K;-A;". An empty tree gives an empty string.
std::string captions(const TVirtualTree& tree)
{
    std::string out;
    tree.ForEach([&](TVirtualNode* n) {
        out += std::string(n->Level(), '-') + n->Data()->Caption + ";";
    });
    return out;
}

// The argument is pasted in as raw JSON, so it may hold several category objects separated by
// commas.
std::string manifestWith(const std::string& categories)
{
    return R"({"info": {"DBName": "Demo"}, "categories": [)" + categories + "]}";
}

// Title and keywords go in unescaped. The keywords argument is the inside of a JSON array and
// brings its own quotes; left empty, it gives an article without keywords.
std::string article(int id, const std::string& title, const std::string& keywords = "")
{
    return R"({"article": {"id": )" + std::to_string(id) + R"(, "title": ")" + title +
           R"(", "loaded": true, "keywords": [)" + keywords + "]}}";
}

} // namespace

TEST(HeaderPart, ReadsFrameBlocksAndEditorial)
{
    TempDir dir;
    qdtest::writeFile(dir.file("d.db"), qdtest::buildFromJson(qdtest::demoManifest()));
    TQDHeaderPart header(dir.file("d.db"), true);
    ASSERT_TRUE(header.Exists);
    EXPECT_EQ(header.Head.FormatVersion, 101);
    EXPECT_EQ(header.Head.Digest, "0123456789abcdefFEDCBA9876543210");
    EXPECT_EQ(header.Info.DBName, "Demo");
    EXPECT_EQ(header.Info.OnlineURL, "http://example.org/artikel/");
    EXPECT_EQ(header.Statistik.KategorieCount, 2);
    EXPECT_EQ(header.Statistik.ArticleCount, 5);
    EXPECT_EQ(header.Editorial, "<p>Willkommen</p>");
    // The lookup goes by article id, not by position: 9 is found among only five articles, and the
    // absent id 8 gives an empty optional rather than an exception.
    const std::optional<TArticleHeader> h = header.GetArticleHeader(9);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Title, "TCP");
    EXPECT_DOUBLE_EQ(h->Date, 38000.5);
    EXPECT_EQ(header.GetArticleHeader(8), std::nullopt);
}

TEST(HeaderPart, CheckDatabaseComparesVersionThenNameWithCase)
{
    TempDir dir;
    qdtest::writeFile(dir.file("d.db"), qdtest::buildFromJson(qdtest::demoManifest()));
    TQDHeaderPart header(dir.file("d.db"), false);
    // An empty name matches whatever the database is called, while a given name must match in case
    // as well.
    EXPECT_TRUE(header.CheckDatabase("Demo"));
    EXPECT_TRUE(header.CheckDatabase(""));
    EXPECT_FALSE(header.CheckDatabase("demo"));

    std::string json = qdtest::demoManifest();
    // Only the first brace is replaced, which puts the version key at the front of the outermost
    // object and leaves the rest of the manifest alone.
    json.replace(json.find('{'), 1, R"({"format_version": 100,)");
    qdtest::writeFile(dir.file("old.db"), qdtest::buildFromJson(json));
    TQDHeaderPart old(dir.file("old.db"), false);
    const std::string message = "Die Datenbank 'Demo' (Version: 100) ist inkompatibel zum Anzeige-Programm (Version: 101).";
    // With the current version these names gave true, true and false. Here all three must throw,
    // which shows that the version is compared before the name.
    for (const std::string name : {"Demo", "", "demo"}) {
        try {
            old.CheckDatabase(name);
            FAIL() << "version 100 must be refused for '" << name << "'";
        } catch (const EQDDatabaseException& e) {
            EXPECT_EQ(e.what(), message);
        }
    }

    // Opening a path without a file does not throw: Exists is false, and CheckDatabase then
    // returns false instead of raising the version error.
    TQDHeaderPart missing(dir.file("none.db"), false);
    EXPECT_FALSE(missing.Exists);
    EXPECT_FALSE(missing.CheckDatabase("Demo"));
    Trees trees;
    // This node is in the tree beforehand, so a FillTrees that cleared it first would leave a root
    // count of 0 instead of 1.
    trees.articles.AddChild(nullptr, TNodeObj("bleibt", "", 0));
    missing.SetArticleTree(&trees.articles);
    missing.SetKeyWordTree(&trees.keyWords);
    missing.FillTrees();
    EXPECT_EQ(trees.articles.RootCount(), 1) << "a missing file must not even clear the trees";
}

TEST(HeaderPart, FillTreesBuildsBothTreesWithPayloads)
{
    TempDir dir;
    Trees trees;
    ASSERT_EQ(fill(dir, qdtest::demoManifest(), trees), "");
    // Articles and sub-categories share one list of children: the article Router stands before the
    // sub-category Protokolle. In the keyword tree an article appears under each of its keywords,
    // so Router is listed under Hardware and under Netz.
    EXPECT_EQ(captions(trees.articles), "Netzwerk;-Router;-Protokolle;--TCP;--UDP;Grundlagen;-Bits;-Bytes;");
    // Keyword captions ascend by byte value: upper case before lower case.
    EXPECT_EQ(captions(trees.keyWords), "Hardware;-Bytes;-Router;Netz;-Router;-TCP;netz;-UDP;");

    const TNodeObj& netzwerk = *trees.articles.Root(0)->Data();
    EXPECT_EQ(netzwerk.Kind, nkMainCategory);
    EXPECT_EQ(netzwerk.Description, ansi("Alles über Netze"));
    EXPECT_EQ(trees.articles.Root(0)->Child(1)->Data()->Kind, nkSubCategory);
    // Root 0 is Netzwerk, its child 1 is Protokolle, and child 1 of that is UDP. UDP is not
    // loaded, yet it has a node with its id and description.
    const TNodeObj& udp = *trees.articles.Root(0)->Child(1)->Child(1)->Data();
    EXPECT_EQ(udp.Kind, nkArticle);
    EXPECT_EQ(udp.ID, 3);
    EXPECT_FALSE(udp.Loaded);
    EXPECT_EQ(udp.Description, "Datagramme");
    const TNodeObj& tcp = *trees.articles.Root(0)->Child(1)->Child(0)->Data();
    EXPECT_TRUE(tcp.Loaded);
    EXPECT_DOUBLE_EQ(tcp.Date, 38000.5);
    // Keyword roots use the same kind as main categories, so Kind alone does not tell which tree a
    // node belongs to.
    const TNodeObj& keyWord = *trees.keyWords.Root(0)->Data();
    EXPECT_EQ(keyWord.Kind, nkMainCategory);
    EXPECT_EQ(keyWord.Description, "");
}

TEST(HeaderPart, FillTreesEdgeCases)
{
    struct Case {
        const char* name;
        std::string categories;
        // The word returned by fill: empty, "abort" or "read".
        std::string error;
        // Both trees are given in the form captions writes and are compared after an error too,
        // because nodes added before the stop must remain.
        std::string articleTree;
        std::string keyWordTree;
    };
    // A category with no counted items still has one tag read for it. That is why Leer carries a
    // raw tag to use up, and why an empty category in last place ends in "read". An excessive
    // count stops the reading before the node is added: neither Zuviel nor U shows up in the
    // expected tree, though Vorher and K before them do.
    const Case cases[] = {
        {"same keyword twice groups, other case splits",
         R"({"category": {"name": "K", "items": [)" + article(1, "A", R"("Netz")") + "," + article(2, "B", R"("Netz")") +
             "," + article(3, "C", R"("netz")") + "]}}",
         "", "K;-A;-B;-C;", "Netz;-A;-B;netz;-C;"},
        {"article without keywords only in the article tree", R"({"category": {"name": "K", "items": [)" + article(1, "A") + "]}}",
         "", "K;-A;", ""},
        {"unknown top-level tag is consumed and counted",
         R"({"raw_tag": 5}, {"category": {"name": "K", "items": [)" + article(1, "A") + "]}}", "", "K;-A;", ""},
        {"unknown tag inside a category is skipped",
         R"({"category": {"name": "K", "items": [{"raw_tag": 7}, )" + article(1, "A") + "]}}", "", "K;-A;", ""},
        {"empty category still consumes one tag",
         R"({"category": {"name": "Leer", "items": [{"raw_tag": 9}]}}, {"category": {"name": "K", "items": [)" +
             article(1, "A") + "]}}",
         "", "Leer;K;-A;", ""},
        {"empty category at the end runs into the end of the file",
         R"({"category": {"name": "K", "articles_count": 0, "items": []}})", "read", "K;", ""},
        {"2001 articles stop silently, earlier nodes stay",
         R"({"category": {"name": "Vorher", "items": [)" + article(1, "A", R"("W")") + R"(]}}, {"category": {"name": "Zuviel", "articles_count": 2001, "items": []}})",
         "abort", "Vorher;-A;", "W;-A;"},
        {"2001 sub-categories stop silently",
         R"({"category": {"name": "K", "items": [{"category": {"name": "U", "subcategories_count": 2001, "items": []}}]}})",
         "abort", "K;", ""},
        {"counts beyond the tree end in the read error",
         R"({"category": {"name": "K", "articles_count": 2, "items": [)" + article(1, "A") + "]}}", "read", "K;-A;", ""},
    };
    for (const Case& c : cases) {
        // A fresh folder and fresh trees keep one case's nodes out of the next.
        TempDir dir;
        Trees trees;
        EXPECT_EQ(fill(dir, manifestWith(c.categories), trees), c.error) << c.name;
        EXPECT_EQ(captions(trees.articles), c.articleTree) << c.name;
        EXPECT_EQ(captions(trees.keyWords), c.keyWordTree) << c.name;
    }
}

TEST(HeaderPart, KeyWordSortKeepsEqualCaptionsInFileOrder)
{
    TempDir dir;
    Trees trees;
    // Children of a keyword are sorted by title too; equal titles keep file order.
    const std::string json = manifestWith(R"({"category": {"name": "K", "items": [)" + article(5, "Zebra", R"("b", "a")") +
                                          "," + article(2, "Affe", R"("b")") + "," + article(9, "Affe", R"("b")") + "," +
                                          article(1, "Äsche", R"("a")") + "]}}");
    ASSERT_EQ(fill(dir, json, trees), "");
    // Article 5 names its keywords as b, a, yet the roots come out as a, b. Äsche follows Zebra
    // because its first byte lies above the ASCII range and bytes compare as unsigned; signed, it
    // would come first.
    EXPECT_EQ(captions(trees.keyWords), "a;-Zebra;-" + ansi("Äsche") + ";b;-Affe;-Affe;-Zebra;");
    // Both captions read Affe, so only the ids can show the order: 2 stands before 9 in the file
    // and must stay there.
    EXPECT_EQ(trees.keyWords.Root(1)->Child(0)->Data()->ID, 2);
    EXPECT_EQ(trees.keyWords.Root(1)->Child(1)->Data()->ID, 9);
}

TEST(HeaderPart, DamagedFilesFailWithReadErrorNeverCrash)
{
    TempDir dir;
    const std::string good = qdtest::buildFromJson(qdtest::demoManifest());
    qdtest::writeFile(dir.file("good.db"), good);
    TQDHeaderPart full(dir.file("good.db"), true);
    // These offsets come from the intact file, so the cuts built on them move with the demo
    // manifest. An index entry takes 8 bytes; with 5 articles the index ends 40 bytes after
    // kIndexPosition.
    const size_t treeStart = static_cast<size_t>(full.Head.TreeStart);
    const size_t dataStart = static_cast<size_t>(full.Head.DataStart);
    const size_t indexEnd = static_cast<size_t>(kIndexPosition + 8 * full.Statistik.ArticleCount);

    // Cut at every block boundary and inside every block: opening or filling
    // ends in the read error, never in another exception or a crash.
    for (size_t cut : {size_t(0), size_t(20), size_t(49), size_t(100), size_t(536), size_t(545), size_t(552),
                       indexEnd - 3, indexEnd, indexEnd + 6, treeStart, treeStart + 50, (treeStart + dataStart) / 2,
                       dataStart - 1}) {
        // The cut at dataStart - 1 lacks just one byte in front of the data region, the narrowest
        // miss in the list.
        qdtest::writeFile(dir.file("cut.db"), good.substr(0, cut));
        try {
            // Opening is inside the try block here, since a cut may already fail in the
            // constructor and not only in FillTrees.
            TQDHeaderPart header(dir.file("cut.db"), true);
            Trees trees;
            header.SetArticleTree(&trees.articles);
            header.SetKeyWordTree(&trees.keyWords);
            header.FillTrees();
            // ADD_FAILURE does not leave the function, so the remaining cuts are still tried.
            ADD_FAILURE() << "a file cut at " << cut << " must not read completely";
        } catch (const EReadError&) {
        } catch (const Exception& e) {
            ADD_FAILURE() << "cut at " << cut << ": unexpected " << e.what();
        }
    }
}

TEST(HeaderPart, AbsurdCountsFailAtOnce)
{
    TempDir dir;
    std::string bytes = qdtest::buildFromJson(qdtest::demoManifest());
    // A negative editorial length reads nothing; a huge one fails.
    qdtest::writeFile(dir.file("good.db"), bytes);
    TQDHeaderPart good(dir.file("good.db"), false);
    // The editorial's length is a 4-byte number directly behind the index, which takes 8 bytes per
    // article.
    const size_t editorialAt = static_cast<size_t>(kIndexPosition + 8 * good.Statistik.ArticleCount);
    std::string huge = bytes;
    // Little-endian 0x7FFFFFFF, that is 2147483647. The constructor reads the editorial, so the
    // error must come from there.
    huge.replace(editorialAt, 4, std::string("\xff\xff\xff\x7f", 4));
    qdtest::writeFile(dir.file("huge.db"), huge);
    EXPECT_THROW(TQDHeaderPart(dir.file("huge.db"), false), EReadError);
    std::string negative = bytes;
    // Little-endian -2.
    negative.replace(editorialAt, 4, std::string("\xfe\xff\xff\xff", 4));
    qdtest::writeFile(dir.file("neg.db"), negative);
    EXPECT_EQ(TQDHeaderPart(dir.file("neg.db"), false).Editorial, "");

    // A category description length of 2 GB in the tree.
    const size_t descriptionAt = static_cast<size_t>(good.Head.TreeStart) + 4 + 65;
    std::string description = bytes;
    // 0x7F000000, or 2130706432, as little-endian bytes. The explicit length 4 is needed because
    // the literal starts with a zero byte: without it the string would be empty, and replace would
    // delete the field.
    description.replace(descriptionAt, 4, std::string("\x00\x00\x00\x7f", 4));
    qdtest::writeFile(dir.file("desc.db"), description);
    // This file opens without an error, because the damage lies in the tree, which is read only by
    // FillTrees.
    TQDHeaderPart damaged(dir.file("desc.db"), false);
    Trees trees;
    damaged.SetArticleTree(&trees.articles);
    damaged.SetKeyWordTree(&trees.keyWords);
    EXPECT_THROW(damaged.FillTrees(), EReadError);
}

TEST(HeaderPart, ACancelFlagStopsTheFillingAtItsNextLook)
{
    // 600 articles in two categories: the flag is looked at with each
    // category and every 256 articles.
    std::string first, second;
    for (int id = 1; id <= 300; ++id) first += (id > 1 ? "," : "") + article(id, "A" + std::to_string(id));
    for (int id = 301; id <= 600; ++id) second += (id > 301 ? "," : "") + article(id, "B" + std::to_string(id));
    const std::string json = manifestWith(R"({"category": {"name": "K1", "items": [)" + first +
                                          R"(]}}, {"category": {"name": "K2", "items": [)" + second + "]}}");
    TempDir dir;
    qdtest::writeFile(dir.file("t.db"), qdtest::buildFromJson(json));
    struct Case {
        bool set;
        const char* error;
        // 600 articles plus 2 categories give 602. With the flag set beforehand the count is 0, so
        // the first look must come before the first category gets its node.
        size_t nodes; // category and article nodes read
    };
    for (const Case& c : {Case{false, "", 602}, Case{true, "abort", 0}}) {
        // Declared before the header that is given its address, so the flag outlives its reader.
        // It is set before FillTrees starts, which makes the result repeatable without a second
        // thread.
        std::atomic<bool> cancelled{c.set};
        TVirtualTree articles, keyWords;
        TQDHeaderPart header(dir.file("t.db"), false);
        header.SetArticleTree(&articles);
        header.SetKeyWordTree(&keyWords);
        header.SetCancelFlag(&cancelled);
        std::string error;
        try {
            header.FillTrees();
        } catch (const EAbort&) {
            error = "abort";
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(articles.TotalCount(), c.nodes);
    }
}
