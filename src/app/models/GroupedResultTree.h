#pragma once
// The results of a search over every installed database as the search tab
// shows them: one node per database that gave results or could not be
// searched, its caption with the database's hit count, and below it that
// database's results in their order. The tree keeps copies of the result
// objects, so that it stays valid while the next run works on the groups.
#include <string>
#include <vector>

#include "core/db/VirtualTree.h"
#include "core/search/MultiSearch.h"

class GroupedResultTree {
public:
    // Replaces the content by the groups' results, reported as one reset.
    void Fill(const qd::TDatabaseResultsList& groups);
    void Clear();

    qd::TVirtualTree& Tree() { return tree_; }
    // The database a node of this tree belongs to (its group's); empty for
    // a null node.
    std::string DatabaseOf(const qd::TVirtualNode* node) const;
    // Results listed, over all groups.
    int Count() const { return count_; }

private:
    qd::TVirtualTree tree_;
    std::vector<std::string> databases_; // per top-level node
    int count_ = 0;
};
