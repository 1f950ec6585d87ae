/*
 * Reads and writes the records of a database file on top of a ByteStream, and unpacks a zlib
 * stream into a file. The custom stream supplies byte, integer and string access that throws when
 * data runs short. The database stream adds an index, loaded on request at opening, through which
 * an article ID becomes the file position of its header. Head, info and statistics are read at
 * fixed positions, but article headers, keywords and categories at the current one, so callers
 * must place the stream first. The additional stream starts with a length-prefixed tag.
 */
#include "core/db/format/QDStream.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <zlib.h>

#include "core/Exceptions.h"
#include "core/ScopeExit.h"

namespace qd {
namespace {
constexpr const char* kUnit = "CommonUnits/uQDStream";
}

// ---- TQDCustomStream ---------------------------------------------------------

ByteStream& TQDCustomStream::stream() const
{
    qdAssert(Stream != nullptr, "Kein Stream erstellt!", kUnit);
    return *Stream;
}

// Seek(-4, soEnd) in a stream of 100 bytes goes to 96. The sum is not checked here against the
// start or the end.
int64_t TQDCustomStream::Seek(int64_t offset, TSeekOrigin origin)
{
    ByteStream& s = stream();
    int64_t base = 0;
    if (origin == soCurrent) base = s.position();
    else if (origin == soEnd) base = s.size();
    s.setPosition(base + offset);
    return s.position();
}

int64_t TQDCustomStream::Position() const { return stream().position(); }

void TQDCustomStream::SetPosition(int64_t position) { stream().setPosition(position); }

int64_t TQDCustomStream::Size() const { return stream().size(); }

int64_t TQDCustomStream::Remaining() const
{
    const ByteStream& s = stream();
    return s.position() >= s.size() ? 0 : s.size() - s.position();
}

bool TQDCustomStream::HasBytes(int64_t count) const
{
    const ByteStream& s = stream();
    return count <= 0 || s.reaches(s.position() + count);
}

std::string TQDCustomStream::ReadBytes(size_t count)
{
    if (count == 0) return {};
    // Small records are simply read; a large count must fit in the file
    // before it is allocated.
    constexpr size_t kCheckedAbove = 64 * 1024;
    if (count > kCheckedAbove && !HasBytes(static_cast<int64_t>(count))) throw EReadError();
    std::string bytes(count, '\0');
    if (stream().read(bytes.data(), count) != count) throw EReadError();
    return bytes;
}

void TQDCustomStream::ReadInto(char* buffer, size_t count)
{
    if (count && stream().read(buffer, count) != count) throw EReadError();
}

void TQDCustomStream::WriteBytes(const std::string& bytes)
{
    if (!bytes.empty()) stream().write(bytes.data(), bytes.size());
}

int32_t TQDCustomStream::ReadInteger()
{
    char bytes[4];
    ReadInto(bytes, sizeof bytes);
    return RecordReader(std::string_view(bytes, sizeof bytes)).int32();
}

void TQDCustomStream::WriteInteger(int32_t value)
{
    RecordWriter w;
    w.int32(value);
    WriteBytes(w.bytes());
}

std::string TQDCustomStream::ReadString(int64_t length)
{
    // A zero or negative length gives an empty string; without this test the cast would turn -1
    // into a huge count.
    if (length <= 0) return {};
    return ReadBytes(static_cast<size_t>(length));
}

void TQDCustomStream::WriteString(const std::string& text) { WriteBytes(text); }

// Works in pieces of at most 1 MB to bound memory use: 2.5 MB go as 1, 1 and 0.5. A source that
// ends early throws EReadError, with the earlier pieces already written.
void TQDCustomStream::CopyFrom(TQDCustomStream& source, int64_t count)
{
    constexpr int64_t kChunk = 1 << 20;
    while (count > 0) {
        const int64_t take = count < kChunk ? count : kChunk;
        WriteBytes(source.ReadBytes(static_cast<size_t>(take)));
        count -= take;
    }
}

// ---- TQDStream ---------------------------------------------------------------

TQDStream::TQDStream(const std::string& fileName, bool loadIndex, TOpenMode mode)
{
    // A missing file is no error here outside omCreate: Exists is false and no stream is made, so
    // callers must test Exists before they read.
    Exists = fileExists(fileName);
    if (Exists || mode == omCreate) open(fileName, loadIndex, mode);
}

std::unique_ptr<TQDStream> TQDStream::CreateInMemory()
{
    std::unique_ptr<TQDStream> s(new TQDStream());
    qdAssert(s->Stream == nullptr, "Stream darf nochnicht erstellt sein", kUnit);
    s->Stream = std::make_unique<MemoryByteStream>();
    return s;
}

void TQDStream::open(const std::string& fileName, bool withIndex, TOpenMode mode)
{
    qdAssert(IndexList == nullptr, "Liste darf nochnicht erstellt sein", kUnit);
    if (!Stream) Stream = std::make_unique<FileByteStream>(fileName, mode);
    // Made even when the index is not loaded, so that a lookup then finds nothing instead of
    // failing the assertion in atArticleHeader.
    IndexList = std::make_shared<TQDIndexList>();
    if (withIndex) loadIndex();
    Stream->setPosition(0);
}

// The index directly follows the statistics record, so the size check and the read go on from
// where ReadBytes left the position. A negative article count is taken as an empty index.
void TQDStream::loadIndex()
{
    Seek(kStatistikPosition, soBeginning);
    const TStatistik statistik = decodeStatistik(ReadBytes(TStatistik::kSize));
    // The whole index must be in the file before anything is reserved for it.
    const int64_t count = statistik.ArticleCount < 0 ? 0 : statistik.ArticleCount;
    if (!HasBytes(count * kIndexEntrySize)) throw EReadError();
    const std::string raw = ReadBytes(static_cast<size_t>(count * kIndexEntrySize));
    IndexList->Reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        RecordReader r(std::string_view(raw).substr(static_cast<size_t>(i * kIndexEntrySize), kIndexEntrySize));
        TIndexListEntry entry;
        entry.ID = r.int32();
        entry.Position = r.int32();
        IndexList->Add(entry);
    }
}

