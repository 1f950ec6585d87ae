// The scan on several threads hands out, in list order, exactly what the
// engine says for one article after the other.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Exceptions.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/db/read/HeaderPart.h"
#include "core/search/ArticleScan.h"
#include "core/search/StripHTMLTags.h"
#include "support/GuardCorpus.h"
#include "support/TestSupport.h"

using namespace qd;

namespace {

class ArticleScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file_ = dir_.file("Articles.db");
        qdtest::writeFile(file_, buildDatabase(qdtest::guardCorpus(300, 11)));
        TQDHeaderPart header(file_, true);
        header.SetArticleTree(&tree_);
        header.SetKeyWordTree(&keyWords_);
        header.FillTrees();
        for (TVirtualNode* n = tree_.GetFirst(); n; n = tree_.GetNext(n))
            if (n->Data()->Kind == nkArticle) articles_.push_back(n->Data());
    }

    static TSearchOptions options(const char* text, TSearchLogic logic, bool orderByHits)
    {
        TSearchOptions o;
        o.Range = {srCaption, srDescription, srArticle};
        o.Logic = logic;
        o.IgnoreCase = true;
        o.OrderByHits = orderByHits;
        o.SearchText = ansi(text);
        return o;
    }

    // One article after the other through the article reader and one engine.
    std::vector<std::pair<bool, int>> oneByOne(const TSearchOptions& o)
    {
        TQDArticlePart reader("Waechter", file_);
        TQDSearch engine;
        engine.SetOptions(o);
        std::vector<std::pair<bool, int>> outcomes;
        std::string text;
        for (const TNodeObj* a : articles_) {
            text.clear();
            if (a->Loaded) {
                reader.Load(a->ID);
                TStripHTMLTags::StripInto(reader.Body, text);
            }
            int hits = 0;
            const bool match = engine.SearchArticle(a->Caption, a->Description, text, hits);
            outcomes.emplace_back(match, hits);
        }
        return outcomes;
    }

    qdtest::TempDir dir_;
    std::string file_;
    TVirtualTree tree_, keyWords_;
    std::vector<const TNodeObj*> articles_;
};

} // namespace

TEST_F(ArticleScanTest, EveryThreadCountAndChunkSizeGivesTheOneByOneOutcomes)
{
    const TArticleBodies map("Waechter", file_);
    for (const TSearchOptions& o : {options("hamburg", slNone, true), options("Hafen elbe", slOr, true),
                                    options("netz router", slAnd, false)}) {
        const auto expected = oneByOne(o);
        for (unsigned threads : {1u, 2u, 5u})
            for (size_t chunk : {size_t{1}, size_t{7}, size_t{0}, size_t{1000}}) {
                TArticleScan scan(o, &map, articles_, threads, chunk);
                std::vector<std::pair<bool, int>> actual;
                while (!scan.AtEnd()) {
                    const TScanOutcome outcome = scan.Next();
                    actual.emplace_back(outcome.Match, outcome.Hits);
                }
                EXPECT_EQ(actual, expected) << o.SearchText << ", " << threads << " threads, chunks of " << chunk;
            }
    }
}

TEST_F(ArticleScanTest, AnErrorComesInItsPlaceAndStays)
{
    // The last loaded article in the file is cut short.
    std::vector<size_t> loaded;
    for (size_t i = 0; i < articles_.size(); ++i)
        if (articles_[i]->Loaded) loaded.push_back(i);
    ASSERT_GT(loaded.size(), 10u);
    const size_t failing = loaded.back();
    {
        TQDArticlePart reader("Waechter", file_);
        reader.Load(articles_[failing]->ID);
        const int64_t end = std::filesystem::file_size(file_) - reader.Body.size() / 2 - 1;
        ASSERT_GT(reader.Body.size(), 4u);
        std::filesystem::resize_file(file_, static_cast<uintmax_t>(end));
    }
    const TArticleBodies map("Waechter", file_);
    for (unsigned threads : {1u, 4u}) {
        TArticleScan scan(options("hamburg", slOr, true), &map, articles_, threads, 3);
        for (size_t i = 0; i < failing; ++i) scan.Next();
        EXPECT_THROW(scan.Next(), EReadError) << threads;
        EXPECT_THROW(scan.Next(), EReadError) << "again, " << threads;
    }
}
