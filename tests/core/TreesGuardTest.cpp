// Opening faster must not change the trees: both trees of the guard corpus,
// of a copy whose filling stops silently in the middle and of one cut short
// in its category tree are compared, node by node and in order, with the
// record in tests/core/data/trees-guard.txt made by the plain filling. On a
// difference this run's trees are written to the temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/Exceptions.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/db/read/HeaderPart.h"
#include "support/GuardCorpus.h"
#include "support/TestSupport.h"

using namespace qd;

namespace {

void dump(std::ostream& out, const TVirtualTree& tree)
{
    for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        const TNodeObj& o = *n->Data();
        out << std::string(static_cast<size_t>(n->Level()), ' ') << int(o.Kind) << ' ' << o.ID << ' ' << o.Loaded << ' '
            << o.Date << " [" << o.Caption << "] [" << o.Description << "]\n";
    }
}

// Fills both trees from the bytes (or the article tree alone); the outcome
// and the trees as text.
std::string fillAndDump(const qdtest::TempDir& dir, const std::string& bytes, bool withKeyWords = true)
{
    const std::string file = dir.file("trees.db");
    qdtest::writeFile(file, bytes);
    TVirtualTree articles, keyWords;
    TQDHeaderPart header(file, false);
    header.SetArticleTree(&articles);
    if (withKeyWords) header.SetKeyWordTree(&keyWords);
    std::ostringstream out;
    try {
        header.FillTrees();
        out << "filled\n";
    } catch (const EAbort&) {
        out << "aborted\n";
    } catch (const EReadError&) {
        out << "read error\n";
    }
    out << "articles " << articles.TotalCount() << "\n";
    dump(out, articles);
    if (!withKeyWords) return out.str();
    out << "keywords " << keyWords.TotalCount() << "\n";
    dump(out, keyWords);

    // A keyword's article is the article tree's object, not a copy.
    std::map<int32_t, const TNodeObj*> objects;
    articles.ForEach([&](TVirtualNode* n) {
        if (n->Data()->Kind == nkArticle) objects[n->Data()->ID] = n->Data();
    });
    keyWords.ForEach([&](TVirtualNode* n) {
        if (n->Data()->Kind == nkArticle && objects[n->Data()->ID] != n->Data())
            out << "keyword " << n->Parent()->Data()->Caption << " holds a copy of article " << n->Data()->ID << "\n";
    });
    return out.str();
}

} // namespace

TEST(TreesGuard, BothTreesAreTheRecordedOnes)
{
    qdtest::TempDir dir;
    std::ostringstream out;
    const DatabaseSource source = qdtest::guardCorpus(420, 1509);
    const std::string header = buildDatabase(source, WriteOptions{true});
    out << "== whole\n" << fillAndDump(dir, header);

    DatabaseSource stopping = qdtest::guardCorpus(420, 1509);
    auto& third = std::get<std::unique_ptr<SourceCategory>>(stopping.Categories.at(2));
    third->ArticlesCount = 2001;
    out << "== stopped in the third category\n" << fillAndDump(dir, buildDatabase(stopping, WriteOptions{true}));

    qdtest::writeFile(dir.file("head.db"), header);
    const TFileHead head = TQDStream(dir.file("head.db"), false, omReadShared).ReadHead();
    const std::string cut = header.substr(0, static_cast<size_t>(head.TreeStart + (head.DataStart - head.TreeStart) / 2));
    out << "== cut in the middle\n" << fillAndDump(dir, cut);

    // Without a keyword tree (as a search reads it) the outcome and the
    // article tree are the same.
    for (const std::string& bytes : {header, buildDatabase(stopping, WriteOptions{true}), cut}) {
        const std::string both = fillAndDump(dir, bytes);
        EXPECT_EQ(fillAndDump(dir, bytes, false), both.substr(0, both.find("keywords ")));
    }

    const std::string expected =
        qdtest::readFile(std::string(QUILLDEX_SOURCE_DIR) + "/tests/core/data/trees-guard.txt");
    if (out.str() == expected) return;
    const auto written = std::filesystem::temp_directory_path() / "trees-guard.actual.txt";
    std::ofstream(written, std::ios::binary) << out.str();
    ADD_FAILURE() << "the trees differ from the record (or there is none); this run's trees are in " << written;
}
