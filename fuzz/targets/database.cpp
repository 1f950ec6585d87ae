// Opening a database file: the header reader with and without index (the
// discovery opens it without), the version and name check, filling both
// trees and the article tree alone (as a search does), and the indexed
// header records.
#include "FuzzSupport.h"
#include "core/db/read/HeaderPart.h"

QD_FUZZ_TARGET("database")
{
    using namespace qdfuzz;
    static const std::string file = Workspace::get().databaseFile("Demo", "Articles.db");
    writeFile(file, {reinterpret_cast<const char*>(data), size});

    guarded([&] {
        qd::TQDHeaderPart reader(file, false);
        reader.CheckDatabase("Demo");
    });
    guarded([&] {
        qd::TQDHeaderPart reader(file, true);
        qd::TVirtualTree articles, keyWords;
        reader.SetArticleTree(&articles);
        reader.SetKeyWordTree(&keyWords);
        guarded([&] { reader.FillTrees(); });
        // Every node stands for a record of at least 41 bytes of the file.
        check(articles.TotalCount() + keyWords.TotalCount() <= 2 * (size / 41) + 2, "more nodes than the file holds");
        articles.ForEach([](qd::TVirtualNode* node) { check(node->Data() != nullptr, "node without payload"); });
        keyWords.ForEach([](qd::TVirtualNode* node) { check(node->Data() != nullptr, "node without payload"); });

        // Read alone, the article tree is the one read beside the keywords.
        qd::TVirtualTree alone;
        reader.SetArticleTree(&alone);
        reader.SetKeyWordTree(nullptr);
        guarded([&] { reader.FillTrees(); });
        check(alone.TotalCount() == articles.TotalCount(), "the article tree differs without the keyword tree");

        qd::TQDStream stream(file, true, qd::omReadShared);
        const qd::TQDIndexList& index = *stream.IndexList;
        for (int i = 0; i < index.Count() && i < 64; ++i) {
            (void)reader.GetArticleHeader(index.Items(static_cast<size_t>(i)).ID);
        }
    });
}
