/*
 * Checks a browser-style visit history: Visit appends an entry and makes it current, while going
 * back is just an assignment to ItemIndex. Entries ahead of the current one last only until the
 * next Visit. The menu helpers take position and limit as arguments, so one constant list serves
 * every case.
 */
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "core/db/store/ArticleHistoryList.h"

namespace {

// Entry i gets ArticleID 100 + i, so the 102 expected below names the entry at index 2.
qd::TQDArticleHistoryList historyOf(int count)
{
    qd::TQDArticleHistoryList list;
    for (int i = 0; i < count; ++i) list.Visit({"Titel " + std::to_string(i), "Demo", 100 + i});
    return list;
}

TEST(ArticleHistoryList, VisitAfterGoingBackDropsTheEntriesAhead)
{
    auto list = historyOf(5);
    EXPECT_EQ(list.ItemIndex, 4);
    EXPECT_TRUE(list.CanGoBack());
    EXPECT_FALSE(list.CanGoForward());

    list.ItemIndex = 2; // went back twice
    EXPECT_TRUE(list.CanGoForward());
    // From index 2 of 5 entries, the visit drops indexes 3 and 4 and appends one: 4 entries,
    // current index 3.
    list.Visit({"Neu", "Andere", 7});
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.ItemIndex, 3);
    EXPECT_EQ(list.Items(2).ArticleID, 102);
    EXPECT_EQ(list.Items(3).Text(), "[Andere] Neu");
    EXPECT_FALSE(list.CanGoForward());
}

TEST(ArticleHistoryList, FirstVisitIsIndexZeroWithoutBack)
{
    qd::TQDArticleHistoryList list;
    // An empty list reports index 0 too, so only Count tells it from a list with one entry.
    EXPECT_EQ(list.ItemIndex, 0);
    EXPECT_FALSE(list.CanGoBack());
    EXPECT_FALSE(list.CanGoForward());
    list.Visit({"A", "Demo", 1});
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.ItemIndex, 0);
    EXPECT_FALSE(list.CanGoBack());
    EXPECT_THROW(list.Items(1), qd::EAssertionFailed);
    EXPECT_THROW(list.Items(-1), qd::EAssertionFailed);
}

TEST(ArticleHistoryList, MenuIndexesNearestFirstAndLimited)
{
    const auto list = historyOf(10);
    struct Case {
        int index, max;
        std::vector<int> back, forward;
    } cases[] = {
        {9, 3, {8, 7, 6}, {}},
        {9, 0, {}, {}},
        {0, 10, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {4, 2, {3, 2}, {5, 6}},
        {4, 10, {3, 2, 1, 0}, {5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.BackMenuIndexes(c.index, c.max), c.back) << c.index << "/" << c.max;
        EXPECT_EQ(list.ForwardMenuIndexes(c.index, c.max), c.forward) << c.index << "/" << c.max;
    }
    EXPECT_TRUE(qd::TQDArticleHistoryList().BackMenuIndexes(0, 10).empty());
    EXPECT_TRUE(qd::TQDArticleHistoryList().ForwardMenuIndexes(0, 10).empty());
}

} // namespace
