#pragma once
// The tree container behind the viewer's trees: nodes with a parent, ordered
// children and a TNodeObj payload that the node owns or borrows (a search
// result borrows the object of the article tree). The app shows it through a
// model adapter that listens to the changes below.
#include <functional>
#include <memory>
#include <vector>

#include "core/db/NodeObj.h"

namespace qd {

class TVirtualTree;

class TVirtualNode {
public:
    TVirtualNode* Parent() const { return parent_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    TVirtualNode* Child(int i) const { return children_[static_cast<size_t>(i)].get(); }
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
    std::unique_ptr<TNodeObj> owned_;
    std::vector<std::unique_ptr<TVirtualNode>> children_;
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
    using Less = std::function<bool(const TNodeObj&, const TNodeObj&)>;

    TVirtualTree();
    ~TVirtualTree();
    TVirtualTree(const TVirtualTree&) = delete;
    TVirtualTree& operator=(const TVirtualTree&) = delete;

    // Appends a node under parent (null: top level) that owns its payload.
    TVirtualNode* AddChild(TVirtualNode* parent, std::unique_ptr<TNodeObj> data);
    // Appends a node that borrows a payload owned elsewhere.
    TVirtualNode* AddBorrowedChild(TVirtualNode* parent, TNodeObj* data);
    void DeleteNode(TVirtualNode* node);
    void Clear();

    int RootCount() const { return static_cast<int>(roots_.size()); }
    TVirtualNode* Root(int i) const { return roots_[static_cast<size_t>(i)].get(); }
    size_t TotalCount() const { return total_; }

    // Stable sort of every level; descending reverses the order of unequal
    // nodes and keeps equal ones in their previous order.
    void SortAll(const Less& less, bool descending = false);
    void SortChildren(TVirtualNode* parent, const Less& less, bool descending = false);

    // Depth-first, parents before children, in child order.
    void ForEach(const std::function<void(TVirtualNode*)>& visit) const;
    TVirtualNode* GetFirst() const { return roots_.empty() ? nullptr : roots_.front().get(); }
    TVirtualNode* GetNext(TVirtualNode* node) const;

    // Update brackets: while open, changes are reported as one reset.
    void BeginUpdate();
    void EndUpdate();
    bool InUpdate() const { return updateCount_ > 0; }

    void SetObserver(TreeObserver* observer) { observer_ = observer; }

private:
    using Children = std::vector<std::unique_ptr<TVirtualNode>>;
    Children& childrenOf(TVirtualNode* parent) { return parent ? parent->children_ : roots_; }
    TVirtualNode* append(TVirtualNode* parent, std::unique_ptr<TVirtualNode> node);
    static void renumber(Children& children);
    void sortLevel(Children& children, const Less& less, bool descending, bool recurse);
    static size_t countNodes(const TVirtualNode& node);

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
