#include "core/update/QDUpdate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "core/db/DatabaseWriter.h"
#include "core/db/FileOps.h"
#include "core/db/Paths.h"
#include "core/text/Cp1252.h"
#include "core/update/ArticleFetcher.h"
#include "core/update/Routines.h"

namespace qd {
namespace {

constexpr const char* kUnit = "Quilldex/uQDUpdate";
constexpr TDateTime kNoNameDate = 35065.0; // 1996-01-01 00:00
// A database file addresses its content with 32-bit positions.
constexpr int64_t kMaxDatabaseBytes = INT32_MAX;

// Signals an answer that contradicts itself or the header.
struct InconsistentAnswer {};

void removeFile(const std::string& fileName) { std::remove(fileName.c_str()); }

std::string copyFile(const std::string& from, const std::string& to)
{
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? ec.message() : std::string();
}

// Inflates one zlib stream from a file into another file. Input that ends
// early keeps what was inflated; corrupt input raises zlib's message.
void inflateFile(const std::string& from, const std::string& to)
{
    FileByteStream in(from, omReadShared);
    FileByteStream out(to, omCreate);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw EZDecompressionError("zlib: inflateInit");
    struct Guard {
        z_stream* zs;
        ~Guard() { inflateEnd(zs); }
    } guard{&zs};

    std::string input(256 * 1024, '\0');
    std::string output(1024 * 1024, '\0');
    int64_t written = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const size_t got = in.read(input.data(), input.size());
        if (got == 0) break;
        zs.next_in = reinterpret_cast<Bytef*>(input.data());
        zs.avail_in = static_cast<uInt>(got);
        while (zs.avail_in > 0 && status != Z_STREAM_END) {
            zs.next_out = reinterpret_cast<Bytef*>(output.data());
            zs.avail_out = static_cast<uInt>(output.size());
            status = inflate(&zs, Z_NO_FLUSH);
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR)
                throw EZDecompressionError(zs.msg ? zs.msg : zError(status));
            const size_t produced = output.size() - zs.avail_out;
            written += static_cast<int64_t>(produced);
            if (written > kMaxDatabaseBytes)
                throw EZDecompressionError(ansi("Die entpackten Daten sind größer als 2 GB."));
            if (produced) out.write(output.data(), produced);
            if (status == Z_BUF_ERROR && produced == 0) throw EZDecompressionError(zError(status));
        }
    }
}

// The parsed lists of an article-data answer.
struct ArticleLists {
    std::vector<int32_t> refs;
    std::vector<TAutorInfo> authors;
    std::vector<TVerlaufInfo> history;
};

// The lines of an answer, taken one after the other: an article's answer
// is mostly its body, whose lines are counted but never used as lines.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : lines_(text) {}

    size_t lineCount() const { return lines_.Count(); }
    std::string_view next()
    {
        if (lines_.AtEnd()) throw InconsistentAnswer{};
        return lines_.Next();
    }
    int32_t integer()
    {
        const std::string_view line = next();
        const auto value = ParseInteger(line);
        if (!value) throw Exception(notAnIntegerMessage(line));
        return *value;
    }
    // A count of records of linesEach lines that must all follow.
    int32_t count(size_t linesEach)
    {
        const int32_t n = integer();
        if (n < 0 || static_cast<uint64_t>(n) * linesEach > lines_.Count() - lines_.Taken()) throw InconsistentAnswer{};
        return n;
    }

private:
    TLineReader lines_;
};

ArticleLists parseLists(LineCursor& cursor)
{
    ArticleLists lists;
    const int32_t refs = cursor.count(1);
    lists.refs.reserve(static_cast<size_t>(refs));
    for (int32_t i = 0; i < refs; ++i) lists.refs.push_back(cursor.integer());
    const int32_t authors = cursor.count(3);
    lists.authors.reserve(static_cast<size_t>(authors));
    for (int32_t i = 0; i < authors; ++i) {
        TAutorInfo a;
        a.Name = std::string(cursor.next());
        a.Mail = std::string(cursor.next());
        a.Homepage = std::string(cursor.next());
        lists.authors.push_back(std::move(a));
    }
    const int32_t history = cursor.count(2);
    lists.history.reserve(static_cast<size_t>(history));
    for (int32_t i = 0; i < history; ++i) {
        TVerlaufInfo v;
        v.Date = UnixSecondsToDate(cursor.integer());
        v.Kommentar = std::string(cursor.next());
        lists.history.push_back(std::move(v));
    }
    return lists;
}

