// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool import through the real binary: a small documentation folder
// becomes categories, articles and rewritten links; a second edition keeps
// the ids, and an installed copy fetches exactly the changed pages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "ServiceProcesses.h"
#include "ToolRunner.h"
#include "support/TestSupport.h"

namespace {

using nlohmann::json;
using qdtest::runTool;

// A PNG signature and a few bytes: enough for a data: URI to be checked.
const std::string kSmallImage = std::string("\x89PNG\r\n\x1a\n", 8) + "klein";

// Each test gets its own temporary folder with the same source tree under src/: five pages to
// import, one folder to exclude and two images. Tests may change the tree freely before or between
// imports.
class Import : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The start page mixes parts that must disappear (navigation, scripts, noscript text) with
        // one link of each kind: to another page with a fragment, to a missing page, to another
        // host and within the page. The title suffix after the dash is shared by the site's pages.
        page("index.html", "Handbuch \xE2\x80\x94 Beispiel-Doku",
             "<nav><a href='a.html'>Navigation</a></nav>"
             "<script>document.write('Skript')</script><noscript>Ohne Skript</noscript>"
             "<div role='navigation'><a href='a.html'>Seitenleiste</a></div>"
             "<p>Willkommen im Handbuch</p>"
             "<a href='guide/b.html#teil2'>Zu Beta</a> <a href='fehlt.html'>Fehlt</a> "
             "<a href='http://example.org/x'>Draußen</a> <a href='#oben'>Oben</a>"
             "<img src='img/logo.png' alt='Logo'><img src='img/gross.png' alt='Gross'>");
        // The only page with meta tags, so its description and keywords come from there. Omega is
        // the one character in the imported pages that Windows-1252 lacks.
        page("a.html", "Alpha \xE2\x80\x94 Beispiel-Doku",
             "<p>Omega: \xCE\xA9, Euro: \xE2\x82\xAC &amp; &lt;Tag&gt;</p>",
             "<meta name='description' content='Die erste Seite'><meta name='keywords' content='eins, zwei'>");
        page("guide/index.html", "Anleitung \xE2\x80\x94 Beispiel-Doku", "<p>Die Anleitung</p>");
        page("guide/b.html", "Beta \xE2\x80\x94 Beispiel-Doku",
             "<h1>Beta</h1><h2 id='teil2'>Teil zwei</h2><p>Zurück zu <a href='../a.html'>Alpha</a></p>");
        qdtest::writeFile(src("guide/tief/c.md"), "# Markdown-Seite\n\nText mit *Betonung* und [Link](../b.html).\n");
        // Lies in the folder that import() excludes; if it slipped in, the page and category
        // counts would change.
        page("intern/geheim.html", "Geheim", "<p>Nicht übernehmen</p>");
        qdtest::writeFile(src("img/logo.png"), kSmallImage);
        // 300 * 1024 = 307200 bytes without a PNG signature; this is the image that the import is
        // expected to drop.
        qdtest::writeFile(src("img/gross.png"), std::string(300 * 1024, 'x'));
    }

    std::string src(const std::string& path) const { return dir.file("src/" + path); }
    // Declares UTF-8, so the escaped bytes in titles and bodies are read as the characters they
    // encode. Missing parent folders are created on writing.
    void page(const std::string& path, const std::string& title, const std::string& body, const std::string& head = "")
    {
        qdtest::writeFile(src(path), "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title + "</title>" +
                                         head + "</head><body>" + body + "</body></html>");
    }

    // The name "Doku" is also the folder in which an installed copy is later found. Extra
    // arguments go last, after the fixed ones.
    qdtest::ToolResult import(const std::string& out, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"import",      dir.file("src"), out,         "--name", "Doku",
                                         "--publisher", "Redaktion",     "--exclude", "intern"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runTool(args);
    }

    static json dump(const std::string& db)
    {
        // A function that returns a value can't use ASSERT, so a failed dump is only recorded
        // here; parsing then throws if the output is not JSON.
        const auto result = runTool({"dump", db});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return json::parse(result.out);
    }
    // Article id by title.
    static std::map<std::string, int> idsByTitle(const json& d)
    {
        // Titles serve as keys because ids are assigned by the import and not known to the tests.
        // Two articles with one title would collapse into one entry, so the pages need distinct
        // titles.
        std::map<std::string, int> ids;
        for (const json& a : d["articles"]) ids[a["Title"]] = a["ID"];
        return ids;
    }
    // The result refers into d, so d must be a named object that outlives it. An unknown id gives
    // a static null value, which keeps the reference valid in that case too.
    static const json& article(const json& d, int id)
    {
        for (const json& a : d["articles"])
            if (a["ID"] == id) return a;
        static const json none;
        return none;
    }

    qdtest::TempDir dir;
};

