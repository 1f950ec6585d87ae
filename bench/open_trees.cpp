// bench_open_trees DB: what opening a database in the viewer costs, as a
// process of its own for BM_Open: the file opened with its index, both
// trees filled, every article visited. Prints the number of articles.
#include <cstdio>
#include <exception>

#include "core/db/read/HeaderPart.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: bench_open_trees DB\n");
        return 2;
    }
    try {
        qd::TQDHeaderPart header(argv[1], true);
        if (!header.CheckDatabase("")) return 1;
        qd::TVirtualTree articles, keyWords;
        header.SetArticleTree(&articles);
        header.SetKeyWordTree(&keyWords);
        header.FillTrees();
        size_t count = 0;
        for (qd::TVirtualNode* n = articles.GetFirst(); n; n = articles.GetNext(n))
            if (n->Data()->Kind == qd::nkArticle) ++count;
        std::printf("%zu\n", count);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
