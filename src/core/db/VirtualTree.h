#pragma once
// The tree container behind the viewer's trees: nodes with a parent, ordered
// children and a TNodeObj payload that the tree owns or borrows (a search
// result borrows the object of the article tree). The app shows it through a
// model adapter that listens to the changes below.
//
// Nodes and owned payloads live in pools of the tree: a database of 100,000
// articles makes some 400,000 nodes, and one allocation each would dominate
// the time to open it. A deleted node is unlinked at once; its memory returns
// with the next Clear.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/db/NodeObj.h"

namespace qd {

class TVirtualTree;

// Stable-address storage in large chunks (std::deque's chunks hold only a
// few nodes each and would allocate almost per node again).
template <class T>
class ChunkedPool {
public:
    template <class... Args>
    T& emplace(Args&&... args)
    {
        if (chunks_.empty() || chunks_.back().size() == chunks_.back().capacity()) {
            // Chunks double up to kChunk, so a small tree stays small.
            const size_t capacity = chunks_.empty() ? kFirstChunk : std::min(kChunk, 2 * chunks_.back().capacity());
            chunks_.emplace_back();
            chunks_.back().reserve(capacity);
        }
        return chunks_.back().emplace_back(std::forward<Args>(args)...);
    }
    void clear() { chunks_.clear(); }

private:
    static constexpr size_t kFirstChunk = 16;
    static constexpr size_t kChunk = 4096;
    std::vector<std::vector<T>> chunks_;
};

class TVirtualNode {
public:
    TVirtualNode* Parent() const { return parent_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    TVirtualNode* Child(int i) const { return children_[static_cast<size_t>(i)]; }
    // Position among the parent's children (or among the top-level nodes).
    int Index() const { return index_; }
    TNodeObj* Data() const { return data_; }
    // Depth below the invisible root: 0 for top-level nodes.
    int Level() const;

private:
    friend class TVirtualTree;
    TVirtualNode* parent_ = nullptr; // null for top-level nodes
    int index_ = 0;
    TNodeObj* data_ = nullptr;
    std::vector<TVirtualNode*> children_;
};

// Receives every structural change; the model adapter forwards them to Qt.
class TreeObserver {
public:
    virtual ~TreeObserver() = default;
    virtual void beginReset() {}
    virtual void endReset() {}
    virtual void beginInsert(TVirtualNode* /*parent*/, int /*row*/) {}
    virtual void endInsert() {}
    virtual void beginRemove(TVirtualNode* /*parent*/, int /*row*/) {}
    virtual void endRemove() {}
};

class TVirtualTree {
public:
    using Less = bool (*)(const TNodeObj&, const TNodeObj&);

    TVirtualTree();
    ~TVirtualTree();
    TVirtualTree(const TVirtualTree&) = delete;
    TVirtualTree& operator=(const TVirtualTree&) = delete;

    // Appends a node under parent (null: top level) whose payload the tree owns.
    TVirtualNode* AddChild(TVirtualNode* parent, TNodeObj data);
    // Keeps a payload in the tree's pool without a node, for nodes that
    // borrow it (here or in another tree) until the next Clear.
    TNodeObj* Adopt(TNodeObj data) { return &objects_.emplace(std::move(data)); }
    // Appends a node that borrows a payload owned elsewhere.
    TVirtualNode* AddBorrowedChild(TVirtualNode* parent, TNodeObj* data);
    void DeleteNode(TVirtualNode* node);
    // Removes, in one pass, every child of parent (null: top level) that
    // the predicate picks; narrowing 100,000 search results must not be quadratic.
    void RemoveChildrenIf(TVirtualNode* parent, const std::function<bool(TVirtualNode*)>& remove);
    void Clear();

    int RootCount() const { return static_cast<int>(roots_.size()); }
    TVirtualNode* Root(int i) const { return roots_[static_cast<size_t>(i)]; }
    size_t TotalCount() const { return total_; }

    // Stable sort of every level; descending reverses the order of unequal
    // nodes and keeps equal ones in their previous order.
    void SortAll(Less less, bool descending = false);
    void SortChildren(TVirtualNode* parent, Less less, bool descending = false);

    // Depth-first, parents before children, in child order.
    void ForEach(const std::function<void(TVirtualNode*)>& visit) const;
    TVirtualNode* GetFirst() const { return roots_.empty() ? nullptr : roots_.front(); }
    TVirtualNode* GetNext(TVirtualNode* node) const;

    // Update brackets: while open, changes are reported as one reset.
    void BeginUpdate();
    void EndUpdate();
    bool InUpdate() const { return updateCount_ > 0; }

    void SetObserver(TreeObserver* observer) { observer_ = observer; }
    TreeObserver* Observer() const { return observer_; }

private:
    using Children = std::vector<TVirtualNode*>;
    Children& childrenOf(TVirtualNode* parent) { return parent ? parent->children_ : roots_; }
    TVirtualNode* append(TVirtualNode* parent, TNodeObj* data);
    static void renumber(Children& children);
    void sortLevel(Children& children, Less less, bool descending, bool recurse);
    static size_t countNodes(const TVirtualNode& node);

    ChunkedPool<TVirtualNode> nodes_;
    ChunkedPool<TNodeObj> objects_;
    Children roots_;
    size_t total_ = 0;
    int updateCount_ = 0;
    TreeObserver* observer_ = nullptr;
};

// RAII update bracket; also ends the bracket when an exception leaves the scope.
class TreeUpdateGuard {
public:
    explicit TreeUpdateGuard(TVirtualTree& tree) : tree_(tree) { tree_.BeginUpdate(); }
    ~TreeUpdateGuard() { tree_.EndUpdate(); }
    TreeUpdateGuard(const TreeUpdateGuard&) = delete;
    TreeUpdateGuard& operator=(const TreeUpdateGuard&) = delete;

private:
    TVirtualTree& tree_;
};

} // namespace qd