// The tree as captions, depth first: categories in brackets.
void outline(const json& nodes, std::vector<std::string>& out)
{
    for (const json& n : nodes) {
        const std::string caption = n["Caption"];
        // Kind 2 marks an article. Other nodes are put in brackets and closed with "[/]" after
        // their children, so the flat list still shows the nesting: "[tief]", "Markdown-Seite",
        // "[/]" is a folder with one page.
        out.push_back(n["Kind"] == 2 ? caption : "[" + caption + "]");
        outline(n["children"], out);
        if (n["Kind"] != 2) out.push_back("[/]");
    }
}

TEST_F(Import, FolderBecomesCategoriesArticlesAndLinks)
{
    const std::string out = dir.file("neu/tief/doku.db"); // the folders do not exist yet
    const auto result = import(out);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.err, ""); // no progress bar without a terminal
    // The five pages are index, a, guide/index, guide/b and guide/tief/c.md; the categories are
    // the root, guide and tief. Three links are rewritten: index to b, b to a, and c.md to b.
    // Links in the removed navigation and the "#oben" link are not counted. The replaced character
    // is the Omega.
    for (const char* line :
         {"Seiten: 5\n", "Kategorien: 3\n", "Verweise umgeschrieben: 3, nach außen: 1, ins Leere: 1\n",
          "Bilder eingebettet: 1, verworfen: 1\n", "Zeichen ersetzt: 1\n"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    // The duration differs from run to run, so only its form is checked.
    EXPECT_TRUE(std::regex_search(result.out, std::regex(R"(Dauer: \d+\.\d\d s\n)"))) << result.out;
    // Only the database and its id file: no temporary stays behind.
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("neu/tief")))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"doku.db", "doku.db.ids"}));

    const json d = dump(out);
    std::vector<std::string> tree;
    outline(d["articleTree"], tree);
    // Site suffix cut; a folder is named by its index page; articles before
    // sub-folders, both by title; a folder without index keeps its name.
    EXPECT_EQ(tree, (std::vector<std::string>{"[Handbuch]", "Alpha", "Handbuch", "[Anleitung]", "Anleitung", "Beta",
                                              "[tief]", "Markdown-Seite", "[/]", "[/]", "[/]"}));

    const auto ids = idsByTitle(d);
    const json& index = article(d, ids.at("Handbuch"));
    // The page has no meta description, so the text of its first paragraph outside the navigation
    // stands in.
    EXPECT_EQ(index["Description"], "Willkommen im Handbuch");
    const std::string body = index["load"]["body"];
    EXPECT_EQ(index["load"]["authors"], json::parse(R"([{"Name": "Redaktion", "Mail": "", "Homepage": ""}])"));
    // The dropped image must not leave its file name behind either.
    for (const char* gone : {"Navigation", "Seitenleiste", "Skript", "<script", "<nav", "gross.png"})
        EXPECT_EQ(body.find(gone), std::string::npos) << gone << "\n" << body;
    // The link to Beta loses its "#teil2" when it becomes an article link, while links to a
    // missing page, another host or the same page stay as written. The embedded image is 13 bytes,
    // 8 of signature and 5 of "klein", which makes 20 base64 characters ending in "==".
    for (const std::string& kept :
         {"<a href=\"qd://" + std::to_string(ids.at("Beta")) + "/\">Zu Beta</a>", std::string("href=\"fehlt.html\""),
          std::string("href=\"http://example.org/x\""), std::string("href=\"#oben\""),
          std::string("<img src=\"data:image/png;base64,iVBORw0KGgprbGVpbg==\" alt=\"Logo\">")})
        EXPECT_NE(body.find(kept), std::string::npos) << kept << "\n" << body;

    const json& alpha = article(d, ids.at("Alpha"));
    EXPECT_EQ(alpha["Description"], "Die erste Seite");
    // Ω has no Windows-1252 byte: a character reference; € has one.
    EXPECT_EQ(alpha["load"]["body"], "<p>Omega: &#937;, Euro: \xE2\x82\xAC &amp; &lt;Tag&gt;</p>");
    const json& beta = article(d, ids.at("Beta"));
    // The link "../a.html" is resolved from guide/, the folder of the page that holds it, and
    // single quotes come back as double quotes.
    EXPECT_EQ(beta["load"]["body"], "<h1>Beta</h1><h2 id=\"teil2\">Teil zwei</h2><p>Zurück zu <a href=\"qd://" +
                                        std::to_string(ids.at("Alpha")) + "/\">Alpha</a></p>");
    // Links made by Markdown are treated like those in HTML pages: "../b.html" seen from
    // guide/tief/ is guide/b.html.
    const json& markdown = article(d, ids.at("Markdown-Seite"));
    EXPECT_NE(std::string(markdown["load"]["body"])
                  .find("<em>Betonung</em> und <a href=\"qd://" + std::to_string(ids.at("Beta")) + "/\">Link</a>"),
              std::string::npos)
        << markdown["load"]["body"];

    // Keywords: meta keywords, headings, file name.
    std::map<std::string, std::set<std::string>> keywords;
    // In the dump, keywords are the parents and articles their children. The loop turns this round
    // to get the set of keywords for each article title.
    for (const json& k : d["keywordTree"])
        for (const json& a : k["children"]) keywords[a["Caption"]].insert(k["Caption"]);
    // The last entry in each set is the file name without its extension, such as "a" for a.html.
    EXPECT_EQ(keywords["Alpha"], (std::set<std::string>{"eins", "zwei", "a"}));
    EXPECT_EQ(keywords["Beta"], (std::set<std::string>{"Beta", "Teil zwei", "b"}));
    EXPECT_EQ(keywords["Markdown-Seite"], (std::set<std::string>{"Markdown-Seite", "c"}));

    // The search finds words of the imported pages, and nothing of what was left out.
    const auto found = runTool({"search", out, "Betonung"});
    // A hit line holds the article id followed by a tab.
    EXPECT_NE(found.out.find(std::to_string(ids.at("Markdown-Seite")) + "\t"), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("Treffer: 1\n"), std::string::npos) << found.out;
    // This word stood only in the block with the navigation role, so no hit shows that removed
    // text is missing from the search too.
    EXPECT_NE(runTool({"search", out, "Seitenleiste"}).out.find("Treffer: 0\n"), std::string::npos);
}

