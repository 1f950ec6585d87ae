/*
 * Answers the update protocol over HTTP from a published edition, and can also record requests,
 * delay or disturb replies and store feedback. Each request passes through handle: describe
 * classifies it, normalReply builds the answer, the hook may change it, storeFeedback saves an
 * accepted remark, and apply turns the result into the library's response. The public methods and
 * the connection threads share Impl, whose mutex guards the edition pointer, hook, delay, log and
 * recorded requests. Start binds the port before its thread listens; Stop wakes waiting replies,
 * ends the server and joins that thread.
 */
#include "UpdateServer.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "GuardedHttpServer.h"
#include "ToolCommand.h"
#include "core/Exceptions.h"
#include "core/text/Cp1252.h"
#include "core/update/FormPost.h"
#include "core/update/Routines.h"

namespace qdtool {
namespace {

// A feedback post: the viewer encodes a remark in at most 64 KB; the other
// fields need a few bytes more.
constexpr size_t kMaxPostBytes = 65 * 1024;

std::string headerValue(const std::vector<std::pair<std::string, std::string>>& headers, const std::string& name)
{
    // The first match wins; a missing header gives the same empty string as one without a value.
    for (const auto& [key, value] : headers)
        if (qd::ansiSameText(key, name)) return value;
    return {};
}

} // namespace

std::string ServedRequest::Header(const std::string& name) const { return headerValue(Headers, name); }

// Splits at '&' and '=' before decoding, so an encoded separator inside a value does not cut it.
// Order and repeated names are kept.
FormFields decodeFormBody(const std::string& body)
{
    FormFields fields;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string field = body.substr(start, end - start);
        if (!field.empty()) {
            // Only the first '=' separates: "a=1&&b&c=x=y" gives a with "1", b with an empty value
            // and c with "x=y"; the empty field between the two '&' is dropped.
            const size_t eq = field.find('=');
            if (eq == std::string::npos) fields.emplace_back(qd::DecodeFormValue(field), "");
            else fields.emplace_back(qd::DecodeFormValue(field.substr(0, eq)), qd::DecodeFormValue(field.substr(eq + 1)));
        }
        start = end + 1;
    }
    return fields;
}

struct UpdateServer::Impl {
    GuardedHttpServer server;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    // Changed under mutex and not reset after a Stop; the delay and silence waits test it to end
    // early.
    bool stopping = false;
    // Read without the lock, so it must be settled before Start, as FeedbackCollector does.
    bool feedbackOnly = false;
    bool recording = true;
    // Atomic because the listening thread sets it while Start polls it without the mutex.
    std::atomic<bool> listenEnded = false;
    // Begins as an empty edition instead of null, so a request before the first publish, or one to
    // a collector, has an object to read.
    std::shared_ptr<const Edition> content = std::make_shared<Edition>();
    ServerHook hook;
    std::chrono::milliseconds delay{0};
    // Null means that complete remarks are confirmed without being stored.
    std::shared_ptr<FeedbackLog> feedbackLog;
    std::vector<ServedRequest> requests;

    void handle(const httplib::Request& req, httplib::Response& res);
    ServedRequest describe(const httplib::Request& req) const;
    ServerReply normalReply(const ServedRequest& request);
    void apply(ServerReply reply, httplib::Response& res);
    void storeFeedback(const ServedRequest& request, ServerReply& reply);
};

UpdateServer::UpdateServer() : impl_(std::make_unique<Impl>()) {}

// Delegating first creates impl_, whose mutex Publish needs.
UpdateServer::UpdateServer(const qd::DatabaseSource& source) : UpdateServer() { Publish(source); }

std::unique_ptr<UpdateServer> UpdateServer::FromDatabaseFile(const std::string& fileName)
{
    std::unique_ptr<UpdateServer> server(new UpdateServer());
    server->PublishDatabaseFile(fileName);
    return server;
}

std::unique_ptr<UpdateServer> UpdateServer::FromPath(const std::string& source)
{
    std::unique_ptr<UpdateServer> server(new UpdateServer());
    server->publish(Edition::FromPath(source, Edition::Damage::Skip));
    return server;
}

std::unique_ptr<UpdateServer> UpdateServer::FeedbackCollector()
{
    std::unique_ptr<UpdateServer> server(new UpdateServer());
    server->impl_->feedbackOnly = true;
    return server;
}

UpdateServer::~UpdateServer() { Stop(); }

