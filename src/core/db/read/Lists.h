#pragma once
// The owning lists of an article's information: authors, change history and
// references, each keeping insertion order.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/db/format/Records.h"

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

// The references of an article: their ids in stored order. The texts of a
// referenced article are read from its header record when an entry is
// asked for, so the list costs four bytes per reference (an article may list
// millions of them) and the reader resolves each one in constant time.
class TQDVerweisList {
public:
    // Reads the header record of a referenced article; false when the
    // database does not know the id.
    using Lookup = std::function<bool(int32_t id, TArticleHeader& header)>;

    class const_iterator {
    public:
        using value_type = TVerweisEntry;
        using difference_type = std::ptrdiff_t;
        const_iterator(const TQDVerweisList* list, size_t i) : list_(list), i_(i) {}
        TVerweisEntry operator*() const { return list_->Items(i_); }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const TQDVerweisList* list_;
        size_t i_;
    };

    // Set by the owner of the list (the article reader).
    void SetLookup(Lookup lookup) { lookup_ = std::move(lookup); }
    void Add(int32_t id) { ids_.push_back(id); }
    // A reference to an id the database does not know has empty texts.
    TVerweisEntry Items(size_t i) const
    {
        const int32_t id = ids_.at(i);
        if (!cached_ || cached_->ID != id) {
            TVerweisEntry entry;
            entry.ID = id;
            TArticleHeader header;
            if (lookup_ && lookup_(id, header)) {
                entry.Title = std::move(header.Title);
                entry.Description = std::move(header.Description);
            }
            cached_ = std::move(entry);
        }
        return *cached_;
    }
    int Count() const { return static_cast<int>(ids_.size()); }
    void Clear()
    {
        ids_.clear();
        ids_.shrink_to_fit();
        cached_.reset();
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, ids_.size()}; }

private:
    std::vector<int32_t> ids_;
    Lookup lookup_;
    mutable std::optional<TVerweisEntry> cached_; // the last entry asked for
};

} // namespace qd
