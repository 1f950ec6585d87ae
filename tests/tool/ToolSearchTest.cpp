#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "tool/ToolRunner.h"

using qdtest::runTool;
using qdtest::TempDir;

namespace {

const char* const kManifest = R"({
  "info": {"DBName": "Küste", "OnlineURL": "http://example.org/kueste"},
  "categories": [
    {"category": {"number": 1, "name": "Städte", "items": [
      {"article": {"id": 4, "title": "Lübeck", "description": "Marzipan und Hafen", "date": "2004-03-01T00:00:00",
                   "loaded": true, "body": "<p>Hafen <a href=\"hafen.html\">Hafen</a> HAFEN</p>"}},
      {"article": {"id": 2, "title": "Kiel", "description": "Förde", "loaded": true,
                   "body": "<p>Ein Hafen an der Förde &amp; mehr</p>"}},
      {"article": {"id": 9, "title": "Husum", "description": "Hafen", "loaded": false, "body_length": 10}}
    ]}}
  ]
})";

class ToolSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = dir_.file("Articles.db");
        qdtest::writeFile(db_, qdtest::buildFromJson(kManifest));
    }

    std::string search(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"search", db_});
        const auto r = runTool(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    TempDir dir_;
    std::string db_;
};

} // namespace

TEST_F(ToolSearchTest, SearchPrintsResultsInResultOrder)
{
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{"Hafen"}, "4\t0\tLübeck\n2\t0\tKiel\n9\t0\tHusum\nTreffer: 3\n"},
        // Hits: Lübeck 1 + 3 (the address is not text), Kiel 1, Husum 1 (no body present).
        {{"hafen", "--ignore-case", "--order-by-hits"}, "4\t4\tLübeck\n2\t1\tKiel\n9\t1\tHusum\nTreffer: 3\n"},
        {{"Förde Lübeck", "--logic", "or", "--range", "caption"}, "4\t0\tLübeck\nTreffer: 1\n"},
        {{"Förde Hafen", "--logic", "and", "--range", "description,article"}, "2\t0\tKiel\nTreffer: 1\n"},
        {{"Förde & mehr"}, "2\t0\tKiel\nTreffer: 1\n"},
        {{"Hafen", "--whole-word", "--range", "article"}, "4\t0\tLübeck\n2\t0\tKiel\nTreffer: 2\n"},
        {{"Hafen", "--range", ""}, "Treffer: 0\n"},
        {{"Nordsee"}, "Treffer: 0\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(search(c.args), c.expected) << c.args[0];
}

TEST_F(ToolSearchTest, PagePrintsTheComposedArticle)
{
    const auto r = runTool({"page", db_, "4", "--date-format", "dd.MM.yyyy", "--css", "/css/Stil.css", "--query",
                            "hafen", "--ignore-case", "--highlight", "--range", "article"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "<html>\r\n<head>\r\n  <link rel=\"stylesheet\" type=\"text/css\" href=\"/css/Stil.css\" />\r\n"
              "</head>\r\n<body>\r\n<h1>Lübeck</h1>\r\n<p><i>Marzipan und Hafen</i></p>\r\n<hr />"
              "<p><span class=\"highlight\">Hafen</span> <a href=\"hafen.html\"><span class=\"highlight\">Hafen</span>"
              "</a> <span class=\"highlight\">HAFEN</span></p><p>\r\n<hr />Letzte Aktualisierung: 01.03.2004\r\n"
              "<br /><a href=\"http://example.org/kueste?id=4\">Online-Version</a></p>\r\n</body>\r\n</html>");

    const auto plain = runTool({"page", db_, "4", "--date-format", "dd.MM.yyyy", "--query", "hafen", "--new-window"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("highlight"), std::string::npos);
    EXPECT_NE(plain.out.find("<a target=\"_blank\" href=\"http://example.org/kueste?id=4\">"), std::string::npos);
}

TEST_F(ToolSearchTest, PageDatesReadGermanUnderTheCLocale)
{
    const qdtest::EnvironmentOverride lcAll("LC_ALL", "C");
    const auto r = runTool({"page", db_, "4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("<hr />Letzte Aktualisierung: 01.03.2004\r\n"), std::string::npos) << r.out;
}

TEST_F(ToolSearchTest, WrongUseAndMissingDataAreReported)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string errPart;
    };
    const Case cases[] = {
        {{"search", db_, ""}, 2, "QUERY"},
        {{"search", db_, "x", "--logic", "xor"}, 2, "Suchlogik"},
        {{"search", db_, "x", "--range", "titel"}, 2, "Suchbereich"},
        {{"search", dir_.file("fehlt.db"), "x"}, 1, "nicht vorhanden"},
        {{"page", db_, "4", "--highlight"}, 2, "--query"},
        {{"page", db_, "vier"}, 2, "ID"},
        {{"page", db_, "77"}, 1, "Der Artikel mit der ID 77 konnte nicht gefunden werden. Wahrscheinlich ist die "
                                 "Datenbank beschädigt."},
    };
    for (const Case& c : cases) {
        const auto r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    }
}