// Binary search, so entries must ascend by ID. With IDs 3, 7 and 9, looking for 7 gives found at
// index 1, 8 gives not found at 2, and 10 gives not found at 3, one past the last.
IndexLookup FindInIndex(const std::vector<TIndexListEntry>& entries, int32_t id)
{
    // The first entry not below id: the article itself, or where it would go.
    const auto at = std::lower_bound(entries.begin(), entries.end(), id,
                                     [](const TIndexListEntry& entry, int32_t key) { return entry.ID < key; });
    return {at != entries.end() && at->ID == id, static_cast<int>(at - entries.begin())};
}

IndexLookup TQDStream::FindArticle(int32_t id) const
{
    if (!IndexList) return {};
    return FindInIndex(IndexList->entries(), id);
}

bool TQDStream::atArticleHeader(int32_t id, bool keepPosition, const std::function<void()>& access)
{
    qdAssert(Stream != nullptr, "Kein Stream erstellt!", kUnit);
    qdAssert(IndexList != nullptr, "Keine Liste vorhanden!", kUnit);
    const IndexLookup lookup = FindArticle(id);
    if (!lookup) return false;
    const int64_t saved = Position();
    // Runs on leaving the function, also when access throws, so keepPosition holds on failure too.
    const ScopeExit restore([&] {
        if (keepPosition) SetPosition(saved);
    });
    Seek(IndexList->Items(static_cast<size_t>(lookup.index)).Position, soBeginning);
    access();
    return true;
}

std::optional<TArticleHeader> TQDStream::ReadArticleByID(int32_t id, bool keepPosition)
{
    std::optional<TArticleHeader> header;
    atArticleHeader(id, keepPosition, [&] { header = ReadArticleHeader(); });
    return header;
}

bool TQDStream::WriteArticleByID(int32_t id, const TArticleHeader& header, bool keepPosition)
{
    return atArticleHeader(id, keepPosition, [&] { WriteBytes(encode(header)); });
}

void TQDStream::moveTo(int64_t position)
{
    if (Position() != position) SetPosition(position);
}

// A short or undecodable head gives a partly filled or default TFileHead instead of an exception.
// When only 6 bytes can be read, just FormatVersion is set; with 8, Reserved is set too.
TFileHead TQDStream::ReadHead()
{
    ByteStream& s = stream(); // a missing stream is a programming error, not a short file
    TFileHead head;
    try {
        moveTo(kHeadPosition);
        std::string bytes(TFileHead::kSize, '\0');
        const size_t got = s.read(bytes.data(), bytes.size());
        if (got < TFileHead::kSize) {
            RecordReader r(bytes);
            if (got >= 4) head.FormatVersion = r.int32();
            if (got >= 8) head.Reserved = r.int32();
            return head;
        }
        head = decodeFileHead(bytes);
        head.Digest = swapDigestHalves(head.Digest);
    } catch (const Exception&) {
    }
    return head;
}

TDatenbankInfo TQDStream::ReadInfo()
{
    moveTo(kInfoPosition);
    return decodeDatenbankInfo(ReadBytes(TDatenbankInfo::kSize));
}

TStatistik TQDStream::ReadStatistik()
{
    moveTo(kStatistikPosition);
    return decodeStatistik(ReadBytes(TStatistik::kSize));
}

