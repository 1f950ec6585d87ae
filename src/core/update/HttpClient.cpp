// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/update/HttpClient.h"

#include <algorithm>
#include <curl/curl.h>
#include <exception>
#include <mutex>

#include "core/ScopeExit.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

using Clock = std::chrono::steady_clock;

void ensureGlobalInit()
{
    static std::once_flag once;
    // libcurl wants its global setup before other calls, and call_once lets clients made on
    // several threads share one.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The deleters take void*, the pointer type under which the client holds its libcurl objects.
void freeCurl(void* handle) { curl_easy_cleanup(static_cast<CURL*>(handle)); }
void freeMulti(void* handle) { curl_multi_cleanup(static_cast<CURLM*>(handle)); }
void freeHeaders(void* list) { curl_slist_free_all(static_cast<curl_slist*>(list)); }

CURL* handleOf(const std::unique_ptr<void, void (*)(void*)>& p) { return static_cast<CURL*>(p.get()); }

// How long the transfer waits for its sockets before it looks at the
// cancel flags again: a stop takes effect within this time, also while
// the server is silent (libcurl's progress callback then comes only about
// once a second).
constexpr int kPollMs = 50;

// Appends a piece of an answer held in memory. A string doubles its capacity
// when it grows, so an answer just over half the limit would hold nearly
// twice the limit: here the capacity grows by half and stops at the limit
// (the transfer never delivers more).
void appendAnswer(std::string& body, const char* data, size_t size, int64_t limit)
{
    const size_t need = body.size() + size;
    if (need > body.capacity()) {
        const size_t most = static_cast<size_t>(std::max<int64_t>(limit, 0));
        // With a limit of 100 and a full capacity of 60, ten more bytes give a capacity of 90, and
        // the next growth stops at 100. need wins when a single piece is larger than the growth by
        // half.
        const size_t capacity = std::max(need, std::min(body.capacity() + body.capacity() / 2, most));
        // A new string is filled and swapped in, because reserving in the old one may round its
        // capacity up to double.
        std::string grown;
        grown.reserve(capacity);
        grown.append(body);
        body.swap(grown);
    }
    body.append(data, size);
}

std::string statusLineOf(const std::string& line)
{
    // The line's end is cut off because the text may become the message of an EHTTPProtocolError.
    std::string text = line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

} // namespace

const char* const THttpClient::kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
const char* const THttpClient::kAccept = "text/html, */*";

EHTTPProtocolError::EHTTPProtocolError(long code, const std::string& statusLine)
    : Exception(statusLine.empty() ? "HTTP-Status " + std::to_string(code) : statusLine), code_(code)
{
}

// State of one request, reached from libcurl's callbacks.
struct THttpClient::Transfer {
    // Borrowed from the caller of perform, which keeps the sink alive for the whole request.
    const BodySink* sink = nullptr;
    int64_t maxBytes = 0;
    int64_t received = 0;
    // When a callback stops the transfer, libcurl reports no more than a general code. These flags
    // keep the real reason, from which perform chooses the message.
    bool tooLarge = false;
    bool idle = false;
    bool slow = false;
    bool cancelled = false;
    // Either flag ends the transfer; a null pointer means that there is no such flag.
    const std::atomic<bool>* cancel = nullptr;
    const std::atomic<bool>* stop = nullptr;
    Clock::time_point lastActivity = Clock::now();
    // libcurl reports the total sent so far, so the last value is kept to find the difference.
    curl_off_t lastUploaded = 0;
    std::chrono::milliseconds idleTimeout{0};
    // Bytes moved either way (headers included) and the current window of
    // the low-speed limit.
    int64_t moved = 0;
    int64_t lowSpeedBytes = 0;
    std::chrono::milliseconds lowSpeedTime{0};
    Clock::time_point windowStart = Clock::now();
    int64_t movedAtWindowStart = 0;
    std::string statusLine;
    // Holds what the sink threw until libcurl has returned and perform can raise it again.
    std::exception_ptr sinkError;

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto& t = *static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        t.lastActivity = Clock::now();
        t.moved += static_cast<int64_t>(bytes);
        // Checked before the sink gets the piece, so the sink receives at most maxBytes. An answer
        // of exactly that size passes. Returning fewer bytes than delivered makes libcurl abort.
        if (t.received + static_cast<int64_t>(bytes) > t.maxBytes) {
            t.tooLarge = true;
            return 0;
        }
        t.received += static_cast<int64_t>(bytes);
        try {
            (*t.sink)(data, bytes);
        } catch (...) {
            // An exception must not pass through libcurl's C code, so it is stored and the
            // transfer aborted.
            t.sinkError = std::current_exception();
            return 0;
        }
        return bytes;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto& t = *static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        t.lastActivity = Clock::now();
        t.moved += static_cast<int64_t>(bytes);
        // The data are not null-terminated, so the line is built from its length.
        const std::string line(data, bytes);
        // Redirects and interim answers bring status lines of their own; each replaces the one
        // before, and the last remains for the error message.
        if (line.rfind("HTTP/", 0) == 0) t.statusLine = statusLineOf(line);
        return bytes;
    }

    bool stopRequested() const { return (cancel && *cancel) || (stop && *stop); }

    // Called by libcurl at least once a second, also while nothing arrives.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
    {
        auto& t = *static_cast<Transfer*>(self);
        // A result other than 0 makes libcurl abort the transfer.
        if (t.stopRequested()) {
            t.cancelled = true;
            return 1;
        }
        const auto now = Clock::now();
        // Sending counts as activity too, so it is noted before the idle check; a long upload
        // would otherwise look like silence. A total of 1500 after 1000 adds 500 to moved.
        if (uploaded != t.lastUploaded) {
            t.moved += uploaded - t.lastUploaded;
            t.lastUploaded = uploaded;
            t.lastActivity = now;
        }
        if (now - t.lastActivity > t.idleTimeout) {
            t.idle = true;
            return 1;
        }
        if (t.tooSlow(now)) {
            t.slow = true;
            return 1;
        }
        return 0;
    }

    // Whether a whole window has passed with less than the least rate.
    bool tooSlow(Clock::time_point now)
    {
        // A limit of 0 or less turns the check off. Until the window is full, nothing is judged.
        if (lowSpeedBytes <= 0 || now - windowStart < lowSpeedTime) return false;
        // The time is in milliseconds: 100 bytes a second over 30000 ms ask for 3000 bytes.
        const int64_t least = lowSpeedBytes * lowSpeedTime.count() / 1000;
        if (moved - movedAtWindowStart < least) return true;
        // A passed window starts afresh, so an early burst cannot make up for a later standstill.
        windowStart = now;
        movedAtWindowStart = moved;
        return false;
    }
};

