// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/GroupedResultTree.h"

#include <algorithm>

#include "core/text/Cp1252.h"

namespace {

// "Name (3 Treffer)", with the reason when the database could not be searched
// to its end. Windows-1252, as every core text.
std::string groupCaption(const qd::TDatabaseResults& group)
{
    std::string caption = group.DBName + " (" + std::to_string(group.Results.RootCount()) + " Treffer)";
    if (!group.Error.empty()) caption += ": " + group.Error;
    return caption;
}

} // namespace

void GroupedResultTree::Show(qd::TDatabaseResultsList groups)
{
    // By name, as a reader looks for a database; the run's order is that
    // of the directory, which means nothing to the user.
    std::vector<const qd::TDatabaseResults*> ordered;
    for (const auto& group : groups) ordered.push_back(group.get());
    qd::TreeUpdateGuard update(tree_);
    clear();
    groups_ = std::move(groups);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
        return qd::ansiUpperCase(a->DBName) < qd::ansiUpperCase(b->DBName);
    });
    for (const qd::TDatabaseResults* group : ordered) {
        const int results = group->Results.RootCount();
        if (results == 0 && group->Error.empty()) continue;
        qd::TNodeObj header(groupCaption(*group), group->Error, qd::nkMainCategory);
        header.SetHits(results);
        qd::TVirtualNode* node = tree_.AddChild(nullptr, std::move(header));
        databases_.push_back(group->DBName);
        snippets_.push_back(&group->Snippets);
        for (int i = 0; i < results; ++i) {
            if (qd::TNodeObj* result = group->Results.Root(i)->Data()) tree_.AddBorrowedChild(node, result);
        }
        count_ += results;
    }
}

qd::TDatabaseResultsList GroupedResultTree::Take()
{
    {
        qd::TreeUpdateGuard update(tree_);
        tree_.Clear();
    }
    qd::TDatabaseResultsList groups = std::move(groups_);
    clear();
    return groups;
}

// The nodes go before the groups whose objects they borrow.
void GroupedResultTree::clear()
{
    tree_.Clear();
    groups_.clear();
    databases_.clear();
    snippets_.clear();
    count_ = 0;
}

std::string GroupedResultTree::DatabaseOf(const qd::TVirtualNode* node) const
{
    if (!node) return {};
    while (node->Parent()) node = node->Parent();
    const auto index = static_cast<size_t>(node->Index());
    return index < databases_.size() ? databases_[index] : std::string();
}

const std::string* GroupedResultTree::SnippetOf(const qd::TVirtualNode* node) const
{
    if (!node || !node->Parent() || node->Parent()->Parent()) return nullptr;
    const auto group = static_cast<size_t>(node->Parent()->Index());
    if (group >= snippets_.size()) return nullptr;
    const auto found = snippets_[group]->find(node->Data());
    return found == snippets_[group]->end() ? nullptr : &found->second;
}

bool GroupedResultTree::HasSnippets() const
{
    return std::any_of(snippets_.begin(), snippets_.end(), [](const auto* table) { return !table->empty(); });
}
