// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "core/db/write/DatabaseWriter.h"
#include "support/TestSupport.h"
#include "tool/ToolRunner.h"

using nlohmann::json;
using qdtest::runTool;
using qdtest::TempDir;

namespace {

// Feeds JSON manifests to the tool's build command, reads the resulting database files back with
// its dump command and compares the printed JSON with what the manifest says. Expected values are
// either derived from the same manifest by manifestTree and manifestArticles, or written out in
// the test. dump is for files that must be readable, as it expects exit code 0; tests of failures
// call runTool themselves and look at exit code and error text. The last test also writes a file
// directly with writeDatabaseFile, to get a tree deeper than build accepts.
json dump(const std::string& file)
{
    const auto result = runTool({"dump", file});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return json::parse(result.out);
}

// The category tree a manifest describes, in the shape dump prints it (dates
// left out). Top-level categories may stand without their wrapper.
json manifestTree(const json& items, int categoryKind)
{
    // Starts as an array and not as null, so that a category without items compares equal to the
    // empty children list in the dump.
    json nodes = json::array();
    for (const json& item : items) {
        // Items with a raw_tag add no node to the expected tree.
        if (item.contains("raw_tag")) continue;
        if (item.contains("article")) {
            const json& a = item["article"];
            nodes.push_back({{"Caption", a.value("title", "")},
                             {"Kind", 2},
                             {"Description", a.value("description", "")},
                             {"ID", a["id"]},
                             {"Loaded", a.value("loaded", false)},
                             {"children", json::array()}});
            continue;
        }
        // A category is either wrapped as {"category": {...}} or is the item itself.
        const json& c = item.contains("category") ? item["category"] : item;
        // The caller passes kind 0 for the top level and the recursion passes 1 for everything
        // below, however deep; articles are kind 2. A category has no id of its own, so ID is 0
        // and Loaded is false.
        nodes.push_back({{"Caption", c.value("name", "")},
                         {"Kind", categoryKind},
                         {"Description", c.value("description", "")},
                         {"ID", 0},
                         {"Loaded", false},
                         {"children", manifestTree(c.value("items", json::array()), 1)}});
    }
    return nodes;
}

// Works on a copy, so the caller's dump keeps its dates. They have to go because manifestTree
// produces no Date key and the comparison is exact.
json withoutDates(json tree)
{
    for (json& node : tree) {
        node.erase("Date");
        node["children"] = withoutDates(node["children"]);
    }
    return tree;
}

// Every article of the manifest: id -> its object.
void manifestArticles(const json& items, std::map<int, json>& out)
{
    for (const json& item : items) {
        if (item.contains("article")) out[item["article"]["id"].get<int>()] = item["article"];
        // An article item also ends up as &item here, which is harmless: it has no "items", so
        // nothing below it is visited. Only a raw_tag gives null.
        const json* c = item.contains("category") ? &item["category"] : item.contains("raw_tag") ? nullptr : &item;
        if (c && c->contains("items")) manifestArticles((*c)["items"], out);
    }
}

} // namespace

