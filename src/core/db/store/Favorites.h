// SPDX-License-Identifier: GPL-3.0-or-later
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
    // next Add repairs the count); a file cut inside an id yields the whole
    // ids before it; a file that cannot be opened raises EFOpenError.
    explicit TQDFavorites(std::string dbName);

    bool IsFavorite(int32_t id) const;
    // Appends id to the file and to Items unless it is a favourite already.
    // An invalid file is replaced by a new one holding the ids that could
    // be read and id; a damaged one (or one of another database) is first
    // kept beside it (DamagedFile.h), and KeptDamagedMessage() says where.
    void Add(int32_t id);
    // Makes the stored list exactly ids, in their order, each id once (the
    // first occurrence counts). The file is replaced whole or not at all:
    // the new list is written beside it, flushed to the disk and renamed
    // over it, so a full disk or a crash leaves the old list. An empty list
    // removes the file. Throws EFOpenError when another user is writing the
    // file, EWriteError or qd::Exception when the new file cannot be stored.
    // A damaged file is kept beside it first, as in Add.
    void Rewrite(const std::vector<int32_t>& ids);

    // After Add or Rewrite: the message about the damaged file they kept,
    // or empty.
    const std::string& KeptDamagedMessage() const { return keptMessage_; }

    // The favourite ids as decimal texts, in stored order.
    const std::vector<std::string>& Items() const { return items_; }
    // Whether "Favorites.db" exists with a valid layout.
    bool Valid() const { return valid_; }

    const std::string DBName;

private:
    void load();
    // Keeps a damaged file aside before it is written over.
    void keepDamaged();

    std::vector<std::string> items_;
    std::vector<int32_t> readable_; // every whole id of a damaged file, also of gone articles
    bool valid_ = false;
    bool damaged_ = false; // the file holds more than the store could read
    std::string keptMessage_;
};

} // namespace qd
