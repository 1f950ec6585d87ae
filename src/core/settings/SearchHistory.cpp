// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SearchHistory.h"

#include <algorithm>

namespace qd {
namespace {

// Keeps a bounded list of distinct queries with the newest in front. A new query first drops the
// entries it supersedes, then goes in at the front, and the excess falls off the end. A flag
// remembers whether the front entry was typed, which decides if the next typed query may replace
// it.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

void TSearchHistory::add(const std::string& query, bool typed)
{
    if (query.empty()) return;
    if (typed && newestTyped_ && !entries_.empty() &&
        (startsWith(query, entries_.front()) || startsWith(entries_.front(), query)))
        entries_.erase(entries_.begin());
    entries_.erase(std::remove(entries_.begin(), entries_.end(), query), entries_.end());
    entries_.insert(entries_.begin(), query);
    if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
    newestTyped_ = typed;
}

void TSearchHistory::Clear()
{
    entries_.clear();
    newestTyped_ = false;
}

void TSearchHistory::Assign(std::vector<std::string> entries)
{
    // Resetting the flag too keeps the next typed query from replacing a loaded entry it merely
    // extends.
    Clear();
    for (std::string& entry : entries) {
        if (entry.empty() || std::find(entries_.begin(), entries_.end(), entry) != entries_.end()) continue;
        if (entries_.size() == kMaxEntries) break;
        entries_.push_back(std::move(entry));
    }
}

} // namespace qd
