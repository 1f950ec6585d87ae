// SPDX-License-Identifier: GPL-3.0-or-later
// The scan on several threads hands out, in list order, exactly what the
// engine says for one article after the other.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Exceptions.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/search/AllowedProcessors.h"
#include "core/search/ArticleScan.h"
#include "core/search/StripHTMLTags.h"
#include "support/GuardCorpus.h"
#include "support/SearchQuery.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::searchQuery;

namespace {

// Builds one database and the article list that the scans work on. articles_ points into the nodes
// of tree_, so the tree must stay unchanged while the list is in use.
class ArticleScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file_ = dir_.file("Articles.db");
        qdtest::writeFile(file_, buildDatabase(qdtest::guardCorpus(300, 11)));
        TQDHeaderPart header(file_, true);
        // Both trees have to be attached before FillTrees. The header reader goes away at the end
        // of SetUp, while the filled trees stay with the fixture.
        header.SetArticleTree(&tree_);
        header.SetKeyWordTree(&keyWords_);
        header.FillTrees();
        // Walks the tree in its own order and keeps only articles, not categories. This order is
        // the one in which outcomes must arrive.
        for (TVirtualNode* n = tree_.GetFirst(); n; n = tree_.GetNext(n))
            if (n->Data()->Kind == nkArticle) articles_.push_back(n->Data());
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
            // Cleared for each article, so one without data is searched with an empty text and not
            // with the body before it.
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
    // One mapping serves every scan below, including those that run several threads at once.
    const TArticleBodies map("Waechter", file_);
    for (const TSearchOptions& o : {searchQuery("hamburg", slNone, true), searchQuery("Hafen elbe", slOr, true),
                                    searchQuery("netz router", slAnd, false)}) {
        // Computed once for each query, since neither thread count nor chunk size may change the
        // outcome.
        const auto expected = oneByOne(o);
        // One thread is the plain case, and more let chunks finish out of order. A chunk size of 1
        // hands over after each article, and 0 must be accepted and give the same outcomes.
        for (unsigned threads : {1u, 2u, 5u})
            for (size_t chunk : {size_t{1}, size_t{7}, size_t{0}, size_t{1000}}) {
                TArticleScan whole(o, &map, articles_, threads, chunk);
                // Handed in one at a time: helpers start as chunks fill.
                TArticleScan streamed(o, &map, threads, chunk);
                for (const TNodeObj* article : articles_) streamed.Add(article);
                // Marks the end of the list after the last Add, before the outcomes are fetched.
                streamed.Close();
                for (TArticleScan* scan : {&whole, &streamed}) {
                    std::vector<std::pair<bool, int>> actual;
                    while (!scan->AtEnd()) {
                        const TScanOutcome outcome = scan->Next();
                        actual.emplace_back(outcome.Match, outcome.Hits);
                    }
                    EXPECT_EQ(actual, expected) << o.SearchText << ", " << threads << " threads, chunks of " << chunk
                                                << (scan == &streamed ? ", streamed" : "");
                }
            }
    }
}

TEST_F(ArticleScanTest, AnErrorComesInItsPlaceAndStays)
{
    // The last loaded article in the file is cut short.
    std::vector<size_t> loaded;
    for (size_t i = 0; i < articles_.size(); ++i)
        if (articles_[i]->Loaded) loaded.push_back(i);
    // Enough loaded articles must come before the damaged one, so that with chunks of 3 the error
    // does not fall into the first chunk.
    ASSERT_GT(loaded.size(), 10u);
    const size_t failing = loaded.back();
    {
        TQDArticlePart reader("Waechter", file_);
        reader.Load(articles_[failing]->ID);
        // Cuts away half of the last body plus one byte: of 10 bytes, 6 go and 4 stay. The cut
        // falls inside the body, so the counts before it remain readable and only the body is too
        // short.
        const int64_t end = std::filesystem::file_size(file_) - reader.Body.size() / 2 - 1;
        ASSERT_GT(reader.Body.size(), 4u);
        std::filesystem::resize_file(file_, static_cast<uintmax_t>(end));
    }
    // Opened after the cut, so opening succeeds and the damage shows only when the article itself
    // is reached.
    const TArticleBodies map("Waechter", file_);
    for (unsigned threads : {1u, 4u}) {
        TArticleScan scan(searchQuery("hamburg", slOr, true), &map, articles_, threads, 3);
        // These calls must all succeed, even if a helper thread has already met the damaged
        // article further on.
        for (size_t i = 0; i < failing; ++i) scan.Next();
        EXPECT_THROW(scan.Next(), EQDArticleDamaged) << threads;
        // Asking again must repeat the error, not skip ahead to the next article.
        EXPECT_THROW(scan.Next(), EQDArticleDamaged) << "again, " << threads;
    }
}

