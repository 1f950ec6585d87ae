/*
 * Builds, reorders and walks an ordered tree of nodes. Additions meet in append, which links the
 * node and sets its parent and index; DeleteNode and the sorts renumber the siblings they shift,
 * because GetNext relies on the indexes to walk without a stack. Structural changes are framed by
 * a begin and an end call to the observer, unless an update bracket is open, whose single reset
 * then stands for them.
 */
#include "core/db/VirtualTree.h"

#include <algorithm>

namespace qd {

int TVirtualNode::Level() const
{
    int level = 0;
    for (const TVirtualNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

TVirtualTree::TVirtualTree() = default;

TVirtualTree::~TVirtualTree()
{
    // Release deep trees level by level; the default recursion is fine for
    // the shallow category trees, but a clear is cheap either way.
    roots_.clear();
}

TVirtualNode* TVirtualTree::append(TVirtualNode* parent, std::unique_ptr<TVirtualNode> node)
{
    Children& children = childrenOf(parent);
    node->parent_ = parent;
    node->index_ = static_cast<int>(children.size());
    // Inside an update bracket the outer reset already covers the change. Otherwise the observer
    // hears of the insert before the list grows and again after.
    const bool report = observer_ && !InUpdate();
    if (report) observer_->beginInsert(parent, node->index_);
    children.push_back(std::move(node));
    ++total_;
    if (report) observer_->endInsert();
    return children.back().get();
}

TVirtualNode* TVirtualTree::AddChild(TVirtualNode* parent, std::unique_ptr<TNodeObj> data)
{
    auto node = std::make_unique<TVirtualNode>();
    // Taken before the move below, which leaves data empty.
    node->data_ = data.get();
    node->owned_ = std::move(data);
    return append(parent, std::move(node));
}

TVirtualNode* TVirtualTree::AddBorrowedChild(TVirtualNode* parent, TNodeObj* data)
{
    auto node = std::make_unique<TVirtualNode>();
    node->data_ = data;
    return append(parent, std::move(node));
}

size_t TVirtualTree::countNodes(const TVirtualNode& node)
{
    size_t n = 1;
    for (const auto& child : node.children_) n += countNodes(*child);
    return n;
}

// Removes node with its whole subtree; null is ignored. Deleting row 1 of four siblings moves the
// old rows 2 and 3 to 1 and 2, so only entries from row on get new indexes.
void TVirtualTree::DeleteNode(TVirtualNode* node)
{
    if (!node) return;
    TVirtualNode* parent = node->parent_;
    Children& siblings = childrenOf(parent);
    const int row = node->index_;
    const bool report = observer_ && !InUpdate();
    if (report) observer_->beginRemove(parent, row);
    // Counted before the erase, after which node is no longer part of the tree.
    total_ -= countNodes(*node);
    siblings.erase(siblings.begin() + row);
    for (size_t i = static_cast<size_t>(row); i < siblings.size(); ++i) siblings[i]->index_ = static_cast<int>(i);
    if (report) observer_->endRemove();
}

void TVirtualTree::Clear()
{
    const bool report = observer_ && !InUpdate();
    if (report) observer_->beginReset();
    roots_.clear();
    total_ = 0;
    if (report) observer_->endReset();
}

void TVirtualTree::renumber(Children& children)
{
    for (size_t i = 0; i < children.size(); ++i) children[i]->index_ = static_cast<int>(i);
}

void TVirtualTree::sortLevel(Children& children, const Less& less, bool descending, bool recurse)
{
    auto before = [&](const std::unique_ptr<TVirtualNode>& a, const std::unique_ptr<TVirtualNode>& b) {
        // Descending swaps the arguments instead of negating less: a negated less would order
        // equal nodes both ways, which std::stable_sort does not allow.
        return descending ? less(*b->data_, *a->data_) : less(*a->data_, *b->data_);
    };
    std::stable_sort(children.begin(), children.end(), before);
    renumber(children);
    if (recurse)
        for (auto& child : children) sortLevel(child->children_, less, descending, true);
}

void TVirtualTree::SortAll(const Less& less, bool descending)
{
    const bool report = observer_ && !InUpdate();
    if (report) observer_->beginReset();
    sortLevel(roots_, less, descending, true);
    if (report) observer_->endReset();
}

void TVirtualTree::SortChildren(TVirtualNode* parent, const Less& less, bool descending)
{
    const bool report = observer_ && !InUpdate();
    if (report) observer_->beginReset();
    sortLevel(childrenOf(parent), less, descending, false);
    if (report) observer_->endReset();
}

// With A (children A1, A2) and B at the top, the walk gives A, A1, A2, then climbs from A2 to A
// and finds B; after B the climb runs out and gives null.
TVirtualNode* TVirtualTree::GetNext(TVirtualNode* node) const
{
    if (!node) return nullptr;
    if (!node->children_.empty()) return node->children_.front().get();
    while (node) {
        const Children& siblings = node->parent_ ? node->parent_->children_ : roots_;
        const auto next = static_cast<size_t>(node->index_) + 1;
        if (next < siblings.size()) return siblings[next].get();
        node = node->parent_;
    }
    return nullptr;
}

void TVirtualTree::ForEach(const std::function<void(TVirtualNode*)>& visit) const
{
    // GetNext reads n after visit returns, so visit must not delete the node it is given.
    for (TVirtualNode* n = GetFirst(); n; n = GetNext(n)) visit(n);
}

void TVirtualTree::BeginUpdate()
{
    if (updateCount_++ == 0 && observer_) observer_->beginReset();
}

void TVirtualTree::EndUpdate()
{
    // Brackets nest and only the outermost pair reports. An EndUpdate without an open bracket does
    // nothing.
    if (updateCount_ > 0 && --updateCount_ == 0 && observer_) observer_->endReset();
}

} // namespace qd