// The body goes out as the parser understood it: what a browser would build
// from the page, written back as markup.
TEST_F(Import, BodyIsWrittenBackAsTheParserReadIt)
{
    // Each pair is a page body and the body expected in the database. Omitted end tags are filled
    // in, attribute values get double quotes, and comments, scripts and iframes vanish. The
    // no-break space and the dash have Windows-1252 bytes and stay characters, while the emoji,
    // U+1F600, becomes the reference 128512.
    const struct {
        std::string source, body;
    } cases[] = {
        // The browser adds the <tbody> itself, and gives SVG names their case back.
        {"<table><tr><td>1</td></tr></table>", "<table><tr><td>1</td></tr></table>"},
        {"<p title='a\"b&amp;c'>x<br>y<p>z", "<p title=\"a&quot;b&amp;c\">x<br>y</p><p>z</p>"},
        {"<my-widget data-x=1>t</my-widget><!-- weg -->", "<my-widget data-x=\"1\">t</my-widget>"},
        {"<svg viewBox='0 0 1 1'><clipPath id=c></clipPath><fancy-el></fancy-el></svg>",
         R"(<svg viewbox="0 0 1 1"><clippath id="c"></clippath><fancy-el></fancy-el></svg>)"},
        {"<style>p > a { color: red }</style><pre>a &lt; b</pre>",
         "<style>p > a { color: red }</style><pre>a &lt; b</pre>"},
        {"<picture><source srcset='../img/x.webp'><img src='../img/logo.png' srcset='../img/logo.png 2x'></picture>",
         "<picture><img src=\"data:image/png;base64,iVBORw0KGgprbGVpbg==\"></picture>"},
        {"<iframe src='x.html'></iframe><p>\xF0\x9F\x98\x80</p>", "<p>&#128512;</p>"},
        {"<ul><li>a<li>b</ul><p>x&nbsp;&mdash;<input disabled><hr/>",
         "<ul><li>a</li><li>b</li></ul><p>x\xC2\xA0\xE2\x80\x94<input disabled=\"\"></p><hr>"},
        {"<template><b>t</b></template><script>if (a < b) document.write('</div>');</script><p>z</p>",
         "<template><b>t</b></template><p>z</p>"},
    };
    // The pages lie one folder below src, which is why the sources above reach the images through
    // "../img/". The number in the title leads back to the case after the import.
    for (size_t i = 0; i < std::size(cases); ++i)
        page("faelle/" + std::to_string(i) + ".html", "Fall " + std::to_string(i), cases[i].source);
    const std::string out = dir.file("doku.db");
    ASSERT_EQ(import(out).exitCode, 0);
    const json d = dump(out);
    const auto ids = idsByTitle(d);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(article(d, ids.at("Fall " + std::to_string(i)))["load"]["body"], cases[i].body) << cases[i].source;
}

