// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/update/DataRegion.h"

#include <algorithm>

namespace qd {
namespace {

constexpr int64_t kNothing = INT64_MIN;

} // namespace

TDataRegionLayout::TDataRegionLayout(const std::vector<int32_t>& offsets, const std::vector<bool>& holds,
                                     bool ownOffsets)
    : ownOffsets_(ownOffsets)
{
    // Every block of a new file is bounded by its room: none reaches into another's.
    build(offsets, holds, std::vector<int64_t>(offsets.begin(), offsets.end()), std::vector<int64_t>(offsets.size()));
}

void TDataRegionLayout::build(const std::vector<int32_t>& offsets, const std::vector<bool>& holds,
                              const std::vector<int64_t>& ends, const std::vector<int64_t>& fills)
{
    std::vector<size_t> order(offsets.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
    for (const size_t i : order) {
        if (places_.empty() || places_.back().offset != offsets[i]) {
            const int64_t before = places_.empty() ? kNothing : places_.back().coveredThrough;
            places_.push_back({offsets[i], 0, before, before, 0});
        }
        places_.back().fills = std::max(places_.back().fills, fills[i]);
        if (!holds[i]) continue;
        ++places_.back().holders;
        places_.back().coveredThrough = std::max(places_.back().coveredThrough, ends[i]);
    }
}

TDataRegionLayout TDataRegionLayout::FromIndex(TQDStream& stream)
{
    const TFileHead head = stream.ReadHead();
    const int64_t fileSize = stream.Size();
    const int64_t dataEnd = std::max<int64_t>(0, fileSize - head.DataStart);
    std::vector<int32_t> offsets;
    std::vector<bool> holds;
    std::vector<int64_t> ends, fills;
    offsets.reserve(static_cast<size_t>(stream.IndexList->Count()));
    for (const TIndexListEntry& entry : stream.IndexList->entries()) {
        const auto h = stream.ReadArticleByID(entry.ID, false);
        if (!h) continue;
        offsets.push_back(h->DataOffset);
        holds.push_back(h->Loaded != 0);
        int64_t end = h->DataOffset;
        if (h->Loaded != 0) {
            // A block whose counts cannot be read may reach to the end of the file.
            const auto length =
                dataBlockLength(stream, static_cast<int64_t>(head.DataStart) + h->DataOffset, fileSize, h->BodyLength);
            end = length ? h->DataOffset + *length : dataEnd;
        }
        ends.push_back(end);
        fills.push_back(
            h->Loaded != 0 ? 0 : kCountsBytes + std::clamp<int64_t>(h->BodyLength, 0, kMaxDatabaseBytes) + kListSlack);
    }
    TDataRegionLayout layout;
    layout.build(offsets, holds, ends, fills);
    layout.dataEnd_ = dataEnd;
    return layout;
}

std::optional<int64_t> TDataRegionLayout::RoomAt(int32_t offset) const
{
    if (offset < 0) return 0;
    const auto next = std::upper_bound(places_.begin(), places_.end(), offset,
                                       [](int32_t o, const Place& p) { return o < p.offset; });
    if (next != places_.begin()) {
        const Place& here = *(next - 1);
        const bool at = here.offset == offset;
        const int others = at ? here.holders - (ownOffsets_ ? 1 : 0) : 0;
        const int64_t covered = at ? here.coveredBefore : here.coveredThrough;
        if (others > 0 || covered > offset) return 0;
    }
    if (next == places_.end()) return std::nullopt;
    return static_cast<int64_t>(next->offset) - offset;
}

bool TDataRegionLayout::Fits(int32_t offset, int64_t length) const
{
    const auto room = RoomAt(offset);
    if (room && length > *room) return false;
    if (!dataEnd_ || offset <= *dataEnd_ + length + kGapSlack) return true;
    return offset <= *dataEnd_ + length + kGapSlack + gapFill(*dataEnd_, offset);
}

int64_t TDataRegionLayout::gapFill(int64_t from, int32_t to) const
{
    int64_t total = 0;
    auto it =
        std::lower_bound(places_.begin(), places_.end(), from, [](const Place& p, int64_t o) { return p.offset < o; });
    for (; it != places_.end() && it->offset < to; ++it) {
        if (it->holders != 0) continue;
        const int64_t room = (it + 1 != places_.end() ? (it + 1)->offset : to) - static_cast<int64_t>(it->offset);
        total += std::min(room, it->fills);
    }
    return total;
}

void TDataRegionLayout::Take(int32_t offset, int64_t length)
{
    auto it = std::lower_bound(places_.begin(), places_.end(), offset,
                               [](const Place& p, int32_t o) { return p.offset < o; });
    if (it == places_.end() || it->offset != offset) {
        const int64_t before = it == places_.begin() ? kNothing : (it - 1)->coveredThrough;
        it = places_.insert(it, {offset, 0, before, before, 0});
    }
    ++it->holders;
    it->coveredThrough = std::max(it->coveredThrough, offset + length);
    if (dataEnd_) dataEnd_ = std::max(*dataEnd_, offset + length);
}

std::optional<int64_t> dataBlockLength(TQDStream& stream, int64_t start, int64_t fileSize, int32_t bodyLength)
{
    int64_t length = 0;
    const int64_t recordSizes[] = {4, TAutorInfo::kSize, TVerlaufInfo::kSize};
    for (const int64_t recordSize : recordSizes) {
        if (start + length + 4 > fileSize) return std::nullopt;
        stream.SetPosition(start + length);
        const int32_t count = stream.ReadInteger();
        if (count < 0) return std::nullopt;
        length += 4 + count * recordSize;
    }
    if (bodyLength < 0) return std::nullopt;
    return length + bodyLength;
}

bool dataRegionFits(const std::vector<TArticleHeader>& records, const std::vector<std::optional<int64_t>>& planned,
                    int64_t dataStart, int64_t maxBodyBytes)
{
    int64_t blockBytes = 0, end = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const TArticleHeader& r = records[i];
        if (r.Loaded != 0 && (r.BodyLength < 0 || r.BodyLength > maxBodyBytes)) return false;
        if (!planned[i]) continue;
        blockBytes += *planned[i];
        end = std::max(end, r.DataOffset + *planned[i]);
    }
    return end - blockBytes <= blockBytes + kGapSlack && dataStart + end <= kMaxDatabaseBytes;
}
bool indexRecordsApart(const TQDIndexList& index)
{
    std::vector<int64_t> positions;
    positions.reserve(static_cast<size_t>(index.Count()));
    for (const TIndexListEntry& entry : index.entries()) positions.push_back(entry.Position);
    std::sort(positions.begin(), positions.end());
    for (size_t i = 1; i < positions.size(); ++i)
        if (positions[i] - positions[i - 1] < static_cast<int64_t>(TArticleHeader::kSize)) return false;
    return true;
}

bool writesNeverOverlap(const std::vector<TArticleHeader>& records, const TFileHead& head, const TQDIndexList& index)
{
    std::vector<int32_t> offsets;
    offsets.reserve(records.size());
    for (const TArticleHeader& r : records)
        if (r.DataOffset >= 0) offsets.push_back(r.DataOffset); // a negative one is never written
    std::sort(offsets.begin(), offsets.end());
    if (std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end()) return false;
    for (const TIndexListEntry& entry : index.entries())
        if (static_cast<int64_t>(entry.Position) + static_cast<int64_t>(TArticleHeader::kSize) > head.DataStart)
            return false;
    return true;
}

} // namespace qd
