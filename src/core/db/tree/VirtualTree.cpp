/*
 * Links pool-held nodes into a tree by parent pointer, child list and index_, and tells an
 * observer about each change. Both ways of adding a child end in append, while deleting, filtering
 * and sorting only rearrange the pointer lists, so node addresses stay valid until the pools are
 * cleared. index_ must match a node's place in its list, because GetNext and DeleteNode rely on
 * it. Single changes are reported one by one unless an update bracket is open, whose outermost
 * begin and end report one reset instead.
 */
#include "core/db/tree/VirtualTree.h"

#include <algorithm>

#include "core/ScopeExit.h"

namespace qd {

int TVirtualNode::Level() const
{
    int level = 0;
    for (const TVirtualNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

TVirtualTree::TVirtualTree() = default;

TVirtualTree::~TVirtualTree() = default;

// The new row is the current child count, and the observer hears of it before the list grows. The
// decision to report is taken once, so that begin and end stay paired.
TVirtualNode* TVirtualTree::append(TVirtualNode* parent, TNodeObj* data)
{
    Children& children = childrenOf(parent);
    const int row = static_cast<int>(children.size());
    const bool report = observer_ && !InUpdate();
    if (report) observer_->beginInsert(parent, row);
    TVirtualNode& node = nodes_.emplace();
    node.parent_ = parent;
    node.index_ = row;
    node.data_ = data;
    children.push_back(&node);
    ++total_;
    if (report) observer_->endInsert();
    return &node;
}

TVirtualNode* TVirtualTree::AddChild(TVirtualNode* parent, TNodeObj data)
{
    return append(parent, &objects_.emplace(std::move(data)));
}

TVirtualNode* TVirtualTree::AddBorrowedChild(TVirtualNode* parent, TNodeObj* data)
{
    return append(parent, data);
}

// Counts the node and all its descendants with a list of pending nodes instead of recursion, so a
// deep subtree does not use up the call stack.
size_t TVirtualTree::countNodes(const TVirtualNode& node)
{
    size_t n = 1;
    std::vector<const TVirtualNode*> pending;
    if (node.children_) pending.assign(node.children_->begin(), node.children_->end());
    while (!pending.empty()) {
        const TVirtualNode* next = pending.back();
        pending.pop_back();
        ++n;
        if (next->children_) pending.insert(pending.end(), next->children_->begin(), next->children_->end());
    }
    return n;
}

void TVirtualTree::DeleteNode(TVirtualNode* node)
{
    if (!node) return;
    TVirtualNode* parent = node->parent_;
    Children& siblings = childrenOf(parent);
    const int row = node->index_;
    const bool report = observer_ && !InUpdate();
    if (report) observer_->beginRemove(parent, row);
    // The whole subtree leaves the count, though only the top node is unlinked.
    total_ -= countNodes(*node);
    siblings.erase(siblings.begin() + row);
    // Later siblings move up: after row 1 of four is deleted, the old rows 2 and 3 become 1 and 2.
    for (size_t i = static_cast<size_t>(row); i < siblings.size(); ++i) siblings[i]->index_ = static_cast<int>(i);
    if (report) observer_->endRemove();
}

void TVirtualTree::RemoveChildrenIf(TVirtualNode* parent, const std::function<bool(TVirtualNode*)>& remove)
{
    // An exception from the predicate keeps the children not yet decided and
    // still leaves a consistent tree and a finished reset.
    TreeUpdateGuard bracket(*this);
    Children& children = childrenOf(parent);
    Children kept;
    // Room for all children up front, so that commit need not allocate while an exception is under
    // way.
    kept.reserve(children.size());
    size_t next = 0;
    // Declared after bracket and so run before it: the list is complete when the reset ends. With
    // A, B, C, D, where B is removed and the predicate throws at C, kept holds A and gets C and D
    // appended. After a full pass next equals the size and nothing is added.
    const ScopeExit commit([&] {
        kept.insert(kept.end(), children.begin() + static_cast<std::ptrdiff_t>(next), children.end());
        children.swap(kept);
        renumber(children);
    });
    for (; next < children.size(); ++next) {
        TVirtualNode* child = children[next];
        if (remove(child)) total_ -= countNodes(*child);
        else kept.push_back(child);
    }
}

void TVirtualTree::SwapContents(TVirtualTree& other)
{
    TreeUpdateGuard mine(*this);
    TreeUpdateGuard theirs(other);
    // The pools exchange whole chunks, so nodes keep their addresses and the pointers between them
    // stay right. All five members must move together, as the lists point into the pools.
    nodes_.swap(other.nodes_);
    objects_.swap(other.objects_);
    lists_.swap(other.lists_);
    roots_.swap(other.roots_);
    std::swap(total_, other.total_);
}

void TVirtualTree::Clear()
{
    const bool report = observer_ && !InUpdate();
    if (report) observer_->beginReset();
    // Pointers to nodes and owned payloads are invalid from here on, including those of other
    // trees that borrow a payload.
    roots_.clear();
    nodes_.clear();
    objects_.clear();
    lists_.clear();
    total_ = 0;
    if (report) observer_->endReset();
}

void TVirtualTree::renumber(Children& children)
{
    for (size_t i = 0; i < children.size(); ++i) children[i]->index_ = static_cast<int>(i);
}

void TVirtualTree::sortLevel(Children& children, Less less, bool descending, bool recurse)
{
    auto before = [&](const TVirtualNode* a, const TVirtualNode* b) {
        // Descending swaps the arguments rather than negating the result, so equal nodes still
        // compare as equal and the stable sort keeps their order. Each compared node needs a
        // payload, as data_ is dereferenced.
        return descending ? less(*b->data_, *a->data_) : less(*a->data_, *b->data_);
    };
    if (children.size() > 1) std::stable_sort(children.begin(), children.end(), before);
    renumber(children);
    if (recurse)
        for (TVirtualNode* child : children)
            if (child->children_) sortLevel(*child->children_, less, descending, true);
}

void TVirtualTree::SortAll(Less less, bool descending)
{
    const bool report = observer_ && !InUpdate();
    if (report) observer_->beginReset();
    sortLevel(roots_, less, descending, true);
    if (report) observer_->endReset();
}

// Sorts the direct children only; deeper levels keep their order.
void TVirtualTree::SortChildren(TVirtualNode* parent, Less less, bool descending)
{
    const bool report = observer_ && !InUpdate();
    if (report) observer_->beginReset();
    sortLevel(childrenOf(parent), less, descending, false);
    if (report) observer_->endReset();
}

TVirtualNode* TVirtualTree::GetNext(TVirtualNode* node) const
{
    if (!node) return nullptr;
    if (node->children_ && !node->children_->empty()) return node->children_->front();
    // Without children the walk goes to the next sibling, or climbs until an ancestor has one.
    // With top-level nodes A and B and a child A1 of A, the order is A, A1, B, then null.
    while (node) {
        const Children& siblings = siblingsOf(node);
        const auto next = static_cast<size_t>(node->index_) + 1;
        if (next < siblings.size()) return siblings[next];
        node = node->parent_;
    }
    return nullptr;
}

void TVirtualTree::ForEach(const std::function<void(TVirtualNode*)>& visit) const
{
    // The next node is sought after visit returns, so visit must not delete the node it is given.
    for (TVirtualNode* n = GetFirst(); n; n = GetNext(n)) visit(n);
}

void TVirtualTree::BeginUpdate()
{
    // Brackets nest: only the change of the count from 0 to 1 begins the reset, and only the
    // return to 0 in EndUpdate finishes it.
    if (updateCount_++ == 0 && observer_) observer_->beginReset();
}

void TVirtualTree::EndUpdate()
{
    // An EndUpdate without an open bracket does nothing, so the count cannot become negative.
    if (updateCount_ > 0 && --updateCount_ == 0 && observer_) observer_->endReset();
}

} // namespace qd
