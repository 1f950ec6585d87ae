// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The geometry of a database file's data region: where each article's data
// block lies, how long a block is, how much room a block may take, and
// whether the blocks a new header places fit together before anything is
// written.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/db/format/QDStream.h"
#include "core/db/format/Records.h"

namespace qd {

// A database file addresses its content with 32-bit positions.
constexpr int64_t kMaxDatabaseBytes = INT32_MAX;

// The gaps a new file may hold between and before its blocks: no more than
// the bytes of the blocks themselves and this slack, so what a header makes
// us reserve is bounded by what was sent and installed.
constexpr int64_t kGapSlack = int64_t{64} << 10;

// Where a block may go in one file. Blocks may lie in any order and leave
// gaps; a block's room runs from its offset to the next offset any record
// names. An offset that a block already holds (a loaded or copied record of
// another article) has no room at all, nor has an offset inside a block
// that is there: whatever is written there would overwrite another article.
class TDataRegionLayout {
public:
    TDataRegionLayout() = default;
    // offsets[i] is the DataOffset of record i; holds[i] whether its block
    // is in the file (or will be: every block a new file is built with).
    // ownOffsets: the records asking for room are among the holders (a new
    // file); otherwise they are not (missing articles of an installed file).
    TDataRegionLayout(const std::vector<int32_t>& offsets, const std::vector<bool>& holds, bool ownOffsets);
    // The installed file's layout: the offsets of every article of a stream
    // with its index, held by those whose data are present. dataEnd bounds
    // where a fetched block may go (see Fits).
    static TDataRegionLayout FromIndex(TQDStream& stream);

    // Bytes from offset to the next offset of any record; 0 when the offset
    // is negative or taken; nullopt for the last one (no end but the file
    // format's).
    std::optional<int64_t> RoomAt(int32_t offset) const;
    // Whether a block of length bytes may go to offset: it fits the room
    // there, and in an installed file a gap it leaves behind the data
    // already there is no longer than itself, kGapSlack and what the missing
    // articles placed in that gap may fill (each its counts, its body and a
    // little for its lists, never more than its room), so a small answer
    // never makes a large file.
    bool Fits(int32_t offset, int64_t length) const;
    // The block at offset is in the file now: the offset has no more room.
    void Take(int32_t offset, int64_t length);

private:
    struct Place {
        int32_t offset;
        int holders;
        // The farthest end of a held block before this offset, and at or before it.
        int64_t coveredBefore, coveredThrough;
        int64_t fills; // what the missing articles placed here may fill
    };
    void build(const std::vector<int32_t>& offsets, const std::vector<bool>& holds, const std::vector<int64_t>& ends,
               const std::vector<int64_t>& fills);
    int64_t gapFill(int64_t from, int32_t to) const;

    std::vector<Place> places_; // ascending, one per distinct offset
    bool ownOffsets_ = false;
    std::optional<int64_t> dataEnd_; // installed files only
};

// Length of the data block at start (the three lists and the body), or
// nullopt when a list count is negative, a count lies beyond fileSize or
// bodyLength is negative. The caller checks that the block ends in the file.
std::optional<int64_t> dataBlockLength(TQDStream& stream, int64_t start, int64_t fileSize, int32_t bodyLength);

constexpr int64_t kCountsBytes = 12;
// What a missing article's lists may take beyond its counts when its room is
// reckoned before it was fetched: a few references, authors and history entries.
constexpr int64_t kListSlack = int64_t{4} << 10;

// Whether the data blocks of a new file fit together before anything is
// written: every block to be written (planned[i]: the length of records[i]'s
// block copied from the installed file, or the least a fetched one takes,
// its counts and body), each body within maxBodyBytes, the data region
// holding no more gaps than kGapSlack and the blocks' own length, and the
// last block ending within a database file's 32-bit positions.
bool dataRegionFits(const std::vector<TArticleHeader>& records, const std::vector<std::optional<int64_t>>& planned,
                    int64_t dataStart, int64_t maxBodyBytes);

// Whether the header records the index points to lie apart: then writing
// one record (an article marked missing) changes no other.
bool indexRecordsApart(const TQDIndexList& index);

// Whether nothing written into the new file can overlap anything else
// written into it: every data block has a place of its own (no two articles
// share an offset) behind every header record. Then fetched blocks may go to
// their places in any order and the file still comes out byte for byte the
// same.
bool writesNeverOverlap(const std::vector<TArticleHeader>& records, const TFileHead& head, const TQDIndexList& index);

} // namespace qd
