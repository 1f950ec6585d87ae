// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The queries the reader searched for last, most recent first, each once.
// A query typed while the search runs as one types replaces the query typed
// before it when one begins the other, so a word typed letter by letter
// leaves one entry.
#include <string>
#include <vector>

namespace qd {

class TSearchHistory {
public:
    static constexpr size_t kMaxEntries = 20;

    // A query searched for with the button or Enter.
    void Add(const std::string& query) { add(query, false); }
    // A query searched for while typing.
    void AddTyped(const std::string& query) { add(query, true); }
    void Clear();
    // Entries as stored (most recent first); empty ones and any beyond the
    // limit are dropped.
    void Assign(std::vector<std::string> entries);
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    void add(const std::string& query, bool typed);

    std::vector<std::string> entries_;
    bool newestTyped_ = false;
};

} // namespace qd