TEST_F(Import, RefusesWrongUseAndUnreadableInput)
{
    const std::string out = dir.file("doku.db");
    // The output file exists beforehand with known content, so a refused run that touched it would
    // be noticed.
    qdtest::writeFile(out, "alt");
    // Exit code 2 stands for wrong arguments, 1 for input that can't be used. The folder src/img
    // exists but holds only images, hence no pages.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"import", dir.file("src"), out}, 2, "--name DBNAME angeben"},
        {{"import", dir.file("src"), out, "--name", "a/b"}, 2, "schlichter Ordnername"},
        {{"import", dir.file("fehlt"), out, "--name", "Doku"}, 1, "ist nicht vorhanden"},
        {{"import", dir.file("src/img"), out, "--name", "Doku"}, 1, "gibt es keine Seiten"},
        {{"import", dir.file("src"), out, "--name", "Doku", "--previous", dir.file("alt.db")},
         1,
         "der vorigen Ausgabe fehlt"},
    };
    for (const Case& c : cases) {
        const auto result = runTool(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
        // Both streams are searched, so the test does not fix which of them carries the message.
        EXPECT_NE((result.out + result.err).find(c.message), std::string::npos) << result.out << result.err;
        EXPECT_EQ(qdtest::readFile(out), "alt") << c.message; // the old output stays
    }
}

TEST(ToolBuild, CreatesTheOutputFolder)
{
    qdtest::TempDir dir;
    qdtest::writeFile(dir.file("m.json"), qdtest::demoManifest());
    // Neither a nor a/b exists yet; only the temporary folder itself has been created.
    const std::string out = dir.file("a/b/demo.db");
    const auto result = runTool({"build", dir.file("m.json"), out});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(out));
}

// Serves db on port until the object ends.
class Served {
public:
    Served(const std::string& db, int port, const std::string& errFile)
    {
        // Waiting for a first line of output means that a client isn't started before the server
        // has reported in. If the child can't be started, no line is read and started() stays
        // false.
        started_ = child_.start({QUILLDEX_TOOL_PATH, "serve", db, "--port", std::to_string(port)}, errFile) &&
                   !child_.firstLine().empty();
    }
    bool started() const { return started_; }

private:
    qdtest::ChildProcess child_;
    bool started_ = false;
};

std::set<std::string> fetchedTitles(const std::string& updateOutput)
{
    std::set<std::string> titles;
    // The group takes the title up to the end of the line. Collecting into a set makes the result
    // independent of the order in which articles arrive.
    const std::regex fetched(R"(Artikel geladen: ([^\n]*)\n)");
    for (auto it = std::sregex_iterator(updateOutput.begin(), updateOutput.end(), fetched);
         it != std::sregex_iterator(); ++it)
        titles.insert((*it)[1]);
    return titles;
}