// Collects the data blocks copied into the new file: consecutive blocks go to
// the disk in large writes, and the writeback starts while the file is still
// being built, so the final flush finds little left to do.
class BlockWriter {
public:
    BlockWriter(TQDStream& target, const std::string& fileName)
        : target_(target), syncFd_(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~BlockWriter()
    {
        if (syncFd_ >= 0) ::close(syncFd_);
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    void write(int64_t position, std::string_view bytes)
    {
        if (position != start_ + static_cast<int64_t>(pending_.size()) || pending_.size() >= kChunk) flush();
        if (pending_.empty()) start_ = position;
        pending_.append(bytes);
    }
    // Before any other write to the target.
    void flush()
    {
        if (pending_.empty()) return;
        target_.SetPosition(start_);
        target_.WriteBytes(pending_);
        unsynced_ += pending_.size();
        pending_.clear();
        if (unsynced_ >= kSyncEvery && syncFd_ >= 0) {
            ::sync_file_range(syncFd_, 0, 0, SYNC_FILE_RANGE_WRITE);
            unsynced_ = 0;
        }
    }

private:
    static constexpr size_t kChunk = 1 << 20;
    static constexpr size_t kSyncEvery = 16 << 20;
    TQDStream& target_;
    int syncFd_;
    std::string pending_;
    int64_t start_ = 0;
    size_t unsynced_ = 0;
};

// The length of the data block of an unchanged article in the installed
// file, when it lies inside that file and fits into the place the new header
// gives it.
std::optional<int64_t> reusableLength(TQDStream& installedData, int64_t fileSize, const TFileHead& oldHead,
                                      const TArticleHeader& oldRecord, const TArticleHeader& newRecord,
                                      const TDataRegionLayout& layout)
{
    const int64_t start = static_cast<int64_t>(oldHead.DataStart) + oldRecord.DataOffset;
    if (oldRecord.DataOffset < 0 || oldRecord.BodyLength < 0 || newRecord.DataOffset < 0) return std::nullopt;
    int64_t length = 0;
    const int64_t recordSizes[] = {4, TAutorInfo::kSize, TVerlaufInfo::kSize};
    for (const int64_t recordSize : recordSizes) {
        if (start + length + 4 > fileSize) return std::nullopt;
        installedData.SetPosition(start + length);
        const int32_t count = installedData.ReadInteger();
        if (count < 0) return std::nullopt;
        length += 4 + count * recordSize;
    }
    length += oldRecord.BodyLength;
    if (start + length > fileSize) return std::nullopt;
    if (const auto space = layout.SpaceAt(newRecord.DataOffset); space && length > *space) return std::nullopt;
    return length;
}

// Whether nothing written into the new file can overlap anything else
// written into it: every data block has a place of its own (no two articles
// share an offset) behind every header record. Then fetched blocks may go to
// their places in any order and the file still comes out byte for byte the
// same.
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

// A GET whose answer is text. An error status or a failed transfer becomes
// the notice umTransmissionError (in notices) and false; other failures
// propagate.
bool getText(THttpClient& http, const std::string& url, std::string& text, TFetchedArticle& outcome)
{
    try {
        text = http.Get(url);
        return true;
    } catch (const EHTTPProtocolError& e) {
        outcome.Notices.push_back({umTransmissionError, {std::to_string(e.Code())}});
    } catch (const ESocketError& e) {
        outcome.Notices.push_back({umTransmissionError, {std::string(e.what())}});
    }
    return false;
}

} // namespace

std::string fileNotReplacedMessage(const std::string& file, const std::string& by, const std::string& reason)
{
    return ansi("Die Datei '") + file + "' konnte nicht mit der Datei '" + by +
           ansi("' überschrieben werden.\r\n\r\nFehlercode: ") + reason;
}

// ---- TDataRegionLayout ---------------------------------------------------------

TDataRegionLayout::TDataRegionLayout(std::vector<int32_t> offsets) : offsets_(std::move(offsets))
{
    std::sort(offsets_.begin(), offsets_.end());
    offsets_.erase(std::unique(offsets_.begin(), offsets_.end()), offsets_.end());
}

TDataRegionLayout TDataRegionLayout::FromIndex(TQDStream& stream)
{
    std::vector<int32_t> offsets;
    offsets.reserve(static_cast<size_t>(stream.IndexList->Count()));
    for (const TIndexListEntry& entry : stream.IndexList->entries()) {
        TArticleHeader h;
        if (stream.ReadArticleByID(entry.ID, h, false)) offsets.push_back(h.DataOffset);
    }
    return TDataRegionLayout(std::move(offsets));
}

std::optional<int64_t> TDataRegionLayout::SpaceAt(int32_t offset) const
{
    const auto next = std::upper_bound(offsets_.begin(), offsets_.end(), offset);
    if (next == offsets_.end()) return std::nullopt;
    return static_cast<int64_t>(*next) - offset;
}

// ---- TQDUpdate ---------------------------------------------------------------

// The two open files of single-article fetching.
struct TQDUpdate::SingleFetch {
    std::unique_ptr<TQDStream> installed;
    std::unique_ptr<TQDStream> work;
    TFileHead head;
    TDataRegionLayout layout;
};

TQDUpdate::TQDUpdate(const std::string& databaseName, const HttpSettings& settings)
    : http_(std::make_unique<THttpClient>(settings)), DatabaseName_(databaseName)
{
    if (databaseName.empty()) {
        DatabaseDate_ = kNoNameDate;
        return;
    }
    TQDStream installed(ArticlesFile(databaseName), false, omReadShared);
    if (installed.Exists) {
        TStatistik statistik;
        installed.ReadStatistik(statistik);
        DatabaseDate_ = statistik.Stand;
    }
}

TQDUpdate::~TQDUpdate()
{
    // A batch left open by an exception: put what was fetched in place if
    // possible, but never throw from here.
    if (single_) {
        try {
            closeSingleFetch();
        } catch (...) {
        }
    }
}

void TQDUpdate::notify(TUpdateMessage notice, UpdateArgs args)
{
    if (OnMessage) OnMessage(*this, notice, args);
}

void TQDUpdate::progress(int position, int maximum)
{
    if (OnProgress) OnProgress(*this, position, maximum);
}

void TQDUpdate::transmissionError(const Exception& e)
{
    if (const auto* status = dynamic_cast<const EHTTPProtocolError*>(&e))
        notify(umTransmissionError, {std::to_string(status->Code())});
    else
        notify(umTransmissionError, {std::string(e.what())});
}

bool TQDUpdate::GetText(const std::string& url, std::string& text)
{
    try {
        text = http_->Get(url);
        return true;
    } catch (const EHTTPProtocolError& e) {
        transmissionError(e);
    } catch (const ESocketError& e) {
        transmissionError(e);
    }
    return false;
}

bool TQDUpdate::CheckForUpdates(TDateTime& newDate, std::string& digest)
{
    qdAssert(!UpdateURL.empty(), "Keine Update-URL angegeben", kUnit);
    const int32_t installed = DateToUnixSeconds(DatabaseDate_);
    std::string text;
    if (!GetText(UpdateURL + "?kat=update&date=" + std::to_string(installed), text)) return false;
    const std::vector<std::string> lines = SplitLines(text);
    if (lines.size() != 2) {
        notify(umInconsistentData, {DatabaseName_});
        return false;
    }
    const auto newest = ParseInteger(lines[0]);
    if (!newest) {
        notify(umError, {notAnIntegerMessage(lines[0])});
        return false;
    }
    newDate = UnixSecondsToDate(*newest);
    digest = lines[1];
    if (installed < *newest) return true;
    notify(umNoUpdates, {DatabaseName_});
    return false;
}

bool TQDUpdate::requestDatabaseName()
{
    std::string name;
    if (!GetText(UpdateURL + "?kat=getdbname", name)) return false;
    if (const auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    if (!IsSafeDatabaseName(name)) {
        notify(umInconsistentData, {DatabaseName_});
        return false;
    }
    DatabaseName_ = name;
    if (fileExists(ArticlesFile(name))) {
        notify(umAlreadyInstalled, {name});
        return false;
    }
    ::mkdir((ProgramDir() + name).c_str(), 0755); // an existing directory is no error
    return true;
}

bool TQDUpdate::DownloadHeader(const std::string& digest)
{
    qdAssert(!UpdateURL.empty(), "Keine Update-URL angegeben", kUnit);
    if (DatabaseName_.empty() && !requestDatabaseName()) return false;

    const std::string headerFile = HeaderFile(DatabaseName_);
    try {
        {
            FileByteStream out(headerFile, omCreate);
            notify(umUpdateStarted);
            int64_t received = 0;
            http_->Get(
                UpdateURL + "?kat=update&getheader=1",
                [&](const char* data, size_t size) {
                    out.write(data, size);
                    received += static_cast<int64_t>(size);
                },
                http_->Settings().MaxFileBytes);
            notify(umHeaderLoaded, {received});
        }
        const std::string scratch = headerFile + ".inflate";
        try {
            inflateFile(headerFile, scratch);
        } catch (const EZDecompressionError& e) {
            removeFile(scratch);
            notify(umDecompressionFailed, {std::string(e.what())});
            return false;
        }
        std::filesystem::rename(scratch, headerFile);
        const bool valid = verifyHeader(digest);
        if (!valid) removeFile(headerFile);
        return valid;
    } catch (const EHTTPProtocolError& e) {
        transmissionError(e);
    } catch (const ESocketError& e) {
        transmissionError(e);
    } catch (const Exception& e) {
        notify(umError, {std::string(e.what())});
    } catch (const std::filesystem::filesystem_error& e) {
        notify(umError, {std::string(e.what())});
    }
    return false;
}

bool TQDUpdate::verifyHeader(const std::string& digest)
{
    bool versionOk, nameOk;
    {
        TQDStream header(HeaderFile(DatabaseName_), false, omReadShared);
        TFileHead head;
        header.ReadHead(head);
        versionOk = head.FormatVersion == DatabaseFormatVersion;
        if (!versionOk)
            notify(umIncompatibleVersion,
                   {DatabaseName_, int64_t{head.FormatVersion}, int64_t{DatabaseFormatVersion}});
        TDatenbankInfo info;
        header.ReadInfo(info);
        nameOk = info.DBName == DatabaseName_;
        if (!nameOk) notify(umWrongDatabase, {info.DBName});
    }
    const std::string computed = FileMD5Hex(HeaderFile(DatabaseName_));
    const bool digestOk = computed == digest;
    notify(digestOk ? umHashValid : umHashInvalid, {computed});
    return versionOk && nameOk && digestOk;
}

int TQDUpdate::ApplyUpdate(bool fetchArticles)
{
    const std::string articlesFile = ArticlesFile(DatabaseName_);
    const std::string headerFile = HeaderFile(DatabaseName_);
    const std::string headerTmpFile = HeaderTmpFile(DatabaseName_);
    int count = 0;
    bool failed = false;
    {
        TQDStream installed(articlesFile, true, omReadShared);
        // Data blocks are read through a second handle, so the index lookups
        // and the block copies do not evict each other's read-ahead.
        TQDStream installedData(articlesFile, false, omReadShared);
        TQDStream header(headerFile, true, omReadShared);

        if (const std::string reason = copyFile(headerFile, headerTmpFile); !reason.empty()) {
            failed = true;
            notify(umError, {fileNotReplacedMessage(headerFile, headerTmpFile, reason)});
        } else {
            TQDStream target(headerTmpFile, false, omWriteDenyWrite);
            target.SetIndexList(header.IndexList);
            BlockWriter blocks(target, headerTmpFile);
            const int64_t installedSize = installed.Exists ? installedData.Size() : 0;
            TFileHead newHead, oldHead;
            header.ReadHead(newHead);
            if (installed.Exists) installed.ReadHead(oldHead);

            const auto& entries = header.IndexList->entries();
            const int n = static_cast<int>(entries.size());
            std::vector<TArticleHeader> records(entries.size());
            std::vector<int32_t> offsets;
            offsets.reserve(entries.size());
            for (int i = 0; i < n; ++i) {
                header.ReadArticleByID(entries[static_cast<size_t>(i)].ID, records[static_cast<size_t>(i)], false);
                offsets.push_back(records[static_cast<size_t>(i)].DataOffset);
            }
            const TDataRegionLayout layout(std::move(offsets));

            // Which blocks the installed file gives (where and how long),
            // decided first, so that the ones to fetch are known ahead.
            std::vector<std::pair<int64_t, int64_t>> reused(entries.size(), {0, -1});
            std::vector<size_t> toFetch;
            for (size_t i = 0; i < records.size(); ++i) {
                const TArticleHeader& record = records[i];
                TArticleHeader old;
                if (installed.Exists && installed.ReadArticleByID(record.ID, old, false) && old.Date == record.Date &&
                    old.Loaded != 0) {
                    if (const auto length = reusableLength(installedData, installedSize, oldHead, old, record, layout)) {
                        reused[i] = {static_cast<int64_t>(oldHead.DataStart) + old.DataOffset, *length};
                        continue;
                    }
                }
                if (fetchArticles) toFetch.push_back(i);
            }

            // Over several connections the answers come in any order: a
            // block goes to its place as it arrives when no write can
            // overlap another, otherwise in article order. Notices and
            // progress always follow the article order.
            std::optional<TArticleFetcher> fetcher;
            const int connections = http_->Settings().Connections;
            if (connections > 1 && toFetch.size() > 1)
                fetcher.emplace(toFetch.size(), connections, *http_, http_->Settings(),
                                [&](THttpClient& client, size_t k) {
                                    return fetchArticleData(client, newHead, records[toFetch[k]], layout);
                                });
            const bool anyOrder = writesNeverOverlap(records, newHead, *header.IndexList);
            auto placeArrived = [&](TFetchedArticle& result) {
                if (!anyOrder || !result.Ok || result.Written) return;
                target.SetPosition(result.Position);
                target.WriteBytes(result.Block);
                result.Written = true;
                std::string().swap(result.Block);
            };

            size_t fetched = 0;
            for (int i = 0; i < n; ++i) {
                if (i % 8 == 0) progress(i / 8, (n - 1) / 8);
                TArticleHeader& record = records[static_cast<size_t>(i)];
                if (const auto [start, length] = reused[static_cast<size_t>(i)]; length >= 0) {
                    installedData.SetPosition(start);
                    blocks.write(static_cast<int64_t>(newHead.DataStart) + record.DataOffset,
                                 installedData.ReadBytes(static_cast<size_t>(length)));
                    continue;
                }
                blocks.flush();
                if (fetchArticles) {
                    const bool ok = fetcher ? place(fetcher->Take(fetched++, placeArrived), target)
                                            : FetchArticle(target, newHead, record, layout);
                    if (ok) {
                        ++count;
                        notify(umArticleLoaded, {record.Title});
                        continue;
                    }
                    failed = true;
                }
                record.Loaded = 0;
                target.WriteArticleByID(record.ID, record, false);
            }
            blocks.flush();
        }
    }
    if (failed) return 0;

    removeFile(headerFile);
    try {
        replaceFileAtomically(headerTmpFile, articlesFile);
    } catch (const Exception& e) {
        removeFile(headerTmpFile);
        notify(umError, {fileNotReplacedMessage(headerTmpFile, articlesFile, e.what())});
        return 0;
    }
    notify(umUpdateFinished, {int64_t{count}});
    return count;
}

TFetchedArticle TQDUpdate::fetchArticleData(THttpClient& http, const TFileHead& head, const TArticleHeader& record,
                                            const TDataRegionLayout& layout) const
{
    TFetchedArticle outcome;
    std::string answer;
    if (!getText(http, UpdateURL + "?kat=update&getartikelinfos=" + std::to_string(record.ID), answer, outcome))
        return outcome;
    try {
        LineCursor cursor(answer);
        if (cursor.lineCount() <= 4) throw InconsistentAnswer{};
        if (cursor.integer() != DateToUnixSeconds(record.Date)) return outcome;
        const ArticleLists lists = parseLists(cursor);
        if (record.BodyLength < 0 || record.DataOffset < 0) throw InconsistentAnswer{};
        const size_t bodyLength = std::min(answer.size(), static_cast<size_t>(record.BodyLength));
        const std::string body = answer.substr(answer.size() - bodyLength);
        std::string block = encodeDataBlock(lists.refs, lists.authors, lists.history, body);
        const auto space = layout.SpaceAt(record.DataOffset);
        const int64_t start = static_cast<int64_t>(head.DataStart) + record.DataOffset;
        if ((space && static_cast<int64_t>(block.size()) > *space) ||
            start + static_cast<int64_t>(block.size()) > kMaxDatabaseBytes)
            throw InconsistentAnswer{};
        outcome.Position = start;
        outcome.Block = std::move(block);
        // An article whose body is empty by its header is complete without one.
        outcome.Ok = !body.empty() || record.BodyLength == 0;
    } catch (const InconsistentAnswer&) {
        outcome.Notices.push_back({umInconsistentData, {DatabaseName_}});
    } catch (const Exception& e) {
        outcome.Notices.push_back({umError, {std::string(e.what())}});
    }
    return outcome;
}

bool TQDUpdate::place(TFetchedArticle&& fetched, TQDStream& target)
{
    for (auto& [notice, args] : fetched.Notices) notify(notice, std::move(args));
    if (fetched.Error) std::rethrow_exception(fetched.Error);
    if (!fetched.Block.empty() && !fetched.Written) {
        target.SetPosition(fetched.Position);
        target.WriteBytes(fetched.Block);
    }
    return fetched.Ok;
}

bool TQDUpdate::FetchArticle(TQDStream& target, const TFileHead& head, const TArticleHeader& record,
                             const TDataRegionLayout& layout)
{
    return place(fetchArticleData(*http_, head, record, layout), target);
}

void TQDUpdate::openSingleFetch()
{
    auto fetch = std::make_unique<SingleFetch>();
    const std::string articlesFile = ArticlesFile(DatabaseName_);
    const std::string tmpFile = ArticlesTmpFile(DatabaseName_);
    fetch->installed = std::make_unique<TQDStream>(articlesFile, true, omReadShared);
    std::string reason = fetch->installed->Exists ? copyFile(articlesFile, tmpFile)
                                                  : std::make_error_code(std::errc::no_such_file_or_directory).message();
    if (!reason.empty()) throw EQDDatabaseException(fileNotReplacedMessage(articlesFile, tmpFile, reason));
    fetch->work = std::make_unique<TQDStream>(tmpFile, false, omWriteDenyWrite);
    fetch->work->SetIndexList(fetch->installed->IndexList);
    fetch->installed->ReadHead(fetch->head);
    fetch->layout = TDataRegionLayout::FromIndex(*fetch->installed);
    single_ = std::move(fetch);
}

void TQDUpdate::closeSingleFetch()
{
    const std::unique_ptr<SingleFetch> fetch = std::move(single_);
    fetch->work.reset();
    fetch->installed.reset();
    const std::string articlesFile = ArticlesFile(DatabaseName_);
    const std::string tmpFile = ArticlesTmpFile(DatabaseName_);
    try {
        replaceFileAtomically(tmpFile, articlesFile);
    } catch (const Exception& e) {
        removeFile(tmpFile);
        throw EQDDatabaseException(fileNotReplacedMessage(tmpFile, articlesFile, e.what()));
    }
}

bool TQDUpdate::UpdateArticle(int32_t id)
{
    const bool ownBracket = !batch_;
    if (ownBracket) openSingleFetch();
    bool result = false;
    try {
        TArticleHeader record;
        if (single_->installed->ReadArticleByID(id, record, false)) {
            result = record.Loaded != 0 || FetchArticle(*single_->work, single_->head, record, single_->layout);
            if (result && record.Loaded == 0) {
                record.Loaded = 1;
                single_->work->WriteArticleByID(id, record, false);
            }
        }
    } catch (...) {
        if (ownBracket) closeSingleFetch();
        throw;
    }
    if (ownBracket) closeSingleFetch();
    return result;
}

void TQDUpdate::BeginArticleUpdate()
{
    if (batch_) return;
    openSingleFetch();
    batch_ = true;
}

void TQDUpdate::EndArticleUpdate()
{
    if (!batch_) return;
    batch_ = false;
    closeSingleFetch();
}

} // namespace qd
