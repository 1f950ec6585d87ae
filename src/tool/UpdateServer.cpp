#include "UpdateServer.h"

#include <httplib.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <zlib.h>

#include "ToolCommand.h"
#include "core/Exceptions.h"
#include "core/db/ArticlePart.h"
#include "core/db/DatabaseWriter.h"
#include "core/db/FileOps.h"
#include "core/db/HeaderPart.h"
#include "core/update/FormPost.h"
#include "core/text/Cp1252.h"
#include "core/update/Routines.h"

namespace qdtool {
namespace {

std::string compress(const std::string& bytes)
{
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw qd::Exception("Der Header konnte nicht komprimiert werden.");
    out.resize(length);
    return out;
}

// The lines of an article-data answer, then the body as raw bytes. An empty
// body still gets its own (empty) line, so the answer has its fifth line.
std::string articleAnswer(const qd::TQDArticlePart& article)
{
    std::string text = std::to_string(qd::DateToUnixSeconds(article.Header.Date)) + "\r\n";
    auto line = [&text](const std::string& value) { text.append(value).append("\r\n"); };
    line(std::to_string(article.Verweise.Count()));
    for (const auto& ref : article.Verweise) line(std::to_string(ref.ID));
    line(std::to_string(article.Autoren.Count()));
    for (const auto& a : article.Autoren) {
        line(a.Name);
        line(a.Mail);
        line(a.Homepage);
    }
    line(std::to_string(article.Verlauf.Count()));
    for (const auto& v : article.Verlauf) {
        line(std::to_string(qd::DateToUnixSeconds(v.Date)));
        line(v.Kommentar);
    }
    text += article.Body;
    if (article.Body.empty()) text += "\r\n";
    return text;
}

class TempFile {
public:
    explicit TempFile(const std::string& bytes)
    {
        char name[] = "/tmp/quilldex-serve-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) throw qd::Exception(qd::ansi("Keine temporäre Datei"));
        ::close(fd);
        name_ = name;
        qd::writeFileAtomically(name_, bytes);
    }
    ~TempFile() { std::remove(name_.c_str()); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

std::string headerValue(const std::vector<std::pair<std::string, std::string>>& headers, const std::string& name)
{
    for (const auto& [key, value] : headers)
        if (qd::ansiSameText(key, name)) return value;
    return {};
}

} // namespace

std::string ServedRequest::Header(const std::string& name) const { return headerValue(Headers, name); }

std::vector<std::pair<std::string, std::string>> decodeFormBody(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string field = body.substr(start, end - start);
        if (!field.empty()) {
            const size_t eq = field.find('=');
            if (eq == std::string::npos) fields.emplace_back(qd::DecodeFormValue(field), "");
            else fields.emplace_back(qd::DecodeFormValue(field.substr(0, eq)), qd::DecodeFormValue(field.substr(eq + 1)));
        }
        start = end + 1;
    }
    return fields;
}

struct UpdateServer::Content {
    std::string name;
    qd::TDateTime stand = 0;
    std::string header;
    std::string compressed;
    std::string digest;
    std::unordered_map<int32_t, std::string> articles;
};

struct UpdateServer::Impl {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::shared_ptr<const Content> content;
    ServerHook hook;
    std::chrono::milliseconds delay{0};
    std::string feedbackLog;
    std::vector<ServedRequest> requests;