TEST_F(Import, NextEditionKeepsIdsAndAnUpdateFetchesOnlyWhatChanged)
{
    // One port serves the whole test, because its address is written into the databases and the
    // installed copy asks there again when it updates.
    const int port = qdtest::unusedPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/update.php";
    const std::string v1 = dir.file("v1.db"), v2 = dir.file("v2.db"), v3 = dir.file("v3.db");
    ASSERT_EQ(import(v1, {"--update-url", url}).exitCode, 0);
    const std::string programDir = dir.file("programm");
    std::filesystem::create_directories(programDir);
    {
        // The inner block ends the first server before the second one is started on the same port.
        Served served(v1, port, dir.file("serve1.err"));
        ASSERT_TRUE(served.started());
        const auto install = runTool({"install", "--dir", programDir, url});
        ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
        // A first installation has nothing yet, so all five pages are fetched.
        EXPECT_EQ(fetchedTitles(install.out).size(), 5u) << install.out;
    }

    // Beta changes, Gamma is new, Alpha is only touched (same content, new
    // time), the Markdown page goes.
    page("guide/b.html", "Beta \xE2\x80\x94 Beispiel-Doku", "<h1>Beta</h1><p>Neu geschrieben</p>");
    page("guide/gamma.html", "Gamma \xE2\x80\x94 Beispiel-Doku", "<p>Ganz neu</p>");
    // An hour ahead, so the file time differs clearly from that of the first import, however
    // coarse the file system's clock is.
    std::filesystem::last_write_time(src("a.html"),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    std::filesystem::remove(src("guide/tief/c.md"));
    const auto second = import(v2, {"--update-url", url, "--previous", v1});
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    // Only Beta counts as changed: Alpha has a new file time but the same content. Gamma is the
    // new page and the Markdown page the one that went.
    EXPECT_NE(second.out.find("Gegenüber der vorigen Ausgabe: 1 geändert, 1 neu, 1 entfallen\n"), std::string::npos)
        << second.out;

    const json d1 = dump(v1), d2 = dump(v2);
    auto ids1 = idsByTitle(d1), ids2 = idsByTitle(d2);
    for (const char* kept : {"Handbuch", "Alpha", "Anleitung", "Beta"}) EXPECT_EQ(ids1.at(kept), ids2.at(kept)) << kept;
    // The maximum is taken over the first edition, including the removed page. Taken over the
    // second one, it would miss the case where Gamma gets the id that has just become free.
    int highest = 0;
    for (const auto& [title, id] : ids1) highest = std::max(highest, id);
    EXPECT_GT(ids2.at("Gamma"), highest); // not the id of the page that went
    // The article's date follows the content and not the file time, so the touched page keeps its
    // old date while the rewritten Beta gets a new one.
    EXPECT_EQ(article(d1, ids1.at("Alpha"))["Date"], article(d2, ids2.at("Alpha"))["Date"]);
    EXPECT_NE(article(d1, ids1.at("Beta"))["Date"], article(d2, ids2.at("Beta"))["Date"]);
    EXPECT_GT(d2["statistik"]["Stand"], d1["statistik"]["Stand"]);
    // Links in the new edition lead to its articles.
    EXPECT_NE(std::string(article(d2, ids2.at("Handbuch"))["load"]["body"])
                  .find("qd://" + std::to_string(ids2.at("Beta")) + "/"),
              std::string::npos);

    {
        Served served(v2, port, dir.file("serve2.err"));
        ASSERT_TRUE(served.started());
        // No address is given here; the tool has to take it from the installed copy.
        const auto update = runTool({"update", "--dir", programDir});
        EXPECT_EQ(update.exitCode, 0) << update.out << update.err;
        // Handbuch links to Beta but is not fetched again: Beta kept its id, so the link in the
        // stored body is unchanged.
        EXPECT_EQ(fetchedTitles(update.out), (std::set<std::string>{"Beta", "Gamma"})) << update.out;
        EXPECT_NE(update.out.find("2 neue Artikel hinzugefügt oder aktualisiert"), std::string::npos) << update.out;
    }
    // The installed copy is now the new edition, article for article.
    const json installed = dump(programDir + "/Doku/Articles.db");
    // Compares the complete article entries, ids and dates included, and so also proves that the
    // removed page is gone from the installed copy.
    EXPECT_EQ(installed["articles"], d2["articles"]);

    // Nothing changed: the same edition date, so readers are offered nothing.
    const auto third = import(v3, {"--update-url", url, "--previous", v2});
    ASSERT_EQ(third.exitCode, 0) << third.out << third.err;
    EXPECT_NE(third.out.find("0 geändert, 0 neu, 0 entfallen (keine neue Ausgabe)"), std::string::npos) << third.out;
    // Byte for byte the same, which holds only if no fresh time stamp or new id gets into an
    // edition without changes.
    EXPECT_EQ(qdtest::readFile(v3), qdtest::readFile(v2));
}

} // namespace
