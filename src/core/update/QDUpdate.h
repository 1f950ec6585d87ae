// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The client of a publisher's update protocol for one database: asks for a
// newer edition, downloads and verifies the new header, builds the new
// database file (unchanged articles copied, new and changed ones fetched)
// and fetches single missing articles.
//
// Replacing "Articles.db": the new file is always built completely beside it,
// flushed to the disk and renamed over it, so another process sees either the
// old or the new database, never half of one. A reader that has the file open
// (TQDHeaderPart, TQDArticlePart) keeps seeing the old file after a successful
// ApplyUpdate, UpdateArticle or EndArticleUpdate: callers must open a new
// reader to see the fetched data.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/db/format/QDStream.h"
#include "core/update/DataRegion.h"
#include "core/update/HttpClient.h"

namespace qd {

struct TFetchedArticle;

enum TUpdateMessage : int {
    umHeaderLoaded = 0,
    umArticleLoaded = 1,
    umTransmissionError = 2,
    umIncompatibleVersion = 3,
    umWrongDatabase = 4,
    umError = 5,
    umUpdateStarted = 6,
    umUpdateFinished = 7,
    umHashInvalid = 8,
    umHashValid = 9,
    umNoUpdates = 10,
    umAlreadyInstalled = 11,
    umProxyInfo = 12,
    umURLMissing = 13,
    umDecompressionFailed = 14,
    umInconsistentData = 15,
};

// One argument of a notice: an integer or a (Windows-1252) text.
using UpdateArg = std::variant<int64_t, std::string>;
using UpdateArgs = std::vector<UpdateArg>;

class TQDUpdate {
public:
    using MessageHandler = std::function<void(TQDUpdate& sender, TUpdateMessage notice, const UpdateArgs& args)>;
    using ProgressHandler = std::function<void(TQDUpdate& sender, int position, int maximum)>;

    // The caller gives the HTTP client's settings (the viewer and the tool
    // take them from the settings store: HttpSettingsFromOptions).
    TQDUpdate(const std::string& databaseName, const HttpSettings& settings);
    // With a client of the caller's (one that answers without a network).
    TQDUpdate(const std::string& databaseName, std::unique_ptr<THttpClient> http);
    ~TQDUpdate();
    TQDUpdate(const TQDUpdate&) = delete;
    TQDUpdate& operator=(const TQDUpdate&) = delete;

    // The name the server gave, after DownloadHeader on an object created
    // without a name.
    const std::string& DatabaseName() const { return DatabaseName_; }
    // Edition date of the installed database; 0 without "Articles.db";
    // 35065.0 (1996-01-01) for an object created without a name.
    TDateTime DatabaseDate() const { return DatabaseDate_; }

    // Address of the update script, without query; set before any request.
    std::string UpdateURL;
    MessageHandler OnMessage;
    ProgressHandler OnProgress;

    // Whether a newer edition exists; its date and the digest of its header.
    bool CheckForUpdates(TDateTime& newDate, std::string& digest);
    // Downloads, inflates and checks "Header.db"; true when it is in place.
    bool DownloadHeader(const std::string& digest);
    // Builds the new database from "Header.db" and puts it in place of
    // "Articles.db". Returns the number of fetched articles once the new file
    // is in place, 0 when nothing was replaced.
    int ApplyUpdate(bool fetchArticles);
    // Fetches one article's data block into target at its DataOffset. Nothing
    // is written when the answer is inconsistent or the block would not fit.
    bool FetchArticle(TQDStream& target, const TFileHead& head, const TArticleHeader& record,
                      const TDataRegionLayout& layout);

    // Whether the article's data block is present afterwards. Outside a batch
    // every call copies the database once and renames it back.
    bool UpdateArticle(int32_t id);
    void BeginArticleUpdate();
    // Puts the working copy in place; raises EQDDatabaseException when that fails.
    void EndArticleUpdate();

    THttpClient& HTTP() { return *http_; }

private:
    struct SingleFetch;

    // One article's data block from the server, checked, with the notices
    // its failure sends; touches no file, sends nothing (fetching threads run it).
    TFetchedArticle fetchArticleData(THttpClient& http, const TFileHead& head, const TArticleHeader& record,
                                     const TDataRegionLayout& layout) const;
    // Sends the notices of a fetch, raises its failure, writes its block.
    // A failure already reported by an earlier fetch is not reported again:
    // a dropped connection or a broken service fails every article alike.
    bool place(TFetchedArticle&& fetched, TQDStream& target);

    bool GetText(const std::string& url, std::string& text);
    void notify(TUpdateMessage notice, const UpdateArgs& args = {});
    void progress(int position, int maximum);
    void transmissionError(const Exception& e);

    bool requestDatabaseName();
    bool verifyHeader(const std::string& digest, const std::string& computed);

    void openSingleFetch();
    // Puts the working copy in place; raises EQDDatabaseException when that fails.
    void closeSingleFetch();
    // The same after a failure or from the destructor, where a second
    // exception must not replace the first.
    void closeSingleFetchQuietly() noexcept;
    // Fetches article id into the open working copy unless it is there
    // already; whether its data block is present afterwards.
    bool fetchIntoWorkingCopy(int32_t id);

    std::unique_ptr<THttpClient> http_;
    std::string DatabaseName_;
    TDateTime DatabaseDate_ = 0;
    bool batch_ = false;
    std::unique_ptr<SingleFetch> single_;
    // The directory DownloadHeader made for a new database.
    bool createdDirectory_ = false;
    // Connections ApplyUpdate fetches over; they share the memory answers may take.
    size_t fetchThreads_ = 1;
    std::vector<std::pair<TUpdateMessage, UpdateArgs>> fetchFailures_; // each reported once
};

// "Die Datei '%s' konnte nicht mit der Datei '%s' überschrieben werden.\r\n\r\nFehlercode: %s"
std::string fileNotReplacedMessage(const std::string& file, const std::string& by, const std::string& reason);

} // namespace qd
