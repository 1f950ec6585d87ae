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
#include <new>
#include <vector>

#include "core/db/tree/NodeObj.h"
#include "core/db/tree/PoolMemory.h"

namespace qd {

class TVirtualTree;

// Stable-address storage in large chunks (std::deque's chunks hold only a
// few nodes each and would allocate almost per node again).
template <class T>
class ChunkedPool {
public:
    ChunkedPool() = default;
    ~ChunkedPool() { clear(); }
    ChunkedPool(const ChunkedPool&) = delete;
    ChunkedPool& operator=(const ChunkedPool&) = delete;

    template <class... Args>
    T& emplace(Args&&... args)
    {
        if (chunks_.empty() || chunks_.back().size == chunks_.back().capacity) {
            // Chunks double up to kChunk, so a small tree stays small.
            addChunk(chunks_.empty() ? kFirstChunk
                                     : std::clamp(2 * chunks_.back().capacity, kFirstChunk, kChunk));
        }
        Chunk& chunk = chunks_.back();
        T* item = new (chunk.items + chunk.size) T(std::forward<Args>(args)...);
        ++chunk.size;
        return *item;
    }
    // Room for count more elements in one block, when the count is known.
    void reserve(size_t count)
    {
        if (count == 0 || (!chunks_.empty() && chunks_.back().capacity - chunks_.back().size >= count)) return;
        addChunk(count);
    }
    void clear() noexcept
    {
        for (Chunk& chunk : chunks_) {
            for (size_t i = 0; i < chunk.size; ++i) chunk.items[i].~T();
            freePoolBlock(chunk.items, chunk.capacity * sizeof(T));
        }
        chunks_.clear();
    }
    void swap(ChunkedPool& other) noexcept { chunks_.swap(other.chunks_); }

private:
    struct Chunk {
        T* items;
        size_t size;
        size_t capacity;
    };
    void addChunk(size_t capacity)
    {
        chunks_.reserve(chunks_.size() + 1);
        chunks_.push_back(Chunk{static_cast<T*>(allocatePoolBlock(capacity * sizeof(T))), 0, capacity});
    }
    static constexpr size_t kFirstChunk = 16;
    static constexpr size_t kChunk = 4096;
    std::vector<Chunk> chunks_;
};

class TVirtualNode {
public:
    TVirtualNode* Parent() const { return parent_; }
    int ChildCount() const { return children_ ? static_cast<int>(children_->size()) : 0; }
    TVirtualNode* Child(int i) const { return (*children_)[static_cast<size_t>(i)]; }
    // Position among the parent's children (or among the top-level nodes).
    int Index() const { return index_; }
    TNodeObj* Data() const { return data_; }
    // Depth below the invisible root: 0 for top-level nodes.
    int Level() const;

private:
    friend class TVirtualTree;
    TVirtualNode* parent_ = nullptr; // null for top-level nodes
    TNodeObj* data_ = nullptr;
    // Only a node that gets children gets a list (from the tree's pool):
    // most nodes are articles and never do, and a node of 32 bytes instead
    // of 48 saves megabytes in a large database.
    std::vector<TVirtualNode*>* children_ = nullptr;
    int index_ = 0;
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
    // Room for count more children of parent (null: top level), count more
    // nodes and count more owned payloads, each in one allocation: a filler
    // that knows its counts need not grow them piece by piece.
    void ReserveChildren(TVirtualNode* parent, size_t count) { childrenOf(parent).reserve(childrenOf(parent).size() + count); }
    void ReserveNodes(size_t count) { nodes_.reserve(count); }
    void ReserveObjects(size_t count) { objects_.reserve(count); }
    void DeleteNode(TVirtualNode* node);
    // Exchanges every node and payload with other (a list built aside
    // takes the place of the shown one at once). Observers and update
    // brackets stay with their trees; each observer sees one reset.
    void SwapContents(TVirtualTree& other);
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
    // The list of parent's children, made when it has none yet.
    Children& childrenOf(TVirtualNode* parent)
    {
        if (!parent) return roots_;
        if (!parent->children_) parent->children_ = &lists_.emplace();
        return *parent->children_;
    }
    const Children& siblingsOf(const TVirtualNode* node) const
    {
        return node->parent_ ? *node->parent_->children_ : roots_;
    }
    TVirtualNode* append(TVirtualNode* parent, TNodeObj* data);
    static void renumber(Children& children);
    void sortLevel(Children& children, Less less, bool descending, bool recurse);
    static size_t countNodes(const TVirtualNode& node);

    ChunkedPool<TVirtualNode> nodes_;
    ChunkedPool<TNodeObj> objects_;
    ChunkedPool<Children> lists_;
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
