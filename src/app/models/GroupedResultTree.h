// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The results of a search over every installed database as the search tab
// shows them: one node per database that gave results or could not be
// searched, its caption with the database's hit count, and below it that
// database's results in their order. The tree holds the groups it shows and
// its nodes borrow their result objects, so nothing is copied; a run that
// builds on them (appending, narrowing) takes them out first.
#include <string>
#include <vector>

#include "core/db/tree/VirtualTree.h"
#include "core/search/MultiSearch.h"

class GroupedResultTree {
public:
    // Shows groups, reported as one reset.
    void Show(qd::TDatabaseResultsList groups);
    // Empties the tree and hands its groups over.
    qd::TDatabaseResultsList Take();

    qd::TVirtualTree& Tree() { return tree_; }
    // The database a node of this tree belongs to (its group's); empty for
    // a null node.
    std::string DatabaseOf(const qd::TVirtualNode* node) const;
    // The hits in context of a result node, null when it has none.
    const std::string* SnippetOf(const qd::TVirtualNode* node) const;
    // Whether any result has hits in context.
    bool HasSnippets() const;
    // Results listed, over all groups.
    int Count() const { return count_; }

private:
    void clear();

    qd::TDatabaseResultsList groups_;
    qd::TVirtualTree tree_;
    std::vector<std::string> databases_;             // per top-level node
    std::vector<const qd::TSnippetTable*> snippets_; // per top-level node
    int count_ = 0;
};