// Another program cuts the file short while a scan has it open (mapped):
// the damaged-file error, never a crash, and the outcomes before it exact.
TEST_F(ArticleScanTest, AFileCutShortUnderTheScanIsAReadError)
{
    // Taken while the file is whole, as the reference for the outcomes delivered before the cut is
    // met.
    const auto expected = oneByOne(searchQuery("hamburg", slOr, true));
    size_t lastLoaded = 0;
    for (size_t i = 0; i < articles_.size(); ++i)
        if (articles_[i]->Loaded) lastLoaded = i;
    TQDArticlePart reader("Waechter", file_);
    reader.Load(articles_[lastLoaded]->ID);
    const auto size = static_cast<int64_t>(std::filesystem::file_size(file_));
    // The last body lies at the end of the file; its first page goes, whole.
    const int64_t cut = (size - static_cast<int64_t>(reader.Body.size())) / 4096 * 4096;
    // For example, a file of 10000 bytes with a last body of 3000 gives 7000, rounded down to
    // 4096. Cutting at a page boundary matters because the rest of a partly kept page would read
    // as zeros instead of failing. Data between 4096 and 7000 is lost too, so an earlier article
    // may fail first.
    ASSERT_GT(cut, 0);
    for (unsigned threads : {1u, 4u}) {
        // Each round cuts its own copy, since file_ must stay whole for the next one.
        const std::string copy = dir_.file("Cut" + std::to_string(threads) + ".db");
        std::filesystem::copy_file(file_, copy);
        // Must be opened before the file is cut: the mapping then still covers the full old
        // length, which is the situation under test.
        const TArticleBodies bodies("Waechter", copy);
        std::filesystem::resize_file(copy, static_cast<uintmax_t>(cut));
        TArticleScan scan(searchQuery("hamburg", slOr, true), &bodies, articles_, threads, 3);
        // Declared outside the try block, because its value after the exception tells how far the
        // scan got.
        size_t at = 0;
        try {
            for (; at < articles_.size(); ++at) {
                const TScanOutcome outcome = scan.Next();
                EXPECT_EQ(std::make_pair(outcome.Match, outcome.Hits), expected[at]) << at << ", " << threads;
            }
        } catch (const EReadError&) {
        }
        // Also catches a scan that never throws: at would then equal the number of articles, which
        // is above lastLoaded.
        EXPECT_LE(at, lastLoaded) << threads << " threads: the cut body was matched";
        EXPECT_THROW(scan.Next(), EReadError) << "again, " << threads;
    }
}

TEST(AllowedProcessorsTest, TheQuotaCapsTheAffinityMask)
{
    struct Case {
        unsigned affinity;
        long long quota, period;
        unsigned expected;
    };
    // A quota of 0 or -1 means no limit. Otherwise quota divided by period is rounded up and
    // capped by the affinity: 150000/100000 gives 2, 10000/100000 gives 1, and 800000/100000 gives
    // 8 but stays at 2.
    const Case cases[] = {
        {4, 0, 0, 4},           {4, -1, 100000, 4},   {15, 200000, 100000, 2}, {15, 150000, 100000, 2},
        {2, 800000, 100000, 2}, {3, 10000, 100000, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(AllowedProcessorsFrom(c.affinity, c.quota, c.period), c.expected)
            << c.affinity << " " << c.quota << "/" << c.period;
    // The real value depends on the machine running the test, so only the lower bound can be
    // checked.
    EXPECT_GE(AllowedProcessors(), 1u);
}
