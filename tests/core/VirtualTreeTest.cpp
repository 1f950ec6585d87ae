/*
 * Checks a tree of payload nodes for sorting, depth-first walking, removal, payload ownership and
 * observer calls. The tests compare short strings: order() flattens a tree into captions with
 * sibling indexes, and RecordingObserver turns change calls into a log, so one comparison covers
 * both content and sequence.
 */
#include <gtest/gtest.h>

#include "core/db/tree/VirtualTree.h"

using namespace qd;

namespace {

bool hitsLess(const TNodeObj& a, const TNodeObj& b) { return a.Hits < b.Hits; }

TNodeObj withHits(const std::string& caption, int hits)
{
    TNodeObj obj(0, caption, "", 0);
    obj.SetHits(hits);
    return obj;
}

// The number is the position among siblings, not in the whole walk: "a10" is caption "a1" at index
// 0.
std::string order(const TVirtualTree& tree)
{
    std::string out;
    tree.ForEach([&](TVirtualNode* n) { out += n->Data()->Caption + std::to_string(n->Index()); });
    return out;
}

struct RecordingObserver : TreeObserver {
    std::string log;
    void beginReset() override { log += "R("; }
    void endReset() override { log += ")"; }
    void beginInsert(TVirtualNode*, int row) override { log += "I" + std::to_string(row); }
    void beginRemove(TVirtualNode*, int row) override { log += "D" + std::to_string(row); }
};

} // namespace

TEST(VirtualTree, DescendingSortKeepsTiesInPreviousOrder)
{
    TVirtualTree tree;
    for (auto [caption, hits] : {std::pair{"a", 1}, {"b", 3}, {"c", 1}, {"d", 3}, {"e", 2}})
        tree.AddChild(nullptr, withHits(caption, hits));
    // Hits 3 (b, d) come first, then 2 (e), then 1 (a, c). Reversing an ascending result would put
    // d before b.
    tree.SortAll(hitsLess, true);
    EXPECT_EQ(order(tree), "b0d1e2a3c4");
}

TEST(VirtualTree, WalksDepthFirstAndRemovesInOnePass)
{
    TVirtualTree tree;
    TVirtualNode* a = tree.AddChild(nullptr, TNodeObj("a", "", 0));
    tree.AddChild(a, TNodeObj("a1", "", 1));
    TVirtualNode* a2 = tree.AddChild(a, TNodeObj("a2", "", 1));
    tree.AddChild(a2, TNodeObj("x", "", 2));
    tree.AddChild(nullptr, TNodeObj("b", "", 0));
    EXPECT_EQ(order(tree), "a0a10a21x0b1");
    EXPECT_EQ(tree.TotalCount(), 5u);
    EXPECT_EQ(a2->Child(0)->Level(), 2);

    // Node x goes with its parent a2, so the count falls from 5 to 3.
    tree.RemoveChildrenIf(a, [](TVirtualNode* n) { return n->Data()->Caption == "a2"; });
    EXPECT_EQ(order(tree), "a0a10b1");
    EXPECT_EQ(tree.TotalCount(), 3u);
    tree.DeleteNode(tree.Root(0));
    EXPECT_EQ(order(tree), "b0");
    EXPECT_EQ(tree.TotalCount(), 1u);
}

TEST(VirtualTree, BorrowedPayloadsStayWithTheirOwner)
{
    TVirtualTree owner, borrower;
    TVirtualNode* node = owner.AddChild(nullptr, TNodeObj(5, "Artikel", "", 0));
    borrower.AddBorrowedChild(nullptr, node->Data());
    borrower.Root(0)->Data()->SetHits(4);
    EXPECT_EQ(node->Data()->Hits, 4);
    borrower.Clear();
    EXPECT_EQ(node->Data()->Caption, "Artikel");
}

TEST(VirtualTree, ObserverSeesSingleChangesOrOneResetPerBracket)
{
    TVirtualTree tree;
    RecordingObserver observer;
    tree.SetObserver(&observer);
    tree.AddChild(nullptr, TNodeObj("a", "", 0));
    tree.DeleteNode(tree.Root(0));
    {
        // Insertions and the Clear inside the bracket must log nothing of their own; anything they
        // did log would stand between the parentheses.
        TreeUpdateGuard bracket(tree);
        tree.AddChild(nullptr, TNodeObj("b", "", 0));
        tree.AddChild(nullptr, TNodeObj("c", "", 0));
        tree.Clear();
    }
    EXPECT_EQ(observer.log, "I0D0R()");
}
