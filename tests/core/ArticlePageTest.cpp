// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/page/ArticlePage.h"
#include "support/TestSupport.h"

using namespace qd;

namespace {

// Turns the date set by header() into the 01.03.2004 that the expected footers contain.
const LocaleFormats kGerman("dd.MM.yyyy");

// The date is fixed, so the expected pages can be written out in full and do not depend on the day
// of the run.
TArticleHeader header(int32_t id, const std::string& title, const std::string& description)
{
    TArticleHeader h;
    h.ID = id;
    h.Title = title;
    h.Description = description;
    h.Date = encodeDateTime({2004, 3, 1, 0, 0, 0});
    return h;
}

// Range selects which of title, description and body may be marked; the rest stays the same for
// each case.
TSearchOptions highlightOptions(const std::string& text, TSearchRangeSet range)
{
    TSearchOptions o;
    o.Range = range;
    o.Logic = slNone;
    o.SearchText = text;
    return o;
}

} // namespace

TEST(ArticlePage, WholePageWithoutStyleSheet)
{
    const std::string page =
        ArticlePage(header(12, "Titel", "Beschreibung"), "<p>Text</p>", "http://example.org/a", {}, kGerman);
    // The article body follows the rule directly, with no line break added, and the online link is
    // the given address with "?id=" and the article ID appended.
    EXPECT_EQ(page, "<html>\r\n<head>\r\n</head>\r\n<body>\r\n"
                    "<h1>Titel</h1>\r\n<p><i>Beschreibung</i></p>\r\n<hr /><p>Text</p>"
                    "<p>\r\n<hr />Letzte Aktualisierung: 01.03.2004\r\n"
                    "<br /><a href=\"http://example.org/a?id=12\">Online-Version</a></p>"
                    "\r\n</body>\r\n</html>");
}

TEST(ArticlePage, FooterLinkAndFrameVariants)
{
    struct Case {
        const char* name;
        // The braces below fill these in order: whether to link a style sheet, its path, and
        // whether the online link opens a new window.
        TPageSettings settings;
        const char* onlineURL;
        const char* expectedPart;
        // Null where the case has nothing that must be missing.
        const char* absentPart;
    };
    // The flag alone decides about the style sheet link: set with an empty path it gives href="",
    // and unset it makes the path irrelevant. Without an online address the whole link is left
    // out, but the paragraph around the date is still closed.
    const Case cases[] = {
        {"no online address", {}, "", "Aktualisierung: 01.03.2004\r\n</p>\r\n</body>", "Online-Version"},
        {"same window", {}, "A", "<br /><a href=\"A?id=12\">Online-Version</a></p>", "target"},
        {"new window",
         {false, "", true},
         "A",
         "<br /><a target=\"_blank\" href=\"A?id=12\">Online-Version</a></p>",
         nullptr},
        {"style sheet",
         {true, "/pfad/Style.css", false},
         "",
         "<html>\r\n<head>\r\n  <link rel=\"stylesheet\" type=\"text/css\" href=\"/pfad/Style.css\" />\r\n</head>\r\n"
         "<body>\r\n<h1>",
         nullptr},
        {"style sheet without name", {true, "", false}, "", "href=\"\" />", nullptr},
        {"no style sheet", {false, "/pfad/Style.css", false}, "", "<html>\r\n<head>\r\n</head>", "stylesheet"},
    };
    for (const Case& c : cases) {
        // Description and body play no part here, so the header is minimal and the body empty.
        const std::string page = ArticlePage(header(12, "T", "D"), "", c.onlineURL, c.settings, kGerman);
        EXPECT_NE(page.find(c.expectedPart), std::string::npos) << c.name << "\n" << page;
        if (c.absentPart) {
            EXPECT_EQ(page.find(c.absentPart), std::string::npos) << c.name << "\n" << page;
        }
    }
}

TEST(ArticlePage, TextsGoInVerbatimAndEmptyOnesLeaveEmptyPlaces)
{
    // Title and description are not escaped: "<", "&" and quotes reach the page as they are, so
    // the texts have to be HTML already. An empty description still gets its paragraph. The
    // pattern d.M.yy shows the same date without leading zeros, as 1.3.04.
    EXPECT_EQ(ArticleContent(header(1, "a < b & \"c\"", ""), "", "", {}, LocaleFormats("d.M.yy")),
              "<h1>a < b & \"c\"</h1>\r\n<p><i></i></p>\r\n<hr /><p>\r\n<hr />Letzte Aktualisierung: 1.3.04\r\n</p>");
    // Percent signs in the content and in the path must come out unchanged. They would not if
    // either were ever used as a format string.
    EXPECT_EQ(PageFrame("%s %d", {true, "C:\\a b%s.css", false}),
              "<html>\r\n<head>\r\n  <link rel=\"stylesheet\" type=\"text/css\" href=\"C:\\a b%s.css\" />\r\n"
              "</head>\r\n<body>\r\n%s %d\r\n</body>\r\n</html>");
}