void UpdateServer::Publish(const qd::DatabaseSource& source)
{
    publish(Edition::FromSource(source, Edition::Damage::Skip));
}

void UpdateServer::PublishDatabaseFile(const std::string& fileName)
{
    publish(Edition::FromDatabaseFile(fileName, Edition::Damage::Skip));
}

void UpdateServer::publish(std::shared_ptr<const Edition> edition)
{
    // The edition is complete before the lock is taken, so requests wait only for the pointer to
    // change. Those already holding the old edition finish with it, and it lives until the last of
    // them lets go.
    std::lock_guard lock(impl_->mutex);
    impl_->content = std::move(edition);
}

std::shared_ptr<const Edition> UpdateServer::content() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->content;
}

int UpdateServer::Start(const std::string& bind, int port)
{
    Impl& impl = *impl_;
    // Each connection holds one of the library's few worker threads while it
    // is kept alive. After 1000 requests (nginx's default too) it is closed,
    // so clients beyond the number of threads are answered as well.
    impl.server.set_keep_alive_max_count(1000);
    impl.server.set_keep_alive_timeout(5);
    // Sends small answers at once instead of holding them back until earlier data is acknowledged.
    impl.server.set_tcp_nodelay(true);
    impl.server.set_payload_max_length(kMaxPostBytes);
    // The pattern accepts every path; describe goes by the query and the body alone.
    impl.server.Get(".*", [&impl](const httplib::Request& req, httplib::Response& res) { impl.handle(req, res); });
    // The body is read here, not by the library, whose own form parsing
    // refuses forms beyond 8 KB: a remark the viewer sends may be larger.
    impl.server.Post(
        ".*", [&impl](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
            // The request is const, so the body is gathered in a copy that then goes through
            // handle like any other.
            httplib::Request withBody = req;
            content([&withBody](const char* data, size_t length) {
                withBody.body.append(data, length);
                // Returning false stops the reading once more than 65 * 1024 = 66560 bytes have
                // come in.
                return withBody.body.size() <= kMaxPostBytes;
            });
            impl.handle(withBody, res);
        });
    // With port 0 the system picks a free port, which is stored back in port so that the return
    // value and UpdateURL carry the real number.
    const bool bound = port == 0 ? (port = impl.server.bind_to_any_port(bind)) > 0 : impl.server.bind_to_port(bind, port);
    if (!bound) throw qd::Exception("Der Server kann nicht an " + bind + ":" + std::to_string(port) + " gebunden werden.");
    port_ = port;
    bind_ = bind;
    // Binding is already done on the caller's thread, so a port in use shows up as an exception
    // from Start.
    impl.thread = std::thread([&impl] {
        impl.server.listen_after_bind();
        // Also set when listening ends at once; otherwise the loop below could wait forever for a
        // server that never runs.
        impl.listenEnded = true;
    });
    // The server's stop() acts on a running server only: a Stop soon after
    // Start must not find the thread still on its way into the loop.
    while (!impl.server.is_running() && !impl.listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void UpdateServer::SetRequestTimeout(std::chrono::milliseconds timeout) { impl_->server.SetRequestTimeout(timeout); }

void UpdateServer::Stop()
{
    {
        // Set under the mutex so that a reply about to wait cannot test the flag, miss the
        // notification and then sleep its full time.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    // Comes before the join, so that delayed and silent replies end now and do not hold up the
    // shutdown.
    impl_->stopSignal.notify_all();
    impl_->server.stop();
    // Not joinable before Start or after an earlier Stop, so the destructor may call Stop again.
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string UpdateServer::UpdateURL() const
{
    // Meaningful only after Start has set bind_ and port_.
    return "http://" + bind_ + ":" + std::to_string(port_) + "/update.php";
}

void UpdateServer::SetHook(ServerHook hook)
{
    // handle copies the hook under this lock, so a request that already has its copy still uses
    // the old one.
    std::lock_guard lock(impl_->mutex);
    impl_->hook = std::move(hook);
}

void UpdateServer::SetDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(impl_->mutex);
    // Counts for requests that have not begun their wait; a running wait keeps its length.
    impl_->delay = delay;
}

void UpdateServer::SetFeedbackLog(const std::string& fileName)
{
    // Built before the lock is taken: if the constructor throws, the previous log stays in use.
    auto log = std::make_shared<FeedbackLog>(fileName);
    std::lock_guard lock(impl_->mutex);
    impl_->feedbackLog = std::move(log);
}

// Each of these getters takes its own snapshot, so two calls around a publish can speak of
// different editions.
std::string UpdateServer::DatabaseName() const { return content()->Name; }
std::string UpdateServer::HeaderBytes() const { return content()->Header; }
std::string UpdateServer::CompressedHeader() const { return content()->Compressed; }
std::string UpdateServer::HeaderDigest() const { return content()->Digest; }
std::string UpdateServer::CheckAnswer() const { return content()->CheckAnswer(); }

std::optional<std::string> UpdateServer::ArticleAnswer(int32_t id) const
{
    // Holding c keeps the edition, and with it the found entry, alive even if another one is
    // published meanwhile.
    const auto c = content();
    const auto found = c->Articles.find(id);
    if (found == c->Articles.end()) return std::nullopt;
    return found->second;
}

void UpdateServer::SetRecording(bool on)
{
    std::lock_guard lock(impl_->mutex);
    // Switching off keeps what was recorded so far; ClearRequests empties it.
    impl_->recording = on;
}

std::vector<ServedRequest> UpdateServer::Requests() const
{
    std::lock_guard lock(impl_->mutex);
    // Returned as a copy, so the caller can walk through it while connections add more.
    return impl_->requests;
}

size_t UpdateServer::RequestCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

void UpdateServer::ClearRequests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

// ---- request handling ----------------------------------------------------------

ServedRequest UpdateServer::Impl::describe(const httplib::Request& req) const
{
    ServedRequest r;
    r.Method = req.method;
    r.Target = req.target;
    for (const auto& [key, value] : req.headers) r.Headers.emplace_back(key, value);
    r.Body = req.body;
    r.RemotePort = req.remote_port;
    // An absent parameter reads as empty; where presence itself matters, has_param is asked below.
    auto param = [&req](const char* name) { return req.has_param(name) ? req.get_param_value(name) : std::string(); };
    const std::string kat = param("kat");
    if (req.method == "POST") {
        // A POST is judged by its body, not its query. One kat=feedback field is enough, wherever
        // it stands among the others.
        for (const auto& [name, value] : decodeFormBody(req.body))
            if (name == "kat" && value == "feedback") r.Kind = RequestKind::Feedback;
    } else if (kat == "getdbname") {
        r.Kind = RequestKind::Name;
    } else if (kat == "update" && param("getheader") == "1") {
        // The order of the tests decides for mixed queries: kat=update&getheader=1&date=5 is a
        // header request, not a check.
        r.Kind = RequestKind::Header;
    } else if (kat == "update" && req.has_param("getartikelinfos")) {
        // An id that ParseInteger refuses leaves Kind at its default; the date branch is not
        // tried, even if the query has a date.
        if (const auto id = qd::ParseInteger(param("getartikelinfos"))) {
            r.Kind = RequestKind::Article;
            r.ArticleId = *id;
        }
    } else if (kat == "update" && req.has_param("date")) {
        r.Kind = RequestKind::Check;
    }
    return r;
}

ServerReply UpdateServer::Impl::normalReply(const ServedRequest& request)
{
    std::shared_ptr<const Edition> c;
    {
        std::lock_guard lock(mutex);
        // The whole answer is built from this one copy, outside the lock, so a publish in between
        // cannot mix two editions.
        c = content;
    }
    ServerReply reply;
    // A collector refuses everything but feedback here, before its empty edition could be served
    // as an answer.
    if (feedbackOnly && request.Kind != RequestKind::Feedback) {
        reply.Status = 404;
        reply.Body = "Hier wird nur Feedback angenommen";
        return reply;
    }
    switch (request.Kind) {
    case RequestKind::Check: reply.Body = c->CheckAnswer(); break;
    case RequestKind::Name: reply.Body = c->Name; break;
    case RequestKind::Header:
        reply.Body = c->Compressed;
        reply.ContentType = "application/octet-stream";
        break;
    case RequestKind::Article:
        if (const auto found = c->Articles.find(request.ArticleId); found != c->Articles.end()) {
            reply.Body = found->second;
            reply.ContentType = "text/html";
        } else {
            reply.Status = 404;
            reply.Body = "Artikel unbekannt";
        }
        break;
    case RequestKind::Feedback:
        // Only checks that the remark is complete; storing waits until the hook has had its chance
        // to change the reply.
        if (FeedbackLog::IsComplete(decodeFormBody(request.Body))) {
            reply.Body = qd::kFeedbackAccepted;
            reply.ContentType = "text/html";
        } else {
            reply.Status = 400;
            reply.Body = "Feedback unvollstaendig";
        }
        break;
    case RequestKind::Unknown:
        reply.Status = 400;
        reply.Body = "Unbekannte Anfrage";
        break;
    }
    return reply;
}

// Stores an accepted remark before it is answered; one that cannot be stored
// is not confirmed.
void UpdateServer::Impl::storeFeedback(const ServedRequest& request, ServerReply& reply)
{
    std::shared_ptr<FeedbackLog> log;
    {
        std::lock_guard lock(mutex);
        // Copied out so that writing the remark does not hold the mutex and block other requests.
        log = feedbackLog;
    }
    if (!log) return;
    try {
        log->Append(decodeFormBody(request.Body));
    } catch (const qd::Exception& e) {
        reply.Status = 500;
        reply.Body = utf8(e.what());
        reply.ContentType = "text/plain";
    }
}

void UpdateServer::Impl::apply(ServerReply reply, httplib::Response& res)
{
    if (reply.Kind == ServerReply::Fault::Silence) {
        std::unique_lock lock(mutex);
        // The wait releases the mutex, so other requests go on. When the time is up the reply is
        // sent after all, through the default branch below.
        stopSignal.wait_for(lock, reply.SilenceFor, [this] { return stopping; });
        if (stopping) return;
    }
    res.status = reply.Status;
    if (!reply.Location.empty()) {
        // A redirect takes precedence over the body and the faults below. A 3xx status is kept,
        // such as 307; any other, such as the 200 of a reply where only Location was set, becomes
        // 302.
        res.set_redirect(reply.Location, reply.Status >= 300 && reply.Status < 400 ? reply.Status : 302);
        return;
    }
    switch (reply.Kind) {
    case ServerReply::Fault::Drop: {
        // The library calls the provider after apply has returned, so the lambda must share
        // ownership of the body.
        auto body = std::make_shared<std::string>(std::move(reply.Body));
        const size_t dropAfter = std::min(reply.DropAfter, body->size());
        // Announces one byte more than the body has, so the response stays incomplete even when
        // DropAfter covers all of it. With 100 bytes and DropAfter 40, 101 are announced, 40 are
        // sent, and the next call, at offset 40, returns false and breaks off.
        res.set_content_provider(body->size() + 1, reply.ContentType,
                                 [body, dropAfter](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset < dropAfter) sink.write(body->data() + offset, dropAfter - offset);
                                     return offset < dropAfter;
                                 });
        return;
    }
    case ServerReply::Fault::Huge: {
        const auto total = static_cast<size_t>(reply.HugeBytes);
        res.set_content_provider(total, reply.ContentType, [total](size_t offset, size_t, httplib::DataSink& sink) {
            // One block shared by all such replies, so a huge answer never has to exist in memory
            // as a whole.
            static const std::string chunk(64 * 1024, 'x');
            // The last block is cut to what remains: for 100000 bytes, 65536 are sent and then
            // 34464.
            return sink.write(chunk.data(), std::min(chunk.size(), total - offset));
        });
        return;
    }
    default: res.set_content(reply.Body, reply.ContentType);
    }
}

void UpdateServer::Impl::handle(const httplib::Request& req, httplib::Response& res)
{
    const ServedRequest request = describe(req);
    ServerHook currentHook;
    {
        std::unique_lock lock(mutex);
        // Recorded before the delay, so Requests() already shows a request whose answer is still
        // waiting.
        if (recording) requests.push_back(request);
        currentHook = hook;
        // Each connection waits on its own, as round trips to a far server do.
        if (delay.count() > 0 && stopSignal.wait_for(lock, delay, [this] { return stopping; })) return;
    }
    // Runs after the delay, so an edition published during the wait is the one answered from.
    ServerReply reply = normalReply(request);
    // Called without the lock, so a hook may itself call Publish or the setters, which take the
    // same mutex.
    if (currentHook) currentHook(request, reply);
    // A hook that turned the reply into an error or a fault also keeps the remark from being
    // stored.
    if (request.Kind == RequestKind::Feedback && reply.Status == 200 && reply.Kind == ServerReply::Fault::None)
        storeFeedback(request, reply);
    apply(std::move(reply), res);
}

} // namespace qdtool
