#pragma once
// The owning lists of an article's information: authors, change history and
// references, each keeping insertion order.
#include <string>
#include <vector>

#include "core/db/Records.h"

namespace qd {

template <class Entry>
class TQDList {
public:
    void Add(Entry entry) { entries_.push_back(std::move(entry)); }
    const Entry& Items(size_t i) const { return entries_.at(i); }
    int Count() const { return static_cast<int>(entries_.size()); }
    void Clear() { entries_.clear(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

using TAutorInfoEntry = TAutorInfo;
using TVerlaufEntry = TVerlaufInfo;

struct TVerweisEntry {
    int32_t ID = 0;
    std::string Description;
    std::string Title;
};

using TQDAutorenList = TQDList<TAutorInfoEntry>;
using TQDVerlaufList = TQDList<TVerlaufEntry>;
using TQDVerweisList = TQDList<TVerweisEntry>;

} // namespace qd