TEST(ArticlePage, HighlightMarksOnlyTheSearchedFieldsAndOnlyWhenAsked)
{
    struct Case {
        TSearchRangeSet range;
        bool highlight;
        const char* expectedContent;
    };
    // The same word stands in the title, the description, the body text and a link's href. The
    // href must stay unmarked even when the body is searched, since a span inside an attribute
    // would break the tag.
    const Case cases[] = {
        {{srCaption},
         true,
         "<h1><span class=\"highlight\">Elbe</span></h1>\r\n<p><i>Elbe</i></p>\r\n<hr /><a href=\"Elbe\">Elbe</a>"},
        {{srDescription},
         true,
         "<h1>Elbe</h1>\r\n<p><i><span class=\"highlight\">Elbe</span></i></p>\r\n<hr /><a href=\"Elbe\">Elbe</a>"},
        {{srArticle},
         true,
         "<h1>Elbe</h1>\r\n<p><i>Elbe</i></p>\r\n<hr /><a href=\"Elbe\"><span class=\"highlight\">Elbe</span></a>"},
        {{srCaption, srDescription, srArticle},
         false,
         "<h1>Elbe</h1>\r\n<p><i>Elbe</i></p>\r\n<hr /><a href=\"Elbe\">Elbe</a>"},
    };
    for (const Case& c : cases) {
        const TSearchOptions o = highlightOptions("Elbe", c.range);
        // The search options and the highlight flag are passed separately: with the flag off,
        // options naming all three fields mark nothing.
        const std::string content =
            ArticleContent(header(5, "Elbe", "Elbe"), "<a href=\"Elbe\">Elbe</a>", "", {}, kGerman, {&o, c.highlight});
        // Cuts off the footer, which begins with this exact sequence. The description paragraph
        // starts with "<p><i>", so it cannot match earlier.
        EXPECT_EQ(content.substr(0, content.find("<p>\r\n<hr />")), c.expectedContent) << int(c.range.Bits());
    }
}

TEST(ArticlePage, ComposedFromTheReaderWithTheStoredOnlineAddress)
{
    qdtest::TempDir dir;
    const std::string file = dir.file("Articles.db");
    qdtest::writeFile(file, qdtest::buildFromJson(qdtest::demoManifest()));
    // The reader gets the path of the file directly, so this test sets no program directory.
    TQDArticlePart reader("Demo", file);
    EXPECT_EQ(ReadOnlineURL(reader), "http://example.org/artikel/");

    reader.Load(7);
    const std::string page = ArticlePage(reader, {}, kGerman);
    // The trailing "<p>" belongs to the footer. Including it proves that the stored body is
    // complete and that nothing comes between the two.
    EXPECT_NE(page.find("<h1>Router</h1>\r\n<p><i>Wege finden</i></p>\r\n<hr /><p>Ein Router verbindet Netze.</p><p>"),
              std::string::npos)
        << page;
    // The stored address ends in a slash and is used as it is, which gives "artikel/?id=7".
    EXPECT_NE(page.find("Letzte Aktualisierung: 01.02.2004\r\n<br /><a href=\"http://example.org/artikel/?id=7\">"),
              std::string::npos)
        << page;

    reader.Load(3); // listed, data not present: the page comes with an empty body
    EXPECT_NE(ArticlePage(reader, {}, kGerman).find("<p><i>Datagramme</i></p>\r\n<hr /><p>\r\n<hr />"),
              std::string::npos);
}

TEST(ArticlePage, FrameTakesAnyContentUnchanged)
{
    // The editorial and the quick-start page (itself a whole document) go
    // into the same frame as an article.
    const std::string document = "<html><body><h1>Quilldex</h1></body></html>";
    EXPECT_EQ(PageFrame(document, {}),
              "<html>\r\n<head>\r\n</head>\r\n<body>\r\n" + document + "\r\n</body>\r\n</html>");
    // Empty content keeps both line breaks around it, which leaves one blank line in the body.
    EXPECT_EQ(PageFrame("", {}), "<html>\r\n<head>\r\n</head>\r\n<body>\r\n\r\n</body>\r\n</html>");
}

TEST(ArticlePage, BuiltInHighlightRuleOnlyWhenAsked)
{
    TPageSettings plain;
    TPageSettings withRule;
    withRule.BuiltInHighlightRule = true;
    // Settings left at their defaults must not add a style element.
    EXPECT_EQ(PageFrame("x", plain).find("<style"), std::string::npos);
    const std::string page = PageFrame("x", withRule);
    // The constant brings its own line end, so "</head>" follows it directly here.
    EXPECT_EQ(page, "<html>\r\n<head>\r\n" + std::string(kBuiltInHighlightRule) +
                        "</head>\r\n<body>\r\nx\r\n</body>\r\n</html>");
    EXPECT_NE(page.find(".highlight {"), std::string::npos);
}
