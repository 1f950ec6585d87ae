// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/db/read/ArticleBodies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/Exceptions.h"
#include "core/SystemError.h"
#include "core/db/read/ArticlePart.h"

namespace qd {
namespace {

// Offsets inside the 196-byte article header record.
constexpr int64_t kDataOffsetField = 182;
// It follows the data offset directly (182 + 4 = 186), so Prepare fetches both with one eight-byte
// copy.
constexpr int64_t kBodyLengthField = 186;
constexpr int64_t kLoadedField = 194;
constexpr int64_t kDataStartField = 45; // in the file head

// A run's records or data are read in one piece up to this size; farther
// apart (an unusual layout, a damaged record) each article reads its own.
constexpr int64_t kMaxWindow = int64_t{4} << 20;
// Room behind each body for the lists of the next block, so that a run's
// last article needs no read of its own.
constexpr int64_t kListsSlack = 4096;

// Little-endian whatever the machine: 2C 01 00 00 gives 300, FF FF FF FF gives -1. The bytes go
// through unsigned char because a signed one of 0x80 or more would spread its sign bit over the
// higher bytes.
int32_t decodeInt32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

} // namespace

TArticleBodies::TArticleBodies(const std::string& dbName, const std::string& fileName) : dbName_(dbName)
{
    if (!fileExists(fileName)) throw EQDDatabaseException(databaseMissingMessage(dbName));
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw EFOpenError(fileName, systemErrorText(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(fd_);
        throw EFOpenError(fileName, systemErrorText(error));
    }
    // Every later range check compares with this size, taken once; a file that shrinks afterwards
    // shows up as a failed read or as a damaged map.
    size_ = st.st_size;
    // The destructor does not run for a constructor that throws, so the descriptor has to be
    // closed by hand on every failure from here on.
    try {
        // What opening the file with its index reads: the count, then the index.
        if (!holds(kStatistikPosition, TStatistik::kSize)) throw EReadError();
        char count[4];
        readAt(kStatistikPosition + 4, sizeof count, count);
        const int64_t entries = std::max(decodeInt32(count), 0);
        // Checked before the allocation, so that a garbled count ends in EReadError and not in a
        // request for a huge string. A negative count has already become an empty index.
        if (!holds(kIndexPosition, entries * kIndexEntrySize)) throw EReadError();
        std::string raw(static_cast<size_t>(entries * kIndexEntrySize), '\0');
        readAt(kIndexPosition, raw.size(), raw.data());
        index_.resize(static_cast<size_t>(entries));
        for (size_t i = 0; i < index_.size(); ++i) {
            index_[i].ID = decodeInt32(raw.data() + i * kIndexEntrySize);
            index_[i].Position = decodeInt32(raw.data() + i * kIndexEntrySize + 4);
        }
        // The head is whole in a file that holds its index.
        char dataStart[4];
        readAt(kDataStartField, sizeof dataStart, dataStart);
        dataStart_ = decodeInt32(dataStart);
        map_ = std::make_unique<TFileMapping>(fd_, size_);
        // A map without data is dropped, so the other methods need only test map_ to know that its
        // bytes can be used.
        if (!map_->Data()) map_.reset();
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

TArticleBodies::~TArticleBodies()
{
    map_.reset();
    ::close(fd_);
}

void TArticleBodies::CheckIntact() const
{
    if (map_ && map_->Damaged()) throw EReadError();
}

bool TArticleBodies::holds(int64_t offset, int64_t length) const
{
    // Subtracting instead of adding offset and length keeps huge values from overflowing. With a
    // size of 1000, offset 990 holds 10 bytes but not 11.
    return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
}

// pread leaves the descriptor's file position alone, which lets several threads share fd_. It may
// return fewer bytes than asked for, hence the loop.
void TArticleBodies::readAt(int64_t offset, size_t length, char* into) const
{
    size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd_, into + done, length - done, offset + static_cast<int64_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw EReadError(); // the file has become shorter
        done += static_cast<size_t>(got);
    }
}

// Whatever of [start, end) the file still holds; never fails.
void TArticleBodies::fill(TBodyBuffer::Window& window, int64_t start, int64_t end) const
{
    // Emptied first, so that each early return leaves a window that serves no bytes, and none of
    // an earlier run.
    window.length = 0;
    start = std::max<int64_t>(start, 0);
    end = std::min(end, size_);
    if (end <= start || end - start > kMaxWindow) return;
    window.start = start;
    const auto wanted = static_cast<size_t>(end - start);
    char* into = window.bytes.Reserve(wanted);
    size_t done = 0;
    while (done < wanted) {
        const ssize_t got = ::pread(fd_, into + done, wanted - done, start + static_cast<int64_t>(done));
        if (got < 0 && errno == EINTR) continue;
        // An error or the end of the file keeps what has arrived; bytes outside the window are
        // read singly later, and that read throws.
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    window.length = done;
}

// Works in two passes, because the place of the data is known only from the records: first one
// window over all header records, then one over the blocks they point to. Articles skipped here
// are left to Body.
void TArticleBodies::Prepare(const TNodeObj* const* articles, size_t count, TBodyBuffer& buffer) const
{
    if (map_) return; // every byte is at hand
    // With no usable article the start stays above the end, and fill leaves the window empty.
    int64_t firstRecord = INT64_MAX, lastRecord = -1;
    std::vector<int64_t> records;
    records.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        size_t index = 0;
        if (!articles[i]->Loaded || !find(articles[i]->ID, index)) continue;
        const int64_t position = index_[index].Position;
        if (!holds(position, TArticleHeader::kSize)) continue;
        records.push_back(position);
        firstRecord = std::min(firstRecord, position);
        lastRecord = std::max(lastRecord, position + static_cast<int64_t>(TArticleHeader::kSize));
    }
    // copy searches this window first, so what an earlier use left in it must be gone before the
    // records are read.
    buffer.data_.length = 0;
    fill(buffer.records_, firstRecord, lastRecord);

    int64_t firstBlock = INT64_MAX, lastBlock = -1;
    for (const int64_t position : records) {
        char field[8];
        try {
            copy(position + kDataOffsetField, sizeof field, field, buffer);
        } catch (const EReadError&) {
            continue; // the file has become shorter; Body will say so
        }
        const int64_t block = dataStart_ + decodeInt32(field);
        const int64_t bodyLength = std::max(decodeInt32(field + 4), 0);
        firstBlock = std::min(firstBlock, block);
        // The 12 bytes are the three list counts. A block at 10000 with a body of 3000 bytes asks
        // for data up to 10000 + 12 + 3000 + 4096 = 17108.
        lastBlock = std::max(lastBlock, block + 12 + bodyLength + kListsSlack);
    }
    fill(buffer.data_, firstBlock, lastBlock);
}

// The caller must have checked the range with holds: the map branch copies without a check of its
// own.
void TArticleBodies::copy(int64_t offset, size_t length, char* into, const TBodyBuffer& buffer) const
{
    if (map_) {
        std::memcpy(into, map_->Data() + offset, length);
        return;
    }
    const auto n = static_cast<int64_t>(length);
    for (const TBodyBuffer::Window* w : {&buffer.data_, &buffer.records_}) {
        if (!w->holds(offset, n)) continue;
        std::memcpy(into, w->bytes.data() + (offset - w->start), length);
        return;
    }
    readAt(offset, length, into);
}

std::string_view TArticleBodies::view(int64_t offset, size_t length, TBodyBuffer& buffer) const
{
    if (map_) return std::string_view(map_->Data() + offset, length);
    const auto n = static_cast<int64_t>(length);
    for (const TBodyBuffer::Window* w : {&buffer.data_, &buffer.records_})
        if (w->holds(offset, n)) return std::string_view(w->bytes.data() + (offset - w->start), length);
    // Reached when neither window covers the whole range, such as a body behind unusually long
    // lists. The next such read reuses this storage.
    char* into = buffer.scratch_.Reserve(length);
    readAt(offset, length, into);
    return std::string_view(into, length);
}

int32_t TArticleBodies::int32At(int64_t offset, const TBodyBuffer& buffer) const
{
    if (!holds(offset, 4)) throw EReadError();
    char bytes[4];
    copy(offset, sizeof bytes, bytes, buffer);
    return decodeInt32(bytes);
}

// index is meaningful only when the result is true.
bool TArticleBodies::find(int32_t id, size_t& index) const
{
    const IndexLookup lookup = FindInIndex(index_, id);
    index = static_cast<size_t>(lookup.index);
    return lookup.found;
}

std::string_view TArticleBodies::Body(int32_t id, TBodyBuffer& buffer) const
{
    size_t index = 0;
    if (!find(id, index)) throw EQDArticleException(articleNotFoundMessage(id));
    const int64_t record = index_[index].Position;
    if (!holds(record, TArticleHeader::kSize)) throw EReadError();
    // Only the record's tail is copied, 196 - 182 = 14 bytes: the offset at 0, the length at 4,
    // the loaded mark at 12.
    char fields[TArticleHeader::kSize - kDataOffsetField];
    copy(record + kDataOffsetField, sizeof fields, fields, buffer);
    const int32_t dataOffset = decodeInt32(fields);
    const int32_t bodyLength = decodeInt32(fields + (kBodyLengthField - kDataOffsetField));
    const bool loaded = fields[kLoadedField - kDataOffsetField] != 0;

    // Present without data: nothing further is read. Present data outside
    // the file, cut or garbled are damage, named with the article.
    int64_t at = dataStart_ + dataOffset;
    if (!loaded) return {};
    // The title is decoded only here, on failure, so that an intact article never pays for the
    // whole record.
    const auto damaged = [&] {
        char bytes[TArticleHeader::kSize];
        copy(record, sizeof bytes, bytes, buffer);
        return EQDArticleDamaged(
            articleDamagedMessage(dbName_, decodeArticleHeader(std::string_view(bytes, sizeof bytes)).Title, id));
    };
    // A negative position passes this test; the first skip catches it.
    if (at + 12 > size_) throw damaged();

    // The reader reads the referenced ids one by one; they need only lie
    // inside the file.
    const auto skip = [&](int64_t itemSize) {
        if (!holds(at, 4)) throw damaged();
        const int32_t count = int32At(at, buffer);
        at += 4;
        // Widened before multiplying, since a garbled count times the item size can exceed 32
        // bits.
        if (count < 0 || !holds(at, int64_t{count} * itemSize)) throw damaged();
        at += int64_t{count} * itemSize;
    };
    // Each call moves at past one list, so the order must be that of the block. From 10000, two
    // references lead to 10000 + 4 + 2 * 4 = 10012, where the author count stands.
    skip(4);
    skip(TAutorInfo::kSize);
    skip(TVerlaufInfo::kSize);
    if (bodyLength <= 0) return {};
    if (!holds(at, bodyLength)) throw damaged();
    return view(at, static_cast<size_t>(bodyLength), buffer);
}

} // namespace qd
