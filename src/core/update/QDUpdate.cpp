// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/update/QDUpdate.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "core/ScopeExit.h"
#include "core/SystemError.h"
#include "core/UniqueFd.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/text/Cp1252.h"
#include "core/update/ArticleFetcher.h"
#include "core/update/BlockCopier.h"
#include "core/update/DataRegion.h"
#include "core/update/Routines.h"
#include "core/update/UpdateAnswer.h"

namespace qd {
namespace {

constexpr const char* kUnit = "Quilldex/uQDUpdate";
constexpr TDateTime kNoNameDate = 35065.0; // 1996-01-01 00:00

void removeFile(const std::string& fileName) { std::remove(fileName.c_str()); }

std::string copyFile(const std::string& from, const std::string& to)
{
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? systemErrorText(ec.value()) : std::string();
}

// What the answers of one update may hold in memory at once, over all its
// connections: each fetching thread holds an answer and the block made of
// it, and a few blocks wait for their turn (TArticleFetcher).
constexpr int64_t kAnswerMemory = int64_t{240} << 20;

// Fetched articles between two starts of the writeback.
constexpr int kWritebackArticles = 128;

int64_t answerLimitFor(int64_t maxTextBytes, size_t threads)
{
    const int64_t held = threads > 1 ? 6 * static_cast<int64_t>(threads) : 2;
    return std::min(maxTextBytes, kAnswerMemory / held);
}

// The length of an unchanged article's data block in the installed file,
// when the block lies inside that file.
std::optional<int64_t> installedBlockLength(TQDStream& installedData, int64_t fileSize, const TFileHead& oldHead,
                                            const TArticleHeader& oldRecord)
{
    if (oldRecord.DataOffset < 0) return std::nullopt;
    const int64_t start = static_cast<int64_t>(oldHead.DataStart) + oldRecord.DataOffset;
    const auto length = dataBlockLength(installedData, start, fileSize, oldRecord.BodyLength);
    if (!length || start + *length > fileSize) return std::nullopt;
    return length;
}

// A GET whose answer is text. An error status or a failed transfer becomes
// the notice umTransmissionError (in the outcome) and false; other failures
// propagate.
bool getText(THttpClient& http, const std::string& url, int64_t maxBytes, std::string& text, TFetchedArticle& outcome)
{
    try {
        text = http.Get(url, maxBytes);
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

// ---- TQDUpdate ---------------------------------------------------------------

// The two open files of single-article fetching.
struct TQDUpdate::SingleFetch {
    std::unique_ptr<TQDStream> installed;
    std::unique_ptr<TQDStream> work;
    TFileHead head;
    TDataRegionLayout layout;
};

TQDUpdate::TQDUpdate(const std::string& databaseName, const HttpSettings& settings)
    : TQDUpdate(databaseName, std::make_unique<THttpClient>(settings))
{
}

TQDUpdate::TQDUpdate(const std::string& databaseName, std::unique_ptr<THttpClient> http)
    : http_(std::move(http)), DatabaseName_(databaseName)
{
    if (databaseName.empty()) {
        DatabaseDate_ = kNoNameDate;
        return;
    }
    TQDStream installed(ArticlesFile(databaseName), false, omReadShared);
    if (installed.Exists) DatabaseDate_ = installed.ReadStatistik().Stand;
}

TQDUpdate::~TQDUpdate()
{
    // A batch left open by an exception: put what was fetched in place if
    // possible, but never throw from here.
    closeSingleFetchQuietly();
}

void TQDUpdate::notify(TUpdateMessage notice, const UpdateArgs& args)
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
    else notify(umTransmissionError, {std::string(e.what())});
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
    // An existing directory is no error; one made here goes again when
    // the header is refused.
    createdDirectory_ = ::mkdir((ProgramDir() + name).c_str(), 0755) == 0;
    return true;
}

bool TQDUpdate::DownloadHeader(const std::string& digest)
{
    qdAssert(!UpdateURL.empty(), "Keine Update-URL angegeben", kUnit);
    if (DatabaseName_.empty() && !requestDatabaseName()) return false;

    const std::string headerFile = HeaderFile(DatabaseName_);
    const std::string scratch = headerFile + ".inflate";
    // Whatever ends without a verified header (a refusal, a failed transfer,
    // a full disk) takes along what this call created.
    bool verified = false;
    const ScopeExit tidy([&] {
        if (verified) return;
        removeFile(scratch);
        removeFile(headerFile);
        if (createdDirectory_) ::rmdir((ProgramDir() + DatabaseName_).c_str()); // only while it is empty
        createdDirectory_ = false;
    });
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
        std::string computed;
        try {
            computed = inflateHeader(headerFile, scratch, http_->Settings().MaxTextBytes);
        } catch (const EZDecompressionError& e) {
            notify(umDecompressionFailed, {std::string(e.what())});
            return false;
        } catch (const InconsistentAnswer&) {
            notify(umInconsistentData, {DatabaseName_});
            return false;
        }
        std::filesystem::rename(scratch, headerFile);
        verified = verifyHeader(digest, computed);
        return verified;
    } catch (const EHTTPProtocolError& e) {
        transmissionError(e);
    } catch (const ESocketError& e) {
        transmissionError(e);
    } catch (const Exception& e) {
        notify(umError, {std::string(e.what())});
    } catch (const std::filesystem::filesystem_error& e) {
        notify(umError, {ansi("Die Datei '") + e.path1().string() +
                         "' konnte nicht verschoben werden: " + systemErrorText(e.code().value())});
    }
    return false;
}

bool TQDUpdate::verifyHeader(const std::string& digest, const std::string& computed)
{
    bool versionOk, nameOk;
    {
        TQDStream header(HeaderFile(DatabaseName_), false, omReadShared);
        const TFileHead head = header.ReadHead();
        versionOk = head.FormatVersion == DatabaseFormatVersion;
        if (!versionOk)
            notify(umIncompatibleVersion, {DatabaseName_, int64_t{head.FormatVersion}, int64_t{DatabaseFormatVersion}});
        const TDatenbankInfo info = header.ReadInfo();
        nameOk = info.DBName == DatabaseName_;
        if (!nameOk) notify(umWrongDatabase, {info.DBName});
    }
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
        const int64_t installedSize = installed.Exists ? installedData.Size() : 0;
        const TFileHead newHead = header.ReadHead();
        const TFileHead oldHead = installed.Exists ? installed.ReadHead() : TFileHead{};

        const auto& entries = header.IndexList->entries();
        const int n = static_cast<int>(entries.size());
        std::vector<TArticleHeader> records(entries.size());
        // A record that names another id than its index entry could not be
        // marked missing: the header is refused.
        bool recordsOwned = true;
        for (size_t i = 0; i < records.size(); ++i) {
            records[i] = header.ReadArticleByID(entries[i].ID, false).value_or(TArticleHeader{});
            recordsOwned = recordsOwned && records[i].ID == entries[i].ID;
        }

        // Unchanged articles whose blocks fit the room the new header gives
        // them are copied; the others are fetched. Every record that may get
        // a block claims its offset: two that share one have no room.
        std::vector<std::optional<int64_t>> installedLength(records.size());
        std::vector<int64_t> copyFrom(records.size());
        std::vector<int32_t> offsets(records.size());
        std::vector<bool> claims(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            const TArticleHeader& record = records[i];
            offsets[i] = record.DataOffset;
            const std::optional<TArticleHeader> old =
                installed.Exists ? installed.ReadArticleByID(record.ID, false) : std::nullopt;
            // A body of another length is no unchanged article, whatever its date says.
            if (old && old->Date == record.Date && old->Loaded != 0 && old->BodyLength == record.BodyLength) {
                installedLength[i] = installedBlockLength(installedData, installedSize, oldHead, *old);
                copyFrom[i] = static_cast<int64_t>(oldHead.DataStart) + old->DataOffset;
            }
            claims[i] = record.DataOffset >= 0 && (record.Loaded != 0 || fetchArticles || installedLength[i]);
        }
        const TDataRegionLayout layout(offsets, claims, true);
        std::vector<std::optional<int64_t>> copied(records.size());
        std::vector<std::optional<int64_t>> planned(records.size());
        const int64_t maxBody = http_->Settings().MaxTextBytes;
        for (size_t i = 0; i < records.size(); ++i) {
            const TArticleHeader& record = records[i];
            if (installedLength[i] && record.DataOffset >= 0 && layout.Fits(record.DataOffset, *installedLength[i]))
                copied[i] = installedLength[i];
            planned[i] = copied[i];
            if (!copied[i] && fetchArticles && record.DataOffset >= 0)
                planned[i] = kCountsBytes + std::clamp<int64_t>(record.BodyLength, 0, maxBody);
        }
        if (!recordsOwned || !indexRecordsApart(*header.IndexList) ||
            !dataRegionFits(records, planned, newHead.DataStart, maxBody)) {
            notify(umInconsistentData, {DatabaseName_});
            return 0;
        }

        // A new file that cannot be built whole is of no use for a retry: it
        // goes, the verified header stays.
        bool tmpWhole = false;
        const ScopeExit tidy([&] {
            if (!tmpWhole) removeFile(headerTmpFile);
        });
        if (const std::string reason = copyFile(headerFile, headerTmpFile); !reason.empty()) {
            failed = true;
            notify(umError, {fileNotReplacedMessage(headerFile, headerTmpFile, reason)});
        } else {
            TQDStream target(headerTmpFile, false, omWriteDenyWrite);
            target.SetIndexList(header.IndexList);

            // Over several connections the answers come in any order: a
            // block goes to its place as it arrives when no write can
            // overlap another, otherwise in article order. Notices and
            // progress always follow the article order.
            std::vector<size_t> toFetch;
            if (fetchArticles)
                for (size_t i = 0; i < records.size(); ++i)
                    if (!copied[i]) toFetch.push_back(i);
            const int connections = http_->Settings().Connections;
            fetchThreads_ =
                connections > 1 && toFetch.size() > 1 ? std::min(static_cast<size_t>(connections), toFetch.size()) : 1;
            // Declared before the fetcher, so its threads, which read the
            // count, have ended before it is reset.
            const ScopeExit oneThreadAgain([this] { fetchThreads_ = 1; });
            std::optional<TArticleFetcher> fetcher;
            if (fetchThreads_ > 1)
                fetcher.emplace(toFetch.size(), connections, *http_, [&](THttpClient& client, size_t k) {
                    return fetchArticleData(client, newHead, records[toFetch[k]], layout);
                });
            const bool anyOrder = writesNeverOverlap(records, newHead, *header.IndexList);
            // Unchanged blocks: when no write can overlap another, all of them
            // are copied on a thread of their own while the articles are
            // fetched; otherwise each run before the next fetched block.
            const std::atomic<bool>* cancel = http_->CancelFlag();
            std::optional<TBlockCopier> blocks;
            if (std::any_of(copied.begin(), copied.end(), [](const auto& length) { return length.has_value(); }))
                blocks.emplace(articlesFile, headerTmpFile, cancel);
            auto copyBlock = [&](size_t i) {
                blocks->Add(copyFrom[i], static_cast<int64_t>(newHead.DataStart) + records[i].DataOffset, *copied[i]);
            };
            if (blocks && anyOrder) {
                for (size_t i = 0; i < records.size(); ++i)
                    if (copied[i]) copyBlock(i);
                blocks->Start();
            }
            auto placeArrived = [&](TFetchedArticle& result) {
                if (!anyOrder || !result.Ok || result.Written) return;
                target.SetPosition(result.Position);
                target.WriteBytes(result.Block);
                result.Written = true;
                std::string().swap(result.Block);
            };

            size_t fetched = 0;
            // The fetched blocks go to the disk while the fetch goes on, so
            // the final flush finds little left to do.
            const UniqueFd writeback(::open(headerTmpFile.c_str(), O_RDONLY | O_CLOEXEC));
            // Once the caller cancels, every article still to come would
            // fail alike and log its failure: the run ends at once instead,
            // and the new file goes with it.
            for (int i = 0; i < n; ++i) {
                if (cancel && cancel->load()) throw EAbort();
                if (i % 8 == 0) progress(i / 8, (n - 1) / 8);
                TArticleHeader& record = records[static_cast<size_t>(i)];
                if (copied[static_cast<size_t>(i)]) {
                    if (!anyOrder) copyBlock(static_cast<size_t>(i));
                    continue;
                }
                if (blocks && !anyOrder) blocks->Flush();
                if (fetchArticles) {
                    const bool ok = fetcher ? place(fetcher->Take(fetched++, placeArrived), target)
                                            : FetchArticle(target, newHead, record, layout);
                    if (ok) {
                        if (++count % kWritebackArticles == 0 && writeback.get() >= 0)
                            ::sync_file_range(writeback.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
                        notify(umArticleLoaded, {record.Title});
                        continue;
                    }
                    failed = true;
                }
                record.Loaded = 0;
                target.WriteArticleByID(record.ID, record, false);
            }
            if (blocks) blocks->Finish();
            tmpWhole = true;
        }
    }
    if (failed) return 0;

    removeFile(headerFile);
    try {
        replaceFileAtomically(headerTmpFile, articlesFile);
    } catch (const EFileReplaceError& e) {
        removeFile(headerTmpFile);
        notify(umError, {fileNotReplacedMessage(headerTmpFile, articlesFile, e.Reason())});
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
    if (!getText(http, UpdateURL + "?kat=update&getartikelinfos=" + std::to_string(record.ID),
                 answerLimitFor(http.Settings().MaxTextBytes, fetchThreads_), answer, outcome))
        return outcome;
    try {
        LineCursor cursor(answer);
        if (cursor.lineCount() <= 4) throw InconsistentAnswer{};
        if (cursor.integer() != DateToUnixSeconds(record.Date)) return outcome;
        const ArticleLists lists = parseLists(cursor);
        if (record.BodyLength < 0 || record.DataOffset < 0) throw InconsistentAnswer{};
        // The body is the answer's last BodyLength bytes, behind the lines
        // read. An answer too short for both is cut off, or the article
        // changed since the header was made: a shorter body would take the
        // protocol lines for text and leave the block short.
        const auto bodyLength = static_cast<size_t>(record.BodyLength);
        if (bodyLength > answer.size() - LinesEnd(answer, cursor.consumed())) throw InconsistentAnswer{};
        std::string block =
            encodeDataBlock(lists.refs, lists.authors, lists.history, answer.substr(answer.size() - bodyLength));
        // The block fits the room the header gives it: it may leave a gap
        // behind, but never reaches into another block.
        const int64_t start = static_cast<int64_t>(head.DataStart) + record.DataOffset;
        if (!layout.Fits(record.DataOffset, static_cast<int64_t>(block.size())) ||
            start + static_cast<int64_t>(block.size()) > kMaxDatabaseBytes)
            throw InconsistentAnswer{};
        outcome.Position = start;
        outcome.Block = std::move(block);
        outcome.Ok = true;
    } catch (const InconsistentAnswer&) {
        outcome.Notices.push_back({umInconsistentData, {DatabaseName_}});
    } catch (const Exception& e) {
        outcome.Notices.push_back({umError, {std::string(e.what())}});
    }
    return outcome;
}

bool TQDUpdate::place(TFetchedArticle&& fetched, TQDStream& target)
{
    for (auto& failure : fetched.Notices) {
        if (std::find(fetchFailures_.begin(), fetchFailures_.end(), failure) != fetchFailures_.end()) continue;
        notify(failure.first, failure.second);
        fetchFailures_.push_back(std::move(failure));
    }
    if (fetched.Error) std::rethrow_exception(fetched.Error);
    if (fetched.Ok && !fetched.Written) {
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
    std::string reason = fetch->installed->Exists
                             ? copyFile(articlesFile, tmpFile)
                             : std::make_error_code(std::errc::no_such_file_or_directory).message();
    if (!reason.empty()) throw EQDDatabaseException(fileNotReplacedMessage(articlesFile, tmpFile, reason));
    fetch->work = std::make_unique<TQDStream>(tmpFile, false, omWriteDenyWrite);
    fetch->work->SetIndexList(fetch->installed->IndexList);
    fetch->head = fetch->installed->ReadHead();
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
    } catch (const EFileReplaceError& e) {
        removeFile(tmpFile);
        throw EQDDatabaseException(fileNotReplacedMessage(articlesFile, tmpFile, e.Reason()));
    }
}

void TQDUpdate::closeSingleFetchQuietly() noexcept
{
    if (!single_) return;
    try {
        closeSingleFetch();
    } catch (...) {
        // Nothing may leave here: after a failure, that failure is the one
        // to report; in the destructor, there is no one to report to.
    }
}

bool TQDUpdate::UpdateArticle(int32_t id)
{
    if (batch_) return fetchIntoWorkingCopy(id);
    openSingleFetch();
    // Reached only when the fetch throws: closeSingleFetch below leaves nothing open.
    const ScopeExit closeAfterFailure([this] { closeSingleFetchQuietly(); });
    const bool result = fetchIntoWorkingCopy(id);
    closeSingleFetch();
    return result;
}

bool TQDUpdate::fetchIntoWorkingCopy(int32_t id)
{
    // The working copy's record: an article fetched earlier in the batch is there.
    std::optional<TArticleHeader> record = single_->work->ReadArticleByID(id, false);
    if (!record) return false;
    if (record->Loaded != 0) return true;
    TFetchedArticle fetched = fetchArticleData(*http_, single_->head, *record, single_->layout);
    const auto length = static_cast<int64_t>(fetched.Block.size());
    if (!place(std::move(fetched), *single_->work)) return false;
    // Its offset is taken now: no other article of the batch goes there.
    single_->layout.Take(record->DataOffset, length);
    record->Loaded = 1;
    single_->work->WriteArticleByID(id, *record, false);
    return true;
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
