// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core/db/format/QDStream.h"
#include "core/db/install/Paths.h"
#include "core/text/Cp1252.h"
#include "support/TestSupport.h"
#include "tool/ToolRunner.h"

using qdtest::runTool;
using qdtest::TempDir;

namespace {

// Runs the search and page commands on databases built from JSON manifests in temporary
// directories. One fixture holds a single database file and compares exact output. The other
// installs three databases below one program directory and compares a search over all of them with
// single searches run one after another. The expected counts and orders follow from the article
// texts in the manifests, so a change to those texts changes the expectations too.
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

// Builds the database anew for each test; db_ is valid only once SetUp has run.
class ToolSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = dir_.file("Articles.db");
        qdtest::writeFile(db_, qdtest::buildFromJson(kManifest));
    }

    // Puts the command and the database in front, so that a case lists just its query and options.
    // A wrong exit code is recorded without stopping, and the output is returned all the same.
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
    // A line holds ID, hit count and title, divided by tabs; the last line counts the articles.
    // Without --order-by-hits the count stays 0 and the manifest's order holds: 4, 2, 9. Husum is
    // found through its description alone, so it drops out once --range names only the article.
    // "Förde & mehr" matches the body's &amp;amp; because entities are decoded first, and an empty
    // --range leaves nothing to search.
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
        // Husum has no body in the file: no line under it.
        {{"Hafen", "--context"},
         "4\t0\tLübeck\n    Hafen Hafen HAFEN\n2\t0\tKiel\n    Ein Hafen an der Förde & mehr\n9\t0\tHusum\nTreffer: "
         "3\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(search(c.args), c.expected) << c.args[0];
}