    void handle(const httplib::Request& req, httplib::Response& res);
    ServedRequest describe(const httplib::Request& req) const;
    ServerReply normalReply(const ServedRequest& request, const httplib::Request& req);
    void apply(ServerReply reply, httplib::Response& res);
    void logFeedback(const ServedRequest& request);
};

std::shared_ptr<const UpdateServer::Content> UpdateServer::contentOfFile(const std::string& fileName, std::string header)
{
    auto content = std::make_shared<Content>();
    {
        qd::TQDHeaderPart reader(fileName, false);
        if (!reader.Exists) throw qd::Exception("Die Datei '" + fileName + "' existiert nicht.");
        content->name = reader.Info.DBName;
        content->stand = reader.Statistik.Stand;
        if (header.empty()) {
            const auto bytes = qd::readWholeFile(fileName);
            if (!bytes || reader.Head.DataStart < 0 || static_cast<size_t>(reader.Head.DataStart) > bytes->size())
                throw qd::Exception("Die Datei '" + fileName + qd::ansi("' ist keine vollständige Datenbankdatei."));
            header = bytes->substr(0, static_cast<size_t>(reader.Head.DataStart));
        }
    }
    content->header = std::move(header);
    content->compressed = compress(content->header);
    content->digest = qd::MD5Hex(content->header);

    qd::TQDArticlePart article(content->name, fileName);
    const auto entries = article.Container().IndexList->entries();
    for (const qd::TIndexListEntry& entry : entries) {
        try {
            article.Load(entry.ID);
        } catch (const qd::Exception&) {
            continue; // not in the file: the server has no data for it
        }
        if (article.IsLoaded()) content->articles[entry.ID] = articleAnswer(article);
    }
    return content;
}

std::shared_ptr<const UpdateServer::Content> UpdateServer::contentOf(const qd::DatabaseSource& source)
{
    const TempFile full(qd::buildDatabase(source));
    qd::WriteOptions headerOnly;
    headerOnly.HeaderOnly = true;
    return contentOfFile(full.name(), qd::buildDatabase(source, headerOnly));
}

UpdateServer::UpdateServer() : impl_(std::make_unique<Impl>()) {}

UpdateServer::UpdateServer(const qd::DatabaseSource& source) : UpdateServer() { Publish(source); }

std::unique_ptr<UpdateServer> UpdateServer::FromDatabaseFile(const std::string& fileName)
{
    std::unique_ptr<UpdateServer> server(new UpdateServer());
    server->PublishDatabaseFile(fileName);
    return server;
}

std::unique_ptr<UpdateServer> UpdateServer::FromPath(const std::string& source)
{
    if (source.size() >= 5 && qd::ansiSameText(source.substr(source.size() - 5), ".json"))
        return std::make_unique<UpdateServer>(qd::loadManifestFile(source));
    return FromDatabaseFile(source);
}

UpdateServer::~UpdateServer() { Stop(); }

void UpdateServer::Publish(const qd::DatabaseSource& source)
{
    auto content = contentOf(source);
    std::lock_guard lock(impl_->mutex);
    impl_->content = std::move(content);
}

void UpdateServer::PublishDatabaseFile(const std::string& fileName)
{
    auto content = contentOfFile(fileName, {});
    std::lock_guard lock(impl_->mutex);
    impl_->content = std::move(content);
}

std::shared_ptr<const UpdateServer::Content> UpdateServer::content() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->content;
}

int UpdateServer::Start(const std::string& bind, int port)
{
    Impl& impl = *impl_;
    impl.server.set_keep_alive_max_count(1000000);
    impl.server.set_tcp_nodelay(true);
    impl.server.Get(".*", [&impl](const httplib::Request& req, httplib::Response& res) { impl.handle(req, res); });
    impl.server.Post(".*", [&impl](const httplib::Request& req, httplib::Response& res) { impl.handle(req, res); });
    const bool bound = port == 0 ? (port = impl.server.bind_to_any_port(bind)) > 0 : impl.server.bind_to_port(bind, port);
    if (!bound) throw qd::Exception("Der Server kann nicht an " + bind + ":" + std::to_string(port) + " gebunden werden.");
    port_ = port;
    bind_ = bind;
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    return port_;
}

void UpdateServer::Stop()
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopSignal.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string UpdateServer::UpdateURL() const
{
    return "http://" + bind_ + ":" + std::to_string(port_) + "/update.php";
}

void UpdateServer::SetHook(ServerHook hook)
{
    std::lock_guard lock(impl_->mutex);
    impl_->hook = std::move(hook);
}

void UpdateServer::SetDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(impl_->mutex);
    impl_->delay = delay;
}

void UpdateServer::SetFeedbackLog(const std::string& fileName)
{
    std::lock_guard lock(impl_->mutex);
    impl_->feedbackLog = fileName;
}

std::string UpdateServer::DatabaseName() const { return content()->name; }
std::string UpdateServer::HeaderBytes() const { return content()->header; }
std::string UpdateServer::CompressedHeader() const { return content()->compressed; }
std::string UpdateServer::HeaderDigest() const { return content()->digest; }

std::string UpdateServer::CheckAnswer() const
{
    const auto c = content();
    return std::to_string(qd::DateToUnixSeconds(c->stand)) + "\r\n" + c->digest;
}