// The new client has the same settings but its own handles and connections; the cancel flags of
// this one are not handed on.
std::unique_ptr<THttpClient> THttpClient::Another() const { return std::make_unique<THttpClient>(settings_); }

THttpClient::THttpClient(HttpSettings settings)
    : settings_(std::move(settings)), multi_(nullptr, freeMulti), curl_(nullptr, freeCurl),
      headers_(nullptr, freeHeaders)
{
    ensureGlobalInit();
    multi_.reset(curl_multi_init());
    curl_.reset(curl_easy_init());
    // If one of the two could not be made, the exception still releases the other through its
    // unique_ptr.
    if (!multi_ || !curl_) throw Exception("Der HTTP-Client konnte nicht angelegt werden.");
    configure();
}

THttpClient::~THttpClient() = default;

void THttpClient::configure()
{
    CURL* curl = handleOf(curl_);
    curl_slist* list = nullptr;
    list = curl_slist_append(list, (std::string("Accept: ") + kAccept).c_str());
    list = curl_slist_append(list, "Expect:"); // no 100-continue round trip for posts
    // libcurl keeps a pointer to the list and no copy, so the client owns it as long as requests
    // may use it.
    headers_.reset(list);

    // Keeps libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Set apart from the first address, so that a redirect cannot lead to another kind of protocol
    // such as file.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, settings_.FollowRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings_.MaxRedirects);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // Covers the connection phase alone. After that, onProgress watches for silence and for a low
    // rate.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.ConnectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate carries the name of the server.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a file of its own the client uses libcurl's default certificates.
    if (!settings_.CaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.CaFile.c_str());
    if (settings_.UseProxy) {
        curl_easy_setopt(curl, CURLOPT_PROXY, settings_.ProxyServer.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(settings_.ProxyPort));
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    } else {
        // An empty proxy also ignores the environment's http_proxy.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    // The callbacks stay the same for the life of the handle; perform sets the Transfer they work
    // on for each request.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    // libcurl leaves the progress function uncalled by default, and the idle and low-speed limits
    // depend on it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

// The transfer of the one handle through the client's multi handle (which
// keeps the connections for the next request), looking at the cancel flags
// between waits of at most kPollMs.
int THttpClient::drive(void* handle, Transfer& transfer)
{
    auto* multi = static_cast<CURLM*>(multi_.get());
    auto* curl = static_cast<CURL*>(handle);
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return static_cast<int>(CURLE_FAILED_INIT);
    CURLcode result = CURLE_OK;
    // Starts at 1 so that the transfer is driven at least once; curl_multi_perform then sets it to
    // the number still running.
    for (int running = 1; running;) {
        // A break leaves result at CURLE_OK, so the cancelled flag is what tells perform of the
        // stop.
        if (transfer.stopRequested()) {
            transfer.cancelled = true;
            break;
        }
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        // Returns early when a socket has something to do, so the wait does not slow a busy
        // transfer. A finished one skips it.
        if (running && curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    int left = 0;
    // The transfer's own result comes as a message and not from curl_multi_perform. It is read
    // before the handle is removed, because removal discards it.
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl) result = message->data.result;
    // Reached from every exit of the loop: a handle left in the multi handle could not be added
    // for the next request.
    curl_multi_remove_handle(multi, curl);
    return static_cast<int>(result);
}

void THttpClient::perform(const std::string& url, Transfer& transfer)
{
    CURL* curl = handleOf(curl_);
    transfer.idleTimeout = settings_.IdleTimeout;
    transfer.cancel = cancel_;
    transfer.stop = stop_;
    // The clocks start here, so time between the making of the Transfer and the request does not
    // count as silence.
    transfer.lastActivity = Clock::now();
    transfer.lowSpeedBytes = settings_.LowSpeedBytes;
    transfer.lowSpeedTime = settings_.LowSpeedTime;
    transfer.windowStart = transfer.lastActivity;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const auto code = static_cast<CURLcode>(drive(curl, transfer));
    // Comes first, so that the caller gets the sink's own exception and not a notice about the
    // aborted transfer.
    if (transfer.sinkError) std::rethrow_exception(transfer.sinkError);

    // libcurl's own text is English; the reader gets the German notice alone.
    if (transfer.tooLarge)
        throw ESocketError(ansi("Die Antwort des Servers ist zu groß (mehr als ") + std::to_string(transfer.maxBytes) +
                           " Bytes).");
    // The flags are looked at before the code, since a stop by a callback would otherwise end in
    // the default text about an interrupted connection.
    if (transfer.cancelled) throw ESocketError(ansi("Die Übertragung wurde abgebrochen."));
    if (transfer.idle)
        throw ESocketError(ansi("Zeitüberschreitung: Der Server hat ") +
                           std::to_string(settings_.IdleTimeout.count() / 1000) +
                           ansi(" Sekunden lang keine Daten gesendet."));
    if (transfer.slow)
        throw ESocketError(ansi("Die Übertragung ist zu langsam: Der Server hat ") +
                           std::to_string(settings_.LowSpeedTime.count() / 1000) + ansi(" Sekunden lang weniger als ") +
                           std::to_string(settings_.LowSpeedBytes) + ansi(" Bytes je Sekunde gesendet."));
    switch (code) {
    case CURLE_OK: break;
    // The connect timeout is the one time limit set on the handle, so this code means that
    // connecting took too long.
    case CURLE_OPERATION_TIMEDOUT: throw ESocketError(ansi("Zeitüberschreitung beim Verbindungsaufbau."));
    case CURLE_COULDNT_CONNECT: throw ESocketError(ansi("Die Verbindung zum Server konnte nicht hergestellt werden."));
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: throw ESocketError(ansi("Der Name des Servers konnte nicht aufgelöst werden."));
    case CURLE_TOO_MANY_REDIRECTS:
        throw ESocketError(ansi("Zu viele Weiterleitungen (mehr als ") + std::to_string(settings_.MaxRedirects) + ").");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE: throw ESocketError(ansi("Die sichere Verbindung wurde abgelehnt."));
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: throw ESocketError(ansi("Die Adresse wird nicht unterstützt."));
    // Also takes CURLE_FAILED_INIT, which drive returns when the multi handle fails.
    default: throw ESocketError(ansi("Die Verbindung wurde unterbrochen."));
    }

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The body has gone to the sink by now, so the page of a 404 has been delivered before this is
    // raised. A redirect that is not followed, such as 302, ends here too.
    if (status < 200 || status > 299) throw EHTTPProtocolError(status, transfer.statusLine);
}

void THttpClient::Get(const std::string& url, const BodySink& sink, int64_t maxBytes)
{
    Transfer transfer;
    transfer.sink = &sink;
    transfer.maxBytes = maxBytes;
    curl_easy_setopt(handleOf(curl_), CURLOPT_HTTPGET, 1L);
    perform(url, transfer);
}

std::string THttpClient::Get(const std::string& url) { return Get(url, settings_.MaxTextBytes); }

std::string THttpClient::Get(const std::string& url, int64_t maxBytes)
{
    std::string body;
    // The same limit goes to the buffer and the transfer: one bounds the capacity, the other the
    // bytes. If the request fails, the partial body is lost with the exception.
    Get(
        url, [&body, maxBytes](const char* data, size_t size) { appendAnswer(body, data, size, maxBytes); }, maxBytes);
    return body;
}

void THttpClient::Post(const std::string& url, const std::string& body, const std::string& contentType,
                       std::string& response)
{
    CURL* curl = handleOf(curl_);
    curl_slist* list = nullptr;
    list = curl_slist_append(list, (std::string("Accept: ") + kAccept).c_str());
    // This list replaces the common one for the request, so its entries are repeated here.
    list = curl_slist_append(list, "Expect:");
    list = curl_slist_append(list, ("Content-Type: " + contentType).c_str());
    // Declared before restore and therefore destroyed after it: the handle is back on the common
    // list when this one is freed.
    const std::unique_ptr<curl_slist, void (*)(curl_slist*)> postHeaders(list, curl_slist_free_all);

    response.clear();
    const int64_t maxBytes = settings_.MaxTextBytes;
    const BodySink sink = [&response, maxBytes](const char* data, size_t size) {
        appendAnswer(response, data, size, maxBytes);
    };
    Transfer transfer;
    transfer.sink = &sink;
    transfer.maxBytes = settings_.MaxTextBytes;
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy the body, which has to stay unchanged until perform returns. The
    // explicit size lets it contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // The handle goes back to plain GETs with the common headers, also after
    // a failed post.
    const ScopeExit restore([this, curl] {
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_.get()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
        // Comes after the reset of the post fields, because setting those switches the handle to
        // POST again.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    });
    perform(url, transfer);
}

} // namespace qd