TEST_F(ToolSearchTest, PagePrintsTheComposedArticle)
{
    // The range keeps the highlighting to the body, so the Hafen in the description must stay
    // unmarked. With --ignore-case HAFEN is marked as well and keeps its spelling. The address
    // hafen.html must stay as it is, since a span inside it would break the link.
    const auto r = runTool({"page", db_, "4", "--date-format", "dd.MM.yyyy", "--css", "/css/Stil.css", "--query",
                            "hafen", "--ignore-case", "--highlight", "--range", "article"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "<html>\r\n<head>\r\n  <link rel=\"stylesheet\" type=\"text/css\" href=\"/css/Stil.css\" />\r\n"
              "</head>\r\n<body>\r\n<h1>Lübeck</h1>\r\n<p><i>Marzipan und Hafen</i></p>\r\n<hr />"
              "<p><span class=\"highlight\">Hafen</span> <a href=\"hafen.html\"><span class=\"highlight\">Hafen</span>"
              "</a> <span class=\"highlight\">HAFEN</span></p><p>\r\n<hr />Letzte Aktualisierung: 01.03.2004\r\n"
              "<br /><a href=\"http://example.org/kueste?id=4\">Online-Version</a></p>\r\n</body>\r\n</html>");

    // A query without --highlight marks nothing, and --new-window shows up as the target of the
    // link to the online version.
    const auto plain = runTool({"page", db_, "4", "--date-format", "dd.MM.yyyy", "--query", "hafen", "--new-window"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("highlight"), std::string::npos);
    EXPECT_NE(plain.out.find("<a target=\"_blank\" href=\"http://example.org/kueste?id=4\">"), std::string::npos);
}

TEST_F(ToolSearchTest, PageDatesReadGermanUnderTheCLocale)
{
    // Must come before runTool, because the child takes over the environment as it is at the fork.
    // No --date-format is given, so the date shows the default form.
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
    // Wrong arguments end with 2, a missing file or article with 1. Only a telling part of each
    // message is compared, except for article 77, where a full sentence is expected.
    const Case cases[] = {
        {{"search", db_, ""}, 2, "QUERY"},
        {{"search", db_, "x", "--logic", "xor"}, 2, "Suchlogik"},
        {{"search", db_, "x", "--range", "titel"}, 2, "Suchbereich"},
        {{"search", dir_.file("fehlt.db"), "x"}, 1, "nicht vorhanden"},
        {{"page", db_, "4", "--highlight"}, 2, "--query"},
        {{"page", db_, "vier"}, 2, "ID"},
        {{"page", db_, "77"},
         1,
         "Der Artikel mit der ID 77 konnte nicht gefunden werden. Wahrscheinlich ist die "
         "Datenbank beschädigt."},
    };
    for (const Case& c : cases) {
        const auto r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    }
}

TEST_F(ToolSearchTest, ATreeCutShortIsAnErrorWithNoResultsListed)
{
    // Matching starts while the tree is read: a tree that fails must still
    // end the search before anything is listed.
    const std::string bytes = qdtest::readFile(db_);
    std::string head;
    {
        // Opened just to learn from the head where the tree and the data begin; the inner block
        // ends the stream's life right after that.
        qd::TQDStream stream(db_, false, qd::omReadShared);
        const qd::TFileHead h = stream.ReadHead();
        // Keeps the head and half the tree: with a tree from 100 to 300, the first 200 bytes stay.
        // The tool can thus start on the tree but runs out of bytes within it.
        head = bytes.substr(0, static_cast<size_t>(h.TreeStart + (h.DataStart - h.TreeStart) / 2));
    }
    const std::string cut = dir_.file("cut.db");
    qdtest::writeFile(cut, head);
    const auto r = runTool({"search", cut, "Hafen"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Not even the line with the total may appear, since a total of 0 would look like a finished
    // search.
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());
}

namespace {

// Three small databases with the same ids, so only the first column tells
// their results apart.
std::string libraryManifest(const std::string& name, const std::string& extra)
{
    // Hafen occurs in article 2 once in the title and twice in the body, in article 1 once in the
    // description, and in article 3 as often as extra brings it. The nested category puts article
    // 1 between 2 and 3 in tree order. Both parameters are pasted in unescaped, so they must not
    // hold quotes, backslashes or line breaks.
    return R"({"info": {"DBName": ")" + name + R"("}, "categories": [
      {"category": {"name": "Häfen", "items": [
        {"article": {"id": 2, "title": "Hafen )" +
           name + R"(", "loaded": true, "body": "<p>Hafen und Hafen</p>"}},
        {"category": {"name": "Tief", "items": [
          {"article": {"id": 1, "title": "Kai", "description": "am Hafen", "loaded": true, "body": "Kai"}}]}},
        {"article": {"id": 3, "title": "Deich", "loaded": true, "body": ")" +
           extra + R"("}}]}}]})";
}

// Gets its expected output from the tool itself: singleSearches asks each database alone,
// searchAll asks them together, and the tests compare the two.
class ToolSearchAllTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument decides how Deich fares: no hit in Nord, two in Mitte, one of them
        // only without regard to letter case, and one in Süd.
        qdtest::installDatabase(dir_.path(), "Nord", libraryManifest("Nord", "kein Treffer"));
        qdtest::installDatabase(dir_.path(), "Mitte", libraryManifest("Mitte", "<b>HAFEN</b> Hafen, ein langer Text"));
        qdtest::installDatabase(dir_.path(), qd::ansi("Süd"), libraryManifest("Süd", "Hafen"));
    }

    struct Singles {
        std::string lines; // as lines of the search over all databases
        size_t total = 0;
        std::string errors; // as the search over all databases names them
    };

    // What the single searches of the databases print, in the order the
    // databases are found.
    Singles singleSearches(const std::vector<std::string>& options)
    {
        // GetDatabaseDirectories runs in the test process and needs the directory set here; the
        // child started by searchAll is told through --dir instead.
        qd::SetProgramDir(dir_.path());
        Singles singles;
        for (const std::string& name : qd::GetDatabaseDirectories()) {
            std::vector<std::string> args{"search", qd::ArticlesFile(name)};
            args.insert(args.end(), options.begin(), options.end());
            const auto r = runTool(args);
            std::istringstream out(r.out);
            for (std::string line; std::getline(out, line);) {
                // Each single search ends with a total of its own. These lines are dropped and the
                // results counted, so that one sum can stand at the end.
                if (line.rfind("Treffer: ", 0) == 0) continue;
                // Directory names are Windows-1252 while the tool prints UTF-8, so Süd has to be
                // converted before it can match.
                singles.lines += qd::cp1252ToUtf8(name) + "\t" + line + "\n";
                ++singles.total;
            }
            // The message brings its own line break, so none is added.
            if (!r.err.empty()) singles.errors += qd::cp1252ToUtf8(name) + ": " + r.err;
        }
        return singles;
    }

    // Leaves the exit code to the caller, since a search with a damaged database is expected to
    // return 1.
    qdtest::ToolResult searchAll(std::vector<std::string> options)
    {
        options.insert(options.begin(), {"search", "--dir", dir_.path(), "--all"});
        return runTool(options);
    }

    TempDir dir_;
};

} // namespace

