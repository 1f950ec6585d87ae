// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/db/read/HeaderPart.h"
#include "core/search/SearchDriver.h"
#include "core/search/Snippet.h"
#include "core/text/Cp1252.h"
#include "support/TestSupport.h"

using namespace qd;

namespace {

// Forty characters of words that match no query below.
const std::string kFiller = "Wasser Wind Wolken Wellen Watt Weite Wo ";

// Gives one article as JSON text wrapped in an "article" object, ready to join the manifest's
// items list. The library escapes title and body as JSON needs.
std::string article(int id, const std::string& title, const std::string& body)
{
    nlohmann::json a = {{"id", id}, {"title", title}, {"loaded", true}, {"body", body}};
    return nlohmann::json({{"article", a}}).dump();
}

// Builds a database of nine articles for each test. After SetUp, snippetOf may be called any
// number of times, because each call makes its own reader, driver, snippet table and result tree.
class SnippetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 120 characters, more than the roughly eighty a snippet shows, so a hit beside it forces
        // a cut and hits on both sides of it end up in separate places.
        const std::string filler = kFiller + kFiller + kFiller;
        const std::string articles[] = {
            article(1, "Eins", "<p>Der Hafen von Hamburg ist gro\u00df.</p>"),
            article(2, "Zwei", "<h1>Elbe</h1><p>flie\u00dft nach Hamburg</p>"),
            article(3, "Hamburg", "Hamburger essen in Hamburg."),
            article(4, "Vier", "HAFEN und hafen"),
            article(5, "F\u00fcnf", "<p>a&nbsp;<b>Hafen</b>&amp;Kai &quot;x&quot;&#233;</p>"),
            article(6, "Hafen", "<p>Kein Treffer hier</p>"),
            article(7, "Sieben", "<p>Hafen</p> " + filler),
            article(8, "Acht", filler + "<b>Hafen</b>"),
            article(9, "Neun", "Hafen " + filler + "Hafen " + filler),
        };
        std::string items;
        for (const std::string& a : articles) items += (items.empty() ? "" : ",") + a;
        const std::string manifest = R"({"info": {"DBName": "Kai"}, "categories": [{"category": {"number": 1,
            "name": "Alles", "items": [)" +
                                     items + "]}}]}";
        file_ = dir_.file("Articles.db");
        qdtest::writeFile(file_, qdtest::buildFromJson(manifest));
        // The header object ends with this method, while the tree it fills is a member and stays
        // for the searches. The tree has to be set before FillTrees runs.
        TQDHeaderPart header(file_, true);
        header.SetArticleTree(&articles_);
        header.FillTrees();
    }

    // The snippet of the article, its marks shown as [ and ]; "-" when it
    // has none, "?" when it is no result.
    std::string snippetOf(int32_t id, const std::string& text, TSearchLogic logic, bool ignoreCase = false,
                          bool wholeWord = false, unsigned threads = 0)
    {
        TSearchOptions o;
        o.Range = {srCaption, srDescription, srArticle};
        o.Logic = logic;
        o.IgnoreCase = ignoreCase;
        o.WholeWord = wholeWord;
        o.SearchText = ansi(text);
        TQDArticlePart reader("Kai", file_);
        TQDSearchDriver driver(o, &reader);
        driver.SetThreads(threads);
        TSnippetTable snippets;
        driver.SetSnippets(&snippets);
        TVirtualTree results;
        driver.Run(articles_, results, TResultMode::Replace);
        for (int i = 0; i < results.RootCount(); ++i) {
            const TNodeObj* obj = results.Root(i)->Data();
            if (obj->ID != id) continue;
            // Snippets are looked up by the address of the object the result tree holds; the ID
            // only picks the row.
            const auto found = snippets.find(obj);
            if (found == snippets.end()) return "-";
            std::string shown = cp1252ToUtf8(found->second);
            // Goes byte by byte over the UTF-8 text, so both marks must come through the
            // conversion as single bytes. The articles contain no brackets of their own.
            for (char& c : shown) c = c == kSnippetMarkOpen ? '[' : c == kSnippetMarkClose ? ']' : c;
            return shown;
        }
        return "?";
    }

    qdtest::TempDir dir_;
    std::string file_;
    TVirtualTree articles_;
};

} // namespace

