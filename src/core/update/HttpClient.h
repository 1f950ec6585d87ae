// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HTTP client of the update protocol and the feedback post: one libcurl
// handle per object, so consecutive requests to one server reuse the
// connection. A failed request ends in one of two exceptions: the server
// answered with an error status (EHTTPProtocolError), or the transfer itself
// failed (ESocketError: refused, reset, timed out, certificate refused, too
// many redirects, answer too large).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Exceptions.h"

namespace qd {

struct HttpSettings {
    // Proxy of the settings store: host and port, no authentication.
    bool UseProxy = false;
    std::string ProxyServer;
    int32_t ProxyPort = 1010;

    bool FollowRedirects = true;
    long MaxRedirects = 15;
    // A connection that cannot be made in this time, or that delivers no
    // byte for IdleTimeout, fails at the socket level.
    std::chrono::milliseconds ConnectTimeout{30000};
    std::chrono::milliseconds IdleTimeout{60000};
    // A transfer that moves fewer than LowSpeedBytes per second on average
    // over LowSpeedTime (a server dripping its answer) fails at the socket
    // level; 0 bytes: no such limit.
    int64_t LowSpeedBytes = 1024;
    std::chrono::milliseconds LowSpeedTime{30000};
    // Upper bounds of an answer; a larger one fails at the socket level.
    int64_t MaxTextBytes = int64_t{64} << 20; // answers kept in memory
    int64_t MaxFileBytes = int64_t{1} << 30;  // answers written to a file
    // Extra certificate authorities for https (a file in PEM format); empty:
    // the system's store. Certificates are always verified.
    std::string CaFile;
    // Connections an update fetches article data over at once; 1 fetches
    // one article after the other.
    int32_t Connections = 1;
};

// The most connections an update opens to one server.
constexpr int32_t kMaxConnections = 16;

// The server answered with a status outside 200-299.
class EHTTPProtocolError : public Exception {
public:
    EHTTPProtocolError(long code, const std::string& statusLine);
    long Code() const { return code_; }

private:
    long code_;
};

// The request failed below HTTP; the message names the reason in German.
class ESocketError : public Exception {
    using Exception::Exception;
};

class THttpClient {
public:
    // Receives the body piece by piece; may throw, which ends the transfer
    // and reaches the caller of the request unchanged.
    using BodySink = std::function<void(const char* data, size_t size)>;

    explicit THttpClient(HttpSettings settings = {});
    virtual ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    const HttpSettings& Settings() const { return settings_; }
    // A client of the same kind and settings for one more connection at
    // once (fetching over several connections); a subclass that answers
    // without a network makes another of its own kind.
    virtual std::unique_ptr<THttpClient> Another() const;
    // While *cancel is true, a request under way ends soon (within about
    // 50 ms, also while the server is silent) with ESocketError; null:
    // requests are never cancelled.
    void SetCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    const std::atomic<bool>* CancelFlag() const { return cancel_; }
    // A second flag with the same effect, for a helper that stops its own
    // requests while the caller's cancel stays in force.
    void SetStop(const std::atomic<bool>* stop) { stop_ = stop; }

    // GET; the whole body as bytes (at most MaxTextBytes, or maxBytes). The
    // memory grows with what arrives, never beyond the limit.
    std::string Get(const std::string& url);
    std::string Get(const std::string& url, int64_t maxBytes);
    // GET into a sink; at most maxBytes of body. The one request every GET
    // goes through; a subclass may answer it without a network.
    virtual void Get(const std::string& url, const BodySink& sink, int64_t maxBytes);
    // POST body with the content type; the answer's bytes go to response as
    // they arrive, so after a failure it holds what came before it.
    void Post(const std::string& url, const std::string& body, const std::string& contentType, std::string& response);

    // The user agent and accept header every request carries.
    static const char* const kUserAgent;
    static const char* const kAccept;

private:
    struct Transfer;
    void configure();
    void perform(const std::string& url, Transfer& transfer);
    int drive(void* curl, Transfer& transfer); // a CURLcode

    HttpSettings settings_;
    const std::atomic<bool>* cancel_ = nullptr;
    const std::atomic<bool>* stop_ = nullptr;
    std::unique_ptr<void, void (*)(void*)> multi_; // outlives the handle it drives
    std::unique_ptr<void, void (*)(void*)> curl_;
    std::unique_ptr<void, void (*)(void*)> headers_;
};

} // namespace qd