TEST(ToolBuildDump, DumpShowsTheManifestsTreeAndArticles)
{
    // Mixes bare and wrapped categories, empty ones at several depths, and a missing article that
    // declares a length. Article 2 stands before article 1, so tree order and id order differ.
    const std::string bare = R"({"info": {"DBName": "B"}, "categories": [
        {"name": "Leer oben", "description": "ohne Inhalt"},
        {"number": 4, "name": "Nackt", "items": [
            {"article": {"id": 2, "title": "Zwei", "loaded": true, "body": "<p>zwei</p>"}},
            {"category": {"name": "Leer innen", "items": []}},
            {"category": {"name": "Nur Leeres", "items": [{"category": {"name": "Tief", "items": []}}]}},
            {"article": {"id": 1, "title": "Eins", "loaded": false, "body_length": 4711}}]},
        {"category": {"name": "Verpackt", "items": [{"article": {"id": 5, "title": "Fünf", "loaded": true, "body": ""}}]}},
        {"name": "Leer unten", "items": []}]})";
    // No article here has data, and article 9 gives no length either, so its expected BodyLength
    // is 0.
    const std::string onlyEmpty = R"({"info": {"DBName": "E"}, "categories": [{"category": {"name": "A"}},
        {"category": {"name": "B", "items": [{"category": {"name": "C"}}]}},
        {"name": "D", "items": [{"article": {"id": 9, "title": "Ohne Länge", "loaded": false}}]}]})";
    const std::string demo = qdtest::readFile(QUILLDEX_SOURCE_DIR "/data/demo/manifest.json");
    // Stops here if the demo file cannot be read, before json::parse throws on an empty text.
    ASSERT_FALSE(demo.empty());

    TempDir dir;
    for (const std::string& manifest : {qdtest::demoManifest(), demo, bare, onlyEmpty}) {
        const json source = json::parse(manifest);
        qdtest::writeFile(dir.file("m.json"), manifest);
        ASSERT_EQ(runTool({"build", dir.file("m.json"), dir.file("m.db")}).exitCode, 0) << manifest;
        const json d = dump(dir.file("m.db"));
        // d is const, and operator[] on a const json needs an existing key. The message is
        // evaluated only when the check fails, which is when treeError is there.
        EXPECT_FALSE(d.contains("treeError")) << d["treeError"];
        EXPECT_EQ(withoutDates(d["articleTree"]), manifestTree(source["categories"], 0)) << source["info"]["DBName"];

        std::map<int, json> expected;
        manifestArticles(source["categories"], expected);
        // Equal counts together with expected.at, which throws on an unknown id, make sure that
        // neither side has an article the other lacks.
        ASSERT_EQ(d["articles"].size(), expected.size());
        for (const json& record : d["articles"]) {
            const json& a = expected.at(record["ID"].get<int>());
            const bool loaded = a.value("loaded", false);
            // The file holds bodies in code page 1252, so the length must be counted after
            // conversion: an umlaut takes two bytes in UTF-8 but one here.
            const auto body = qd::utf8ToCp1252(a.value("body", ""));
            ASSERT_TRUE(body);
            EXPECT_EQ(record["Loaded"], loaded ? 1 : 0) << record["ID"];
            // In the manifest "B", article 2 is loaded and gives the 11 bytes of "<p>zwei</p>",
            // while article 1 is not and keeps its declared 4711.
            EXPECT_EQ(record["BodyLength"], loaded ? body->size() : a.value("body_length", 0)) << record["ID"];
            EXPECT_EQ(record["load"]["body"], loaded ? a.value("body", "") : "") << record["ID"];
        }
    }
}

TEST(ToolBuildDump, ManifestRoundTripsThroughTheFile)
{
    TempDir dir;
    qdtest::writeFile(dir.file("m.json"), qdtest::demoManifest());
    ASSERT_EQ(runTool({"build", dir.file("m.json"), dir.file("a.db")}).exitCode, 0);
    const json d = dump(dir.file("a.db"));

    // From here on the values are written out by hand, so an error shared by the tool and the
    // helpers above would still be noticed.
    EXPECT_EQ(d["head"]["FormatVersion"], 101);
    EXPECT_EQ(d["head"]["Digest"], "0123456789abcdefFEDCBA9876543210");
    EXPECT_EQ(d["info"]["DBName"], "Demo");
    EXPECT_EQ(d["statistik"]["ArticleCount"], 5);
    EXPECT_EQ(d["statistik"]["Stand"], 38047.0);
    EXPECT_EQ(d["editorial"], "<p>Willkommen</p>");
    EXPECT_EQ(d["articleTree"][0]["Description"], "Alles über Netze");
    EXPECT_EQ(d["articleTree"][0]["children"][1]["children"][0]["Caption"], "TCP");
    EXPECT_EQ(d["keywordTree"][0]["Caption"], "Hardware");
    EXPECT_FALSE(d.contains("aborted"));

    // Articles in index order, with what loading them gives.
    std::vector<int> ids;
    for (const json& a : d["articles"]) ids.push_back(a["ID"]);
    EXPECT_EQ(ids, (std::vector<int>{3, 7, 9, 12, 15}));
    // Position 1 in the index is article 7; the positions used below follow from the id list just
    // checked.
    const json& router = d["articles"][1];
    EXPECT_EQ(router["Loaded"], 1);
    EXPECT_EQ(router["KeyWordCount"], 2);
    EXPECT_EQ(router["load"]["body"], "<p>Ein Router verbindet Netze.</p>");
    EXPECT_EQ(router["load"]["refs"].size(), 3u);
    EXPECT_EQ(router["load"]["refs"][0]["Title"], "TCP");
    EXPECT_EQ(router["load"]["refs"][1]["ID"], 7);
    // Article 42 is not in this database: the reference keeps its id, and title and description
    // stay empty.
    EXPECT_EQ(router["load"]["refs"][2], json({{"ID", 42}, {"Title", ""}, {"Description", ""}}));
    EXPECT_EQ(router["load"]["authors"][0]["Mail"], "anna@example.org");
    EXPECT_EQ(router["load"]["history"][0]["Kommentar"], "Erstfassung");
    EXPECT_EQ(d["articles"][2]["load"]["body"], "<b>TCP</b> ist zuverlässig.");
    // Not downloaded yet: present without data.
    EXPECT_EQ(d["articles"][0]["Loaded"], 0);
    // The length is kept although loading gives an empty body.
    EXPECT_EQ(d["articles"][0]["BodyLength"], 120);
    EXPECT_EQ(d["articles"][0]["load"]["body"], "");
    EXPECT_EQ(d["articles"][3]["load"]["body"], "");
}