TEST_F(SnippetTest, MarksTheTermsThatMatchedForEachLogic)
{
    struct Case {
        int32_t id;
        std::string query;
        TSearchLogic logic;
        bool ignoreCase, wholeWord;
        std::string expected;
    };
    // With slNone the query is one phrase and gets one mark. With slAnd each word is marked where
    // it stands, so "von Hafen" still shows Hafen first. With slOr the absent word Kiel leaves no
    // trace. A removed tag leaves no blank behind, hence "[Elbe]fließt".
    const Case cases[] = {
        {1, "Hafen von", slNone, false, false, "Der [Hafen von] Hamburg ist groß."},
        {1, "von Hafen", slAnd, false, false, "Der [Hafen] [von] Hamburg ist groß."},
        {2, "Hamburg Elbe", slAnd, false, false, "[Elbe]fließt nach [Hamburg]"},
        {2, "Kiel Elbe", slOr, false, false, "[Elbe]fließt nach Hamburg"},
        // The article matches by its title; the body shows the whole word only.
        {3, "Hamburg", slNone, false, true, "Hamburger essen in [Hamburg]."},
        {3, "Hamburg", slNone, false, false, "[Hamburg]er essen in [Hamburg]."},
        {4, "hafen", slNone, true, false, "[HAFEN] und [hafen]"},
        {4, "hafen", slNone, false, false, "HAFEN und [hafen]"},
        // Tags go, the entities the page shows as one character are decoded.
        {5, "Hafen", slNone, false, false, "a [Hafen]&Kai \"x\"é"},
        // A hit in the title only: no snippet.
        {6, "Hafen", slNone, false, false, "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snippetOf(c.id, c.query, c.logic, c.ignoreCase, c.wholeWord), c.expected) << c.query;
        // The same search with a thread count of 1 instead of 0; the snippet must not depend on
        // it.
        EXPECT_EQ(snippetOf(c.id, c.query, c.logic, c.ignoreCase, c.wholeWord, 1), c.expected) << c.query;
    }
}

TEST_F(SnippetTest, CutsAboutEightyCharactersAtTheStartTheEndAndTwoPlaces)
{
    const std::string ellipsis = "\u2026";
    const std::string atStart = snippetOf(7, "Hafen", slNone);
    // With position 0, rfind can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(atStart.rfind("[Hafen] Wasser", 0), 0u) << atStart;
    EXPECT_EQ(atStart.substr(atStart.size() - ellipsis.size()), ellipsis) << atStart;

    const std::string atEnd = snippetOf(8, "Hafen", slNone);
    EXPECT_EQ(atEnd.rfind(ellipsis, 0), 0u) << atEnd;
    EXPECT_EQ(atEnd.substr(atEnd.size() - 7), "[Hafen]") << atEnd;
    for (const std::string& s : {atStart, atEnd}) {
        // Sizes are in bytes: the brackets add two and the ellipsis takes three, so eighty
        // characters come to about 85.
        EXPECT_GE(s.size(), 60u) << s;
        EXPECT_LE(s.size(), 90u) << s;
        EXPECT_EQ(s.find("  "), std::string::npos) << s;
    }

    // Two places with the text between them left out.
    const std::string two = snippetOf(9, "Hafen", slNone);
    EXPECT_EQ(two.rfind("[Hafen] Wasser", 0), 0u) << two;
    const size_t gap = two.find(" " + ellipsis + " ");
    ASSERT_NE(gap, std::string::npos) << two;
    // Searching from the gap onwards keeps the first mark from satisfying this check.
    EXPECT_NE(two.find("[Hafen]", gap), std::string::npos) << two;
    EXPECT_LE(two.size(), 190u) << two;
}