std::optional<std::string> UpdateServer::ArticleAnswer(int32_t id) const
{
    const auto c = content();
    const auto found = c->articles.find(id);
    if (found == c->articles.end()) return std::nullopt;
    return found->second;
}

std::vector<ServedRequest> UpdateServer::Requests() const
{
    std::lock_guard lock(impl_->mutex);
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
    auto param = [&req](const char* name) { return req.has_param(name) ? req.get_param_value(name) : std::string(); };
    const std::string kat = param("kat");
    if (req.method == "POST") {
        for (const auto& [name, value] : decodeFormBody(req.body))
            if (name == "kat" && value == "feedback") r.Kind = RequestKind::Feedback;
    } else if (kat == "getdbname") {
        r.Kind = RequestKind::Name;
    } else if (kat == "update" && param("getheader") == "1") {
        r.Kind = RequestKind::Header;
    } else if (kat == "update" && req.has_param("getartikelinfos")) {
        if (const auto id = qd::ParseInteger(param("getartikelinfos"))) {
            r.Kind = RequestKind::Article;
            r.ArticleId = *id;
        }
    } else if (kat == "update" && req.has_param("date")) {
        r.Kind = RequestKind::Check;
    }
    return r;
}

ServerReply UpdateServer::Impl::normalReply(const ServedRequest& request, const httplib::Request&)
{
    std::shared_ptr<const Content> c;
    {
        std::lock_guard lock(mutex);
        c = content;
    }
    ServerReply reply;
    switch (request.Kind) {
    case RequestKind::Check:
        reply.Body = std::to_string(qd::DateToUnixSeconds(c->stand)) + "\r\n" + c->digest;
        break;
    case RequestKind::Name: reply.Body = c->name; break;
    case RequestKind::Header:
        reply.Body = c->compressed;
        reply.ContentType = "application/octet-stream";
        break;
    case RequestKind::Article:
        if (const auto found = c->articles.find(request.ArticleId); found != c->articles.end()) {
            reply.Body = found->second;
            reply.ContentType = "text/html";
        } else {
            reply.Status = 404;
            reply.Body = "Artikel unbekannt";
        }
        break;
    case RequestKind::Feedback:
        reply.Body = qd::kFeedbackAccepted;
        reply.ContentType = "text/html";
        break;
    case RequestKind::Unknown:
        reply.Status = 400;
        reply.Body = "Unbekannte Anfrage";
        break;
    }
    return reply;
}

void UpdateServer::Impl::logFeedback(const ServedRequest& request)
{
    std::string fileName;
    {
        std::lock_guard lock(mutex);
        fileName = feedbackLog;
    }
    if (fileName.empty()) return;
    nlohmann::ordered_json entry;
    for (const auto& [name, value] : decodeFormBody(request.Body)) entry[utf8(name)] = utf8(value);
    std::lock_guard lock(mutex);
    std::ofstream out(fileName, std::ios::app | std::ios::binary);
    out << entry.dump() << "\n";
}

void UpdateServer::Impl::apply(ServerReply reply, httplib::Response& res)
{
    if (reply.Kind == ServerReply::Fault::Silence) {
        std::unique_lock lock(mutex);
        stopSignal.wait_for(lock, reply.SilenceFor, [this] { return stopping; });
        if (stopping) return;
    }
    res.status = reply.Status;
    if (!reply.Location.empty()) {
        res.set_redirect(reply.Location, reply.Status >= 300 && reply.Status < 400 ? reply.Status : 302);
        return;
    }
    switch (reply.Kind) {
    case ServerReply::Fault::Drop: {
        auto body = std::make_shared<std::string>(std::move(reply.Body));
        const size_t dropAfter = std::min(reply.DropAfter, body->size());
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
            static const std::string chunk(64 * 1024, 'x');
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
        requests.push_back(request);
        currentHook = hook;
        // Each connection waits on its own, as round trips to a far server do.
        if (delay.count() > 0 && stopSignal.wait_for(lock, delay, [this] { return stopping; })) return;
    }
    ServerReply reply = normalReply(request, req);
    if (currentHook) currentHook(request, reply);
    if (request.Kind == RequestKind::Feedback && reply.Status == 200 && reply.Kind == ServerReply::Fault::None)
        logFeedback(request);
    apply(std::move(reply), res);
}

} // namespace qdtool