TEST(ToolBuildDump, HeaderOnlyKeepsTheTreeAndDropsTheData)
{
    TempDir dir;
    qdtest::writeFile(dir.file("m.json"), qdtest::demoManifest());
    ASSERT_EQ(runTool({"build", dir.file("m.json"), dir.file("h.db"), "--header-only"}).exitCode, 0);
    ASSERT_EQ(runTool({"build", dir.file("m.json"), dir.file("a.db")}).exitCode, 0);
    const json header = dump(dir.file("h.db"));
    const json full = dump(dir.file("a.db"));
    // Compared with dates included, since both files come from the same manifest.
    EXPECT_EQ(header["articleTree"], full["articleTree"]);
    EXPECT_EQ(header["head"]["DataStart"], full["head"]["DataStart"]);
    // The file ends exactly where the data would begin.
    EXPECT_EQ(qdtest::readFile(dir.file("h.db")).size(), static_cast<size_t>(header["head"]["DataStart"].get<int>()));
    // A loaded article whose block lies outside the file is named as damage.
    EXPECT_EQ(header["articles"][1]["load"]["error"].get<std::string>().rfind(
                  "Die Datenbank 'Demo' ist beschädigt (die Daten des Artikels ", 0),
              0u);
}

TEST(ToolBuildDump, ReportsAbortAndBadInputClearly)
{
    TempDir dir;
    // Category B declares 2001 articles and holds none. build writes the file all the same; it is
    // dump that stops at B, marks the result as aborted and keeps only A.
    qdtest::writeFile(dir.file("abort.json"), R"({"info": {"DBName": "X"}, "categories": [
        {"category": {"name": "A", "items": [{"article": {"id": 1, "title": "Eins", "loaded": true}}]}},
        {"category": {"name": "B", "articles_count": 2001, "items": []}}]})");
    ASSERT_EQ(runTool({"build", dir.file("abort.json"), dir.file("abort.db")}).exitCode, 0);
    const json aborted = dump(dir.file("abort.db"));
    EXPECT_EQ(aborted["aborted"], true);
    EXPECT_EQ(aborted["articleTree"].size(), 1u);

    struct Case {
        const char* manifest;
        const char* messagePart;
    };
    // In order: a letter that code page 1252 lacks, a missing database name, an id used twice, and
    // JSON that breaks off. The first two messages must name the place in the manifest.
    const Case cases[] = {
        {R"({"info": {"DBName": "X"}, "categories": [{"category": {"name": "Ω"}}]})", "categories[0].category.name"},
        {R"({"info": {}, "categories": []})", "info.DBName"},
        {R"({"info": {"DBName": "X"}, "categories": [{"category": {"items": [{"article": {"id": 1}}, {"article": {"id": 1}}]}}]})",
         "mehrfach"},
        {R"({"info": )", "JSON"},
    };
    for (const Case& c : cases) {
        qdtest::writeFile(dir.file("bad.json"), c.manifest);
        const auto result = runTool({"build", dir.file("bad.json"), dir.file("bad.db")});
        EXPECT_EQ(result.exitCode, 1) << c.manifest;
        EXPECT_NE(result.err.find(c.messagePart), std::string::npos) << result.err;
    }

    // 300 zero bytes exist as a file but do not make a readable database, so the error must come
    // from reading and not from opening.
    qdtest::writeFile(dir.file("short.db"), std::string(300, '\0'));
    const auto shortFile = runTool({"dump", dir.file("short.db")});
    EXPECT_EQ(shortFile.exitCode, 1);
    EXPECT_NE(shortFile.err.find("Stream-Lesefehler"), std::string::npos) << shortFile.err;
    EXPECT_EQ(runTool({"dump", dir.file("missing.db")}).exitCode, 1);
}

