// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool dump DB: the whole database file as one JSON object.
#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

#include "ProgramDirOption.h"
#include "ToolCommand.h"
#include "core/Exceptions.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/text/Cp1252.h"

namespace qdtool {
namespace {

using nlohmann::ordered_json;

// The JSON of a tree nests one level per category level, and both building
// and printing it recurse: deeper trees are refused with a message.
constexpr int kMaxDumpDepth = 1000;

// Depth of the deepest node, a root counting as 1 and an empty tree as 0. Walks with its own stack
// instead of recursing, so that it can measure a tree which would be too deep for nodeJson.
int treeDepth(const qd::TVirtualTree& tree)
{
    std::vector<std::pair<const qd::TVirtualNode*, int>> pending;
    pending.reserve(static_cast<size_t>(tree.RootCount()));
    for (int i = 0; i < tree.RootCount(); ++i) pending.emplace_back(tree.Root(i), 1);
    int deepest = 0;
    while (!pending.empty()) {
        // Binds to a copy of the pair: pop_back destroys the stored one, and the loop below may
        // reallocate the vector while node and depth are still in use.
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (int i = 0; i < node->ChildCount(); ++i) pending.emplace_back(node->Child(i), depth + 1);
    }
    return deepest;
}

// Calls itself for the children, using one stack frame per tree level; a very deep tree must
// therefore be refused beforehand.
ordered_json nodeJson(const qd::TVirtualNode& node)
{
    const qd::TNodeObj& obj = *node.Data();
    ordered_json j;
    j["Caption"] = utf8(obj.Caption);
    j["Kind"] = obj.Kind;
    j["Description"] = utf8(obj.Description);
    j["ID"] = obj.ID;
    j["Date"] = obj.Date;
    j["Loaded"] = obj.Loaded;
    // Starts as an explicit array so that a leaf gives [] and not null.
    ordered_json children = ordered_json::array();
    for (int i = 0; i < node.ChildCount(); ++i) children.push_back(nodeJson(*node.Child(i)));
    j["children"] = std::move(children);
    return j;
}

ordered_json treeJson(const qd::TVirtualTree& tree)
{
    ordered_json nodes = ordered_json::array();
    for (int i = 0; i < tree.RootCount(); ++i) nodes.push_back(nodeJson(*tree.Root(i)));
    return nodes;
}

// Loads one article into the shared reader and copies its parts to JSON before the next Load. A
// failed load returns an object holding just "error", so no parts of the failed article are mixed
// in.
ordered_json loadJson(qd::TQDArticlePart& article, int32_t id)
{
    ordered_json j;
    try {
        article.Load(id);
    } catch (const qd::Exception& e) {
        j["error"] = utf8(e.what());
        return j;
    }
    ordered_json refs = ordered_json::array();
    for (const auto& r : article.Verweise)
        refs.push_back({{"ID", r.ID}, {"Title", utf8(r.Title)}, {"Description", utf8(r.Description)}});
    ordered_json authors = ordered_json::array();
    for (const auto& a : article.Autoren)
        authors.push_back({{"Name", utf8(a.Name)}, {"Mail", utf8(a.Mail)}, {"Homepage", utf8(a.Homepage)}});
    ordered_json history = ordered_json::array();
    for (const auto& v : article.Verlauf) history.push_back({{"Date", v.Date}, {"Kommentar", utf8(v.Kommentar)}});
    j["refs"] = std::move(refs);
    j["authors"] = std::move(authors);
    j["history"] = std::move(history);
    j["body"] = utf8(article.Body);
    return j;
}

// Lists the articles in index order and survives damage to single ones. A header that cannot be
// read gives a row of ID and "error" without "load"; a failure in the later load step puts the
// error inside "load" and keeps the header fields.
ordered_json articlesJson(const std::string& fileName, const std::string& dbName)
{
    ordered_json list = ordered_json::array();
    qd::TQDArticlePart article(dbName, fileName);
    const auto index = article.Container().IndexList; // keep the list alive while loading
    for (const qd::TIndexListEntry& entry : index->entries()) {
        ordered_json j;
        try {
            // No header found is not an error here: the row then shows the values of a default
            // TArticleHeader, while the load step below still goes by entry.ID.
            const qd::TArticleHeader h =
                article.Container().ReadArticleByID(entry.ID, false).value_or(qd::TArticleHeader{});
            j = {{"ID", h.ID},
                 {"Title", utf8(h.Title)},
                 {"Description", utf8(h.Description)},
                 {"Date", h.Date},
                 {"DataOffset", h.DataOffset},
                 {"BodyLength", h.BodyLength},
                 {"KeyWordCount", h.KeyWordCount},
                 {"Loaded", h.Loaded}};
        } catch (const qd::Exception& e) {
            // Takes the ID from the index entry, since the header that would have supplied it was
            // not read.
            j = {{"ID", entry.ID}, {"error", utf8(e.what())}};
            list.push_back(std::move(j));
            continue;
        }
        j["load"] = loadJson(article, entry.ID);
        list.push_back(std::move(j));
    }
    return list;
}

// Collects the whole dump in memory and prints it at the end, so an exception on the way leaves
// stdout without half a JSON object.
int runDump(const Args& args)
{
    const Args rest = ArgReader(args).positional();
    if (rest.size() != 1) throw UsageError{"DB angeben"};
    const std::string fileName = databaseFileArgument(rest[0]);
    qd::TQDHeaderPart header(fileName, true);
    if (!header.Exists) throw qd::EQDDatabaseException("Die Datei '" + fileName + "' ist nicht vorhanden.");

    ordered_json out;
    out["head"] = {{"FormatVersion", header.Head.FormatVersion},
                   {"Digest", utf8(header.Head.Digest)},
                   {"TreeStart", header.Head.TreeStart},
                   {"DataStart", header.Head.DataStart}};
    const qd::TDatenbankInfo& info = header.Info;
    out["info"] = {{"DBName", utf8(info.DBName)},           {"Beschreibung", utf8(info.Beschreibung)},
                   {"Herausgeber", utf8(info.Herausgeber)}, {"Mail", utf8(info.Mail)},
                   {"Homepage", utf8(info.Homepage)},       {"UpdateURL", utf8(info.UpdateURL)},
                   {"OnlineURL", utf8(info.OnlineURL)}};
    out["statistik"] = {{"KategorieCount", header.Statistik.KategorieCount},
                        {"ArticleCount", header.Statistik.ArticleCount},
                        {"Stand", header.Statistik.Stand}};
    out["editorial"] = utf8(header.Editorial);

    // Both trees have to be handed to the header before FillTrees runs, as that call is what fills
    // them.
    qd::TVirtualTree articleTree, keyWordTree;
    header.SetArticleTree(&articleTree);
    header.SetKeyWordTree(&keyWordTree);
    bool aborted = false;
    std::string treeError;
    // A failure while reading the trees does not end the dump: whatever nodes they hold by then
    // are still written, and "aborted" or "treeError" tells the reader of the output that they may
    // be incomplete.
    try {
        header.FillTrees();
    } catch (const qd::EAbort&) {
        aborted = true;
    } catch (const qd::Exception& e) {
        treeError = e.what();
    }
    // Has to come before treeJson, which recurses. A depth of 1000 passes, 1001 throws.
    if (treeDepth(articleTree) > kMaxDumpDepth)
        throw qd::Exception(qd::ansi("Der Kategoriebaum der Datei '") + fileName + qd::ansi("' ist tiefer als ") +
                            std::to_string(kMaxDumpDepth) + qd::ansi(" Ebenen und kann nicht ausgegeben werden."));
    out["articleTree"] = treeJson(articleTree);
    out["keywordTree"] = treeJson(keyWordTree);
    if (aborted) out["aborted"] = true;
    if (!treeError.empty()) out["treeError"] = utf8(treeError);
    out["articles"] = articlesJson(fileName, header.Info.DBName);
    // The JSON library throws when it prints a string that is not valid UTF-8, which is why the
    // database texts above go through utf8().
    std::cout << out.dump(2) << "\n";
    return 0;
}

const ToolCommandRegistration registration({"dump", "dump DB", runDump});

} // namespace
} // namespace qdtool