TArticleHeader TQDStream::ReadArticleHeader()
{
    char bytes[TArticleHeader::kSize];
    ReadInto(bytes, sizeof bytes);
    return decodeArticleHeader(std::string_view(bytes, sizeof bytes));
}

TKeyWord TQDStream::ReadKeyWord()
{
    char bytes[TKeyWord::kSize];
    ReadInto(bytes, sizeof bytes);
    return decodeKeyWord(std::string_view(bytes, sizeof bytes));
}

TKategorie TQDStream::ReadKategorie()
{
    char bytes[TKategorie::kSize];
    ReadInto(bytes, sizeof bytes);
    TKategorie k = decodeKategorie(std::string_view(bytes, sizeof bytes));
    // The description follows the fixed record. Reading it also moves the position past the text;
    // otherwise the next record would be read from inside it.
    if (k.DescriptionLength > 0) k.Description = ReadString(k.DescriptionLength);
    return k;
}

TAutorInfo TQDStream::ReadAutor() { return decodeAutorInfo(ReadBytes(TAutorInfo::kSize)); }

void TQDStream::WriteAutor(const TAutorInfo& autor) { WriteBytes(encode(autor)); }

TVerlaufInfo TQDStream::ReadVerlauf() { return decodeVerlaufInfo(ReadBytes(TVerlaufInfo::kSize)); }

void TQDStream::WriteVerlauf(const TVerlaufInfo& verlauf) { WriteBytes(encode(verlauf)); }

// Inflates the whole stream from position 0 into fileName. The target is created or truncated
// before any input is checked, so after an exception it remains with the output written so far.
void TQDStream::DecompressTo(const std::string& fileName, const TInflateOptions& options)
{
    FileByteStream target(fileName, omCreate);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw EZDecompressionError("zlib: inflateInit");
    const ScopeExit endInflate([&zs] { inflateEnd(&zs); });

    SetPosition(0);
    // Left uninitialised: only what a read or inflate wrote is ever used,
    // and a small header then touches a few pages, not the whole buffers.
    constexpr size_t kInSize = 64 * 1024;
    constexpr size_t kOutSize = 256 * 1024;
    const auto in = std::make_unique_for_overwrite<char[]>(kInSize);
    const auto out = std::make_unique_for_overwrite<char[]>(kOutSize);
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const size_t got = stream().read(in.get(), kInSize);
        if (got == 0) break; // input ended early
        zs.next_in = reinterpret_cast<Bytef*>(in.get());
        zs.avail_in = static_cast<uInt>(got);
        // One input block can fill the output buffer several times, so inflate is called until the
        // block is used up or the stream ends. Bytes after the stream end are ignored.
        while (zs.avail_in > 0 && status != Z_STREAM_END) {
            zs.next_out = reinterpret_cast<Bytef*>(out.get());
            zs.avail_out = static_cast<uInt>(kOutSize);
            status = inflate(&zs, Z_NO_FLUSH);
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR)
                throw EZDecompressionError(zs.msg ? zs.msg : zError(status));
            const size_t produced = kOutSize - zs.avail_out;
            // Inspect sees each piece before it is written. If it throws, that piece does not
            // reach the file, and endInflate still frees the zlib state.
            if (produced && options.Inspect) options.Inspect(std::string_view(out.get(), produced));
            if (produced) target.write(out.get(), produced);
            // No progress although input is left: without this exit the inner loop would repeat
            // forever.
            if (status == Z_BUF_ERROR && zs.avail_in > 0 && produced == 0)
                throw EZDecompressionError(zError(status));
        }
    }
    // Input that stops early, an empty stream included, is accepted unless RequireStreamEnd is
    // set.
    if (status != Z_STREAM_END && options.RequireStreamEnd) throw EZDecompressionError(zError(Z_BUF_ERROR));
}

// ---- TQDAdditionalStream -----------------------------------------------------

TQDAdditionalStream::TQDAdditionalStream(const std::string& fileName, TOpenMode mode)
{
    Exists = fileExists(fileName);
    if (Exists || mode == omCreate) Stream = std::make_unique<FileByteStream>(fileName, mode);
}

// Compares the tag at the start of the stream and, once it is read, leaves the position just after
// it. A stream too short for the length or the text throws EReadError instead of returning false.
bool TQDAdditionalStream::CheckTag(const std::string& tag)
{
    if (Position() != 0) SetPosition(0);
    const int32_t length = ReadInteger();
    return ReadString(length) == tag;
}

// The tag "abc" is stored as the 4-byte length 3 and then three characters, 7 bytes in all. Bytes
// already there are overwritten, not moved, so a longer tag would run into the data behind it.
void TQDAdditionalStream::WriteTag(const std::string& tag)
{
    if (Position() != 0) SetPosition(0);
    WriteInteger(static_cast<int32_t>(tag.size()));
    WriteString(tag);
}

} // namespace qd