TEST_F(ToolSearchAllTest, PrintsEveryDatabaseAsItsSingleSearchDoes)
{
    const std::vector<std::string> cases[] = {
        {"Hafen"},
        {"hafen", "--ignore-case", "--order-by-hits"},
        {"Hafen Kai", "--logic", "or", "--range", "caption"},
        {"Nordsee"},
    };
    for (const auto& options : cases) {
        const Singles singles = singleSearches(options);
        const auto r = searchAll(options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Comparing the whole text also fixes the order of the databases: it must be the one in
        // which GetDatabaseDirectories finds them.
        EXPECT_EQ(r.out, singles.lines + "Treffer: " + std::to_string(singles.total) + "\n") << options[0];
    }
    // The hits order each database's results on their own: Deich moves up in
    // Mitte, Kai stays behind Deich in Süd.
    const auto r = searchAll({"hafen", "--ignore-case", "--order-by-hits"});
    // Deich of Mitte has 2 hits, HAFEN and Hafen, against 1 for Kai. In Süd both have 1, so the
    // tree order decides. Each group is looked up by itself, which leaves the order of the
    // databases open here.
    for (const char* group :
         {"Mitte\t2\t3\tHafen Mitte\nMitte\t3\t2\tDeich\nMitte\t1\t1\tKai\n",
          "Süd\t2\t3\tHafen Süd\nSüd\t1\t1\tKai\nSüd\t3\t1\tDeich\n", "Nord\t2\t3\tHafen Nord\nNord\t1\t1\tKai\n"})
        EXPECT_NE(r.out.find(group), std::string::npos) << r.out;
    // Three articles in Mitte, three in Süd and two in Nord, where Deich lacks the word.
    EXPECT_NE(r.out.find("Treffer: 8\n"), std::string::npos);
}

TEST_F(ToolSearchAllTest, ADamagedDatabaseIsNamedAndTheOthersAreComplete)
{
    // The last data block, Deich of Mitte, loses its end.
    const std::string file = dir_.path() + "Mitte/Articles.db";
    // Eight bytes less hit only the end of the last block; head, tree and the articles before it
    // stay readable.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 8);
    qdtest::writeFile(dir_.path() + "Alt/Articles.db", std::string(12, '\x07'));

    // Runs after the damage, so the lines hold whatever each single search could still print.
    const Singles singles = singleSearches({"Hafen"});
    const auto r = searchAll({"Hafen"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, singles.lines + "Treffer: " + std::to_string(singles.total) + "\n");
    EXPECT_NE(r.out.find("Mitte\t2\t0\tHafen Mitte\nMitte\t1\t0\tKai\n"), std::string::npos); // before the damage
    // Intact, Deich of Mitte would be listed for its Hafen, so its absence shows that the damage
    // took effect.
    EXPECT_EQ(r.out.find("Mitte\t3"), std::string::npos);
    EXPECT_NE(r.out.find("Süd\t3\t0\tDeich\n"), std::string::npos);
    // Each unreadable database is named once, with the damage in a reader's words.
    const std::string deich = "Die Datenbank 'Mitte' ist beschädigt (die Daten des Artikels 'Deich' (ID 3) sind nicht "
                              "lesbar). Bitte installieren Sie sie neu.";
    // For Alt the single search prints the bare stream error, while the search over all databases
    // explains it in a sentence. That is why r.err is checked against a list of its own below.
    EXPECT_EQ(singles.errors, "Alt: Stream-Lesefehler\nMitte: " + deich + "\n");
    std::vector<std::string> errorLines;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);) errorLines.push_back(line);
    // Sorting makes the check independent of the order in which the databases report their errors.
    std::sort(errorLines.begin(), errorLines.end());
    EXPECT_EQ(errorLines, (std::vector<std::string>{"Alt: Die Datenbank 'Alt' ist beschädigt (die Datei ist "
                                                    "unvollständig). Bitte installieren Sie sie neu.",
                                                    "Mitte: " + deich}));
}

TEST_F(ToolSearchAllTest, WrongUseIsReportedAndAnEmptyDirectoryFindsNothing)
{
    // A directory without databases is no error: the search ends with 0 and a total of 0.
    TempDir empty;
    const auto none = runTool({"search", "--dir", empty.path(), "--all", "Hafen"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "Treffer: 0\n");

    struct Case {
        std::vector<std::string> args;
        std::string errPart;
    };
    // With --all the query is the only plain argument allowed, so a database name beside it is
    // refused, and so is --dir without --all.
    const Case cases[] = {
        {{"search", "--all"}, "nur QUERY"},
        {{"search", "--all", "Nord", "Hafen"}, "nur QUERY"},
        {{"search", "--all", ""}, "QUERY darf nicht leer sein"},
        {{"search", "--dir", empty.path(), "Nord", "Hafen"}, "--dir"},
    };
    for (const Case& c : cases) {
        const auto r = runTool(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.back();
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    }
}
