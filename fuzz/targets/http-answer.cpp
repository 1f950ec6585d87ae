// Whatever a server sends back over HTTP: the status line, the headers,
// chunked or sized bodies, redirects, cut-off answers. A loopback server in
// this process answers each connection with the next part of the input, as
// raw bytes, and closes it; the real client (libcurl) reads it.
//
// Input: parts separated by "\n#\n", one per connection (a redirect opens
// the next one); the first part's first byte chooses the request: bit 0 a
// body into a sink with a limit of 1 KB, else a text answer; bit 1 follows
// redirects.
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FuzzSupport.h"
#include "core/update/HttpClient.h"

namespace {

// Answers connections one after the other with the parts of the current input.
class ReplayServer {
public:
    ReplayServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener_, 16);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
        thread_.detach(); // lives as long as the fuzzing process
    }
    int port() const { return port_; }

    void replay(std::vector<std::string> parts)
    {
        std::lock_guard lock(mutex_);
        parts_ = std::move(parts);
        next_ = 0;
    }

private:
    void serve()
    {
        for (;;) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            std::string part;
            {
                std::lock_guard lock(mutex_);
                if (next_ < parts_.size()) part = parts_[next_++];
            }
            readRequest(connection);
            for (size_t sent = 0; sent < part.size();) {
                const ssize_t n = ::send(connection, part.data() + sent, part.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::shutdown(connection, SHUT_WR);
            char drain[512];
            while (::recv(connection, drain, sizeof drain, 0) > 0) {
            }
            ::close(connection);
        }
    }
    // The request ends with its empty line; a GET has no body.
    static void readRequest(int connection)
    {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<size_t>(n));
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> parts_;
    size_t next_ = 0;
};

std::vector<std::string> partsOf(std::string_view input)
{
    std::vector<std::string> parts;
    constexpr std::string_view kSeparator = "\n#\n";
    for (;;) {
        const size_t at = input.find(kSeparator);
        parts.emplace_back(input.substr(0, at));
        if (at == std::string_view::npos || parts.size() == 8) break;
        input.remove_prefix(at + kSeparator.size());
    }
    return parts;
}

} // namespace

QD_FUZZ_TARGET("http-answer")
{
    using namespace qdfuzz;
    static ReplayServer server;
    if (size == 0) return;
    const uint8_t mode = data[0];
    server.replay(partsOf(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)));

    qd::HttpSettings settings;
    settings.FollowRedirects = mode & 2;
    settings.MaxRedirects = 4;
    settings.ConnectTimeout = std::chrono::milliseconds(2000);
    settings.IdleTimeout = std::chrono::milliseconds(2000);
    settings.MaxTextBytes = 1 << 16;
    qd::THttpClient http(settings);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/update.php?kat=getdbname";
    guarded([&] {
        if (mode & 1) {
            constexpr int64_t kLimit = 1024;
            int64_t received = 0;
            http.Get(
                url, [&](const char*, size_t n) { received += static_cast<int64_t>(n); }, kLimit);
            check(received <= kLimit, "a body beyond its limit reached the sink");
        } else {
            const std::string body = http.Get(url);
            check(static_cast<int64_t>(body.size()) <= settings.MaxTextBytes, "a text answer beyond its limit");
            check(static_cast<int64_t>(body.capacity()) <= settings.MaxTextBytes + 64,
                  "an answer held more memory than its limit");
        }
    });
}
