#pragma once
// A publisher's update service for one database, on cpp-httplib: the edition
// check, the database name, the zlib-compressed header and each article's
// data, plus the feedback post. It is the reference for publishers and the
// peer of the protocol tests, which can bend every answer through a hook.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Edition.h"
#include "FeedbackLog.h"
#include "core/db/write/DatabaseSource.h"

namespace qdtool {

enum class RequestKind { Check, Name, Header, Article, Feedback, Unknown };

// One request as the server saw it.
struct ServedRequest {
    RequestKind Kind = RequestKind::Unknown;
    int32_t ArticleId = 0;
    std::string Method;
    std::string Target; // the request line's target as sent (a proxy sees an absolute address)
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    int RemotePort = 0; // the client's port: one value for requests over one connection

    std::string Header(const std::string& name) const;
};

// The answer the server is about to send; a hook may change any part.
struct ServerReply {
    enum class Fault {
        None,
        Silence, // accept the request, then send nothing for SilenceFor (or until the server stops)
        Drop,    // announce the whole body, send DropAfter bytes of it, close the connection
        Huge,    // a body of HugeBytes bytes, produced while it is sent
    };
    int Status = 200;
    std::string Body;
    std::string ContentType = "text/plain";
    std::string Location; // a redirect when not empty
    Fault Kind = Fault::None;
    std::chrono::milliseconds SilenceFor{0};
    size_t DropAfter = 0;
    int64_t HugeBytes = 0;
};

using ServerHook = std::function<void(const ServedRequest& request, ServerReply& reply)>;

class UpdateServer {
public:
    // The content of a manifest, or of a database file on disk.
    explicit UpdateServer(const qd::DatabaseSource& source);
    static std::unique_ptr<UpdateServer> FromDatabaseFile(const std::string& fileName);
    // SOURCE of the command line: a ".json" manifest or a database file.
    static std::unique_ptr<UpdateServer> FromPath(const std::string& source);
    // Takes feedback posts only (behind a web server that serves the rest);
    // every other request is answered 404.
    static std::unique_ptr<UpdateServer> FeedbackCollector();
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // Serves another edition from now on (tests publish updates this way).
    void Publish(const qd::DatabaseSource& source);
    void PublishDatabaseFile(const std::string& fileName);

    // Binds and serves on a background thread; port 0 picks a free one.
    // Returns the port; throws qd::Exception when binding fails.
    int Start(const std::string& bind = "127.0.0.1", int port = 0);
    void Stop();
    int Port() const { return port_; }
    // "http://BIND:PORT/update.php": the update address of this service.
    std::string UpdateURL() const;

    // The time each request may take to arrive, however slowly its bytes
    // come (10 s unless set); before Start.
    void SetRequestTimeout(std::chrono::milliseconds timeout);
    void SetHook(ServerHook hook);
    // Answers every request this long after it arrived (a publisher far
    // away); 0 answers at once.
    void SetDelay(std::chrono::milliseconds delay);
    // Appends each accepted feedback post to this file, one JSON object per
    // line, before answering it; a post that cannot be stored is answered 500.
    void SetFeedbackLog(const std::string& fileName);

    // What is being served.
    std::string DatabaseName() const;
    std::string HeaderBytes() const;     // the inflated header
    std::string CompressedHeader() const;
    std::string HeaderDigest() const;
    std::string CheckAnswer() const;
    std::optional<std::string> ArticleAnswer(int32_t id) const;

    // Whether requests are kept for Requests() (on by default, for tests; a
    // long-running service turns it off).
    void SetRecording(bool on);
    // Every request seen so far, in arrival order.
    std::vector<ServedRequest> Requests() const;
    size_t RequestCount() const;
    void ClearRequests();

private:
    struct Impl;
    std::shared_ptr<const Edition> content() const;
    void publish(std::shared_ptr<const Edition> edition);

    UpdateServer();
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    std::string bind_;
};

// Splits a form body into decoded name/value pairs.
FormFields decodeFormBody(const std::string& body);

} // namespace qdtool
