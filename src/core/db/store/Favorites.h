#pragma once
// The favourites store: an ordered list of article ids in "Favorites.db" in
// the database's directory. Only ids of articles that still exist in the
// database are offered; the file keeps the others until the list is
// rewritten.
#include <cstdint>
#include <string>
#include <vector>

namespace qd {

class TQDFavorites {
public:
    // Loads the favourites of dbName when its file exists and is valid. A
    // stored count larger than the ids stored yields the ids stored (the
    // next Add repairs the count); a file that cannot be opened raises
    // EFOpenError.
    explicit TQDFavorites(const std::string& dbName);

    bool IsFavorite(int32_t id) const;
    // Appends id to the file and to Items unless it is a favourite already.
    // An invalid file is replaced by a new one.
    void Add(int32_t id);
    // Makes the stored list exactly ids, in their order, each id once (the
    // first occurrence counts). The file is replaced whole or not at all:
    // the new list is written beside it, flushed to the disk and renamed
    // over it, so a full disk or a crash leaves the old list. An empty list
    // removes the file. Throws EFOpenError when another user is writing the
    // file, EWriteError or qd::Exception when the new file cannot be stored.
    void Rewrite(const std::vector<int32_t>& ids);

    // The favourite ids as decimal texts, in stored order.
    const std::vector<std::string>& Items() const { return items_; }
    // Whether "Favorites.db" exists with a valid layout.
    bool Valid() const { return valid_; }

    const std::string DBName;

private:
    void load();

    std::vector<std::string> items_;
    bool valid_ = false;
};

} // namespace qd
