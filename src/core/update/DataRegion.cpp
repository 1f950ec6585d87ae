/*
 * Judges a database's data region by arithmetic on offsets and lengths, so that a bad layout is
 * found before blocks are written. The sorted offsets of an index tell how much room lies behind a
 * block, and dataBlockLength measures a block by reading its three list counts. The two predicates
 * at the end compare the records of a new header with the sizes, positions and limits they have to
 * respect. Sums are made in int64_t, because adding 32-bit offsets and lengths could overflow.
 */
#include "core/update/DataRegion.h"

#include <algorithm>

namespace qd {

TDataRegionLayout::TDataRegionLayout(std::vector<int32_t> offsets) : offsets_(std::move(offsets))
{
    // SpaceAt searches with upper_bound and depends on this order.
    std::sort(offsets_.begin(), offsets_.end());
    offsets_.erase(std::unique(offsets_.begin(), offsets_.end()), offsets_.end());
}

TDataRegionLayout TDataRegionLayout::FromIndex(TQDStream& stream)
{
    std::vector<int32_t> offsets;
    offsets.reserve(static_cast<size_t>(stream.IndexList->Count()));
    // An article whose record cannot be read adds no offset.
    for (const TIndexListEntry& entry : stream.IndexList->entries())
        if (const auto h = stream.ReadArticleByID(entry.ID, false)) offsets.push_back(h->DataOffset);
    return TDataRegionLayout(std::move(offsets));
}

std::optional<int64_t> TDataRegionLayout::SpaceAt(int32_t offset) const
{
    // The offset itself need not be in the list. With 0, 100 and 250, SpaceAt(100) gives 150 and
    // SpaceAt(120) gives 130.
    const auto next = std::upper_bound(offsets_.begin(), offsets_.end(), offset);
    if (next == offsets_.end()) return std::nullopt;
    return static_cast<int64_t>(*next) - offset;
}

std::optional<int64_t> dataBlockLength(TQDStream& stream, int64_t start, int64_t fileSize, int32_t bodyLength)
{
    int64_t length = 0;
    const int64_t recordSizes[] = {4, TAutorInfo::kSize, TVerlaufInfo::kSize};
    for (const int64_t recordSize : recordSizes) {
        // Each count has to lie in the file before it is read, since it decides where the next one
        // stands. Counts 2, 0, 0 give 4 + 2 * 4 + 4 + 4 = 20 bytes before the body.
        if (start + length + 4 > fileSize) return std::nullopt;
        stream.SetPosition(start + length);
        const int32_t count = stream.ReadInteger();
        if (count < 0) return std::nullopt;
        length += 4 + count * recordSize;
    }
    if (bodyLength < 0) return std::nullopt;
    return length + bodyLength;
}

bool dataRegionFits(const std::vector<TArticleHeader>& records, const std::vector<std::optional<int64_t>>& copied,
                    int64_t dataStart, int64_t maxBodyBytes)
{
    struct Block {
        int64_t offset, least, most;
    };
    std::vector<Block> blocks;
    for (size_t i = 0; i < records.size(); ++i) {
        const TArticleHeader& r = records[i];
        if (r.Loaded == 0 && !copied[i]) continue; // no block in this header
        if (r.Loaded != 0 && (r.DataOffset < 0 || r.BodyLength < 0 || r.BodyLength > maxBodyBytes)) return false;
        // A copied block has a known length, so least equals most. A fetched body of 500 bytes
        // needs between 512 and 512 + kMaxListBytes.
        if (copied[i]) blocks.push_back({r.DataOffset, *copied[i], *copied[i]});
        else blocks.push_back({r.DataOffset, kCountsBytes + r.BodyLength, kCountsBytes + r.BodyLength + kMaxListBytes});
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.offset < b.offset; });
    // Nothing is written before the first block: no more room there than behind one.
    if (!blocks.empty() && blocks.front().offset > kMaxListBytes) return false;
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
        const int64_t room = blocks[i + 1].offset - blocks[i].offset;
        if (room < blocks[i].least || room > blocks[i].most) return false;
    }
    // The last block has no successor to limit it, so its least size is what counts here.
    return blocks.empty() || dataStart + blocks.back().offset + blocks.back().least <= kMaxDatabaseBytes;
}

bool writesNeverOverlap(const std::vector<TArticleHeader>& records, const TFileHead& head, const TQDIndexList& index)
{
    std::vector<int32_t> offsets;
    offsets.reserve(records.size());
    for (const TArticleHeader& r : records)
        if (r.DataOffset >= 0) offsets.push_back(r.DataOffset); // a negative one is never written
    std::sort(offsets.begin(), offsets.end());
    // After sorting, equal offsets are neighbours.
    if (std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end()) return false;
    for (const TIndexListEntry& entry : index.entries())
        if (static_cast<int64_t>(entry.Position) + static_cast<int64_t>(TArticleHeader::kSize) > head.DataStart)
            return false;
    return true;
}

} // namespace qd