TEST(ToolBuildDump, ArticlesWithoutDataGetTheirBodysLengthAndAPlaceOfTheirOwn)
{
    TempDir dir;
    // Articles 2 and 3 carry a body but are not marked as loaded, so only the length of their text
    // counts. Article 3 gives both a body of 3 bytes and a body_length of 10.
    qdtest::writeFile(dir.file("m.json"),
                      R"({"info": {"DBName": "X"}, "categories": [{"category": {"name": "K", "items": [
        {"article": {"id": 1, "title": "Eins", "loaded": true, "body": "<p>eins</p>"}},
        {"article": {"id": 2, "title": "Zwei", "body": "abcdef"}},
        {"article": {"id": 3, "title": "Drei", "body": "abc", "body_length": 10}},
        {"article": {"id": 4, "title": "Vier", "loaded": true, "body": "<p>vier</p>"}}]}}]})");
    // The output folder is made on the way.
    ASSERT_EQ(runTool({"build", dir.file("m.json"), dir.file("neu/ordner/m.db")}).exitCode, 0);
    const json out = dump(dir.file("neu/ordner/m.db"));
    std::map<int, std::pair<int, int>> placed; // id -> offset, body length
    for (const json& a : out["articles"]) placed[a["ID"]] = {a["DataOffset"], a["BodyLength"]};
    EXPECT_EQ(placed[2].second, 6);
    // An explicit body_length wins over the length of the body.
    EXPECT_EQ(placed[3].second, 10);
    // Each block, present or not, has the room of its counts and body before the next.
    EXPECT_EQ(placed[1].first, 0);
    // Each block takes 12 bytes plus its body length, so the offsets are 0, 0 + 12 + 11 = 23, 23 +
    // 12 + 6 = 41 and 41 + 12 + 10 = 63. Articles without data reserve their room too.
    EXPECT_EQ(placed[2].first, placed[1].first + 12 + 11);
    EXPECT_EQ(placed[3].first, placed[2].first + 12 + 6);
    EXPECT_EQ(placed[4].first, placed[3].first + 12 + 10);
}

TEST(ToolBuildDump, DeepTreesEndInAMessage)
{
    TempDir dir;
    // Wraps a single article in the given number of nested categories.
    const auto chain = [](int levels) {
        std::string json = R"({"info": {"DBName": "X"}, "categories": [)";
        for (int i = 0; i < levels; ++i) json += R"({"category": {"name": "K", "items": [)";
        json += R"({"article": {"id": 1, "title": "Eins", "loaded": true}})";
        for (int i = 0; i < levels; ++i) json += "]}}";
        return json + "]}";
    };
    // Exactly the permitted depth must still build.
    qdtest::writeFile(dir.file("ok.json"), chain(qd::kMaxManifestDepth));
    EXPECT_EQ(runTool({"build", dir.file("ok.json"), dir.file("ok.db")}).exitCode, 0);
    // One level more pins the limit, and 100,000 levels must end in the same message with exit
    // code 1 and not in a crash.
    for (int levels : {qd::kMaxManifestDepth + 1, 100'000}) {
        qdtest::writeFile(dir.file("deep.json"), chain(levels));
        const auto result = runTool({"build", dir.file("deep.json"), dir.file("deep.db")});
        EXPECT_EQ(result.exitCode, 1) << levels;
        EXPECT_NE(result.err.find("tiefer als 256 Kategorie-Ebenen"), std::string::npos) << result.err;
    }

    // A file may hold any depth: 100,000 levels written without a manifest.
    qd::DatabaseSource source;
    source.Info.DBName = "X";
    auto top = std::make_unique<qd::SourceCategory>();
    // Points to the innermost category so far; the tree itself is owned from the top through the
    // unique_ptrs in Items.
    qd::SourceCategory* level = top.get();
    for (int i = 0; i < 100'000; ++i) {
        auto sub = std::make_unique<qd::SourceCategory>();
        sub->Name = "K" + std::to_string(i);
        // Taken before the move below, which leaves sub empty. The object stays where it is on the
        // heap, so the pointer remains valid.
        qd::SourceCategory* next = sub.get();
        level->Items.emplace_back(std::move(sub));
        level = next;
    }
    // Handed over only when the chain is complete: top and the 100,000 categories below it.
    source.Categories.emplace_back(std::move(top));
    qd::writeDatabaseFile(source, dir.file("chain.db"));
    // dump has its own limit of 1000 levels, apart from the 256 that build allows in a manifest.
    // runTool is called directly because exit code 1 is expected.
    const auto dumped = runTool({"dump", dir.file("chain.db")});
    EXPECT_EQ(dumped.exitCode, 1);
    EXPECT_NE(dumped.err.find("ist tiefer als 1000 Ebenen"), std::string::npos) << dumped.err;
}
