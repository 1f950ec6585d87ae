#pragma once
// The geometry of a database file's data region: where each article's data
// block lies, how long a block is, and whether the blocks a new header
// places fit together before anything is written.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/db/format/QDStream.h"
#include "core/db/format/Records.h"

namespace qd {

// A database file addresses its content with 32-bit positions.
constexpr int64_t kMaxDatabaseBytes = INT32_MAX;

// Where each article's data block may lie: the header gives every article a
// DataOffset, and a block must end before the next one begins.
class TDataRegionLayout {
public:
    TDataRegionLayout() = default;
    explicit TDataRegionLayout(std::vector<int32_t> offsets);
    // Reads the DataOffset of every article of a stream with its index.
    static TDataRegionLayout FromIndex(TQDStream& stream);
    // Bytes from offset to the next block's offset; nullopt for the last one.
    std::optional<int64_t> SpaceAt(int32_t offset) const;

private:
    std::vector<int32_t> offsets_; // ascending, unique
};

// Length of the data block at start (the three lists and the body), or
// nullopt when a list count is negative, a count lies beyond fileSize or
// bodyLength is negative. The caller checks that the block ends in the file.
std::optional<int64_t> dataBlockLength(TQDStream& stream, int64_t start, int64_t fileSize, int32_t bodyLength);

// The most bytes the references, authors and history of one fetched
// article may take: far beyond any real article, and a bound on the room a
// header may leave behind a block.
constexpr int64_t kMaxListBytes = int64_t{1} << 20;
constexpr int64_t kCountsBytes = 12;

// Whether the data blocks a header places (the records whose data it says
// are present, and every block copied, even for a record the header says is
// without data) fit the sizes it and the copied blocks imply: in the order
// of their offsets, the first lies near the data start, each block has the
// room it needs before the next one, no more room than its content can fill,
// and the last one ends within a database file's 32-bit positions.
// copied[i] is the length of the block copied for records[i], when it is
// copied.
bool dataRegionFits(const std::vector<TArticleHeader>& records, const std::vector<std::optional<int64_t>>& copied,
                    int64_t dataStart, int64_t maxBodyBytes);

// Whether nothing written into the new file can overlap anything else
// written into it: every data block has a place of its own (no two articles
// share an offset) behind every header record. Then fetched blocks may go to
// their places in any order and the file still comes out byte for byte the
// same.
bool writesNeverOverlap(const std::vector<TArticleHeader>& records, const TFileHead& head, const TQDIndexList& index);

} // namespace qd
