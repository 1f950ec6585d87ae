#pragma once
// The stream classes: the only way the program reads and writes database,
// notes and favourites files.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/format/ByteStream.h"
#include "core/db/format/Records.h"

namespace qd {

struct TIndexListEntry {
    int32_t ID = 0;
    int32_t Position = 0;
};

// The article index in memory (also the notes store's own table).
class TQDIndexList {
public:
    void Add(const TIndexListEntry& entry) { entries_.push_back(entry); }
    const TIndexListEntry& Items(size_t i) const { return entries_.at(i); }
    int Count() const { return static_cast<int>(entries_.size()); }
    void Reserve(size_t n) { entries_.reserve(n); }
    const std::vector<TIndexListEntry>& entries() const { return entries_; }

private:
    std::vector<TIndexListEntry> entries_;
};

enum class TSeekOrigin {
    soBeginning, // from the start of the stream
    soCurrent,   // from the current position
    soEnd,       // from the end of the stream
};
using enum TSeekOrigin;

// Where FindArticle found an id in the sorted index, or where it would be
// inserted; true when found.
struct IndexLookup {
    bool found = false;
    int index = 0;
    explicit operator bool() const { return found; }
};

// The binary search of an index sorted by id. Every reader of articles goes
// through this one, so that on a damaged index (unsorted, ids repeated)
// they all find the same entry, or none.
IndexLookup FindInIndex(const std::vector<TIndexListEntry>& entries, int32_t id);

// How DecompressTo treats its input and its output.
struct TInflateOptions {
    // Input that ends before the zlib stream does is corrupt, instead of
    // yielding what was inflated so far.
    bool RequireStreamEnd = false;
    // Sees every piece of inflated output before it is written; throws to
    // stop the inflation (a size limit, a digest taken on the way).
    std::function<void(std::string_view piece)> Inspect;
};

class TQDCustomStream {
public:
    virtual ~TQDCustomStream() = default;

    // Null when the file did not exist and was not to be created.
    std::unique_ptr<ByteStream> Stream;
    bool Exists = false;

    int64_t Seek(int64_t offset, TSeekOrigin origin);
    int64_t Position() const;
    void SetPosition(int64_t position);
    int64_t Size() const;

    int32_t ReadInteger();
    void WriteInteger(int32_t value);
    std::string ReadString(int64_t length);
    void WriteString(const std::string& text);
    void CopyFrom(TQDCustomStream& source, int64_t count);

    // Exactly count bytes or EReadError. Counts from files are checked
    // against the bytes left before any memory is reserved for them.
    std::string ReadBytes(size_t count);
    // Exactly count bytes into buffer or EReadError; no allocation.
    void ReadInto(char* buffer, size_t count);
    void WriteBytes(const std::string& bytes);
    // Bytes left from the current position to the end.
    int64_t Remaining() const;
    // Whether the stream holds count more bytes from the current position.
    bool HasBytes(int64_t count) const;

protected:
    ByteStream& stream() const;
};

class TQDStream : public TQDCustomStream {
public:
    // Opens FileName when it exists or Mode is omCreate; with LoadIndex the
    // article index is read into IndexList.
    TQDStream(const std::string& fileName, bool loadIndex, TOpenMode mode);
    // A scratch stream over an empty memory block, without index list.
    static std::unique_ptr<TQDStream> CreateInMemory();

    // Shared: the update hands one index to its working copies.
    std::shared_ptr<TQDIndexList> IndexList;

    // Binary search of the index (sorted by id).
    IndexLookup FindArticle(int32_t id) const;
    // The header record of id through the index; nullopt (and the position
    // untouched) when the index does not know id. With keepPosition the
    // position is where it was afterwards.
    std::optional<TArticleHeader> ReadArticleByID(int32_t id, bool keepPosition);
    // False when the index does not know id.
    bool WriteArticleByID(int32_t id, const TArticleHeader& header, bool keepPosition);

    // Never fails on a short file: the fields that could be read, the rest
    // at their defaults, the digest then left as stored.
    TFileHead ReadHead();
    TDatenbankInfo ReadInfo();
    TStatistik ReadStatistik();
    // The sequential records, read at the current position.
    TArticleHeader ReadArticleHeader();
    TKeyWord ReadKeyWord();
    TKategorie ReadKategorie();
    TAutorInfo ReadAutor();
    void WriteAutor(const TAutorInfo& autor);
    TVerlaufInfo ReadVerlauf();
    void WriteVerlauf(const TVerlaufInfo& verlauf);

    void SetIndexList(std::shared_ptr<TQDIndexList> list) { IndexList = std::move(list); }

    // Inflates the whole file (one zlib stream) into another file. Corrupt
    // input raises EZDecompressionError with zlib's message.
    void DecompressTo(const std::string& fileName, const TInflateOptions& options = {});

private:
    TQDStream() = default;
    void open(const std::string& fileName, bool loadIndex, TOpenMode mode);
    void loadIndex();
    void moveTo(int64_t position);
    // Seeks to the indexed header record of id and runs access there; false
    // when the index does not know id. With keepPosition the position is
    // restored afterwards, also when access fails.
    bool atArticleHeader(int32_t id, bool keepPosition, const std::function<void()>& access);
};

// A side file that starts with the name of its database as a long string.
class TQDAdditionalStream : public TQDCustomStream {
public:
    TQDAdditionalStream(const std::string& fileName, TOpenMode mode);

    bool CheckTag(const std::string& tag);
    void WriteTag(const std::string& tag);
    std::string ReadBuffer(size_t count) { return ReadBytes(count); }
    void WriteBuffer(const std::string& bytes) { WriteBytes(bytes); }
};

} // namespace qd
