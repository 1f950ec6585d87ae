// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuardedHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qdtool {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for events or the time is up.
bool waitFor(int sock, short events, std::chrono::milliseconds timeout)
{
    pollfd p{sock, events, 0};
    const auto ms = static_cast<int>(std::max<int64_t>(timeout.count(), 0));
    int n;
    do {
        n = ::poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

void addressOf(int sock, bool peer, std::string& ip, int& port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                        : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    if (rc != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

// A connection's socket whose reads end at the deadline of the request
// being read, not after a pause between two bytes. The library reads a
// request's lines a byte at a time: they come out of a buffer filled by one
// receive, not one wait and one receive per byte.
class DeadlineStream : public httplib::Stream {
public:
    explicit DeadlineStream(int sock) : sock_(sock) {}
    void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    // Whether bytes of a next request have arrived already.
    bool Buffered() const { return begin_ < end_; }

    bool is_readable() const override { return Buffered() || waitFor(sock_, POLLIN, left()); }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, kWriteTimeout); }
    ssize_t read(char* ptr, size_t size) override
    {
        if (!Buffered()) {
            if (size >= sizeof buffer_) return receive(ptr, size);
            const ssize_t n = receive(buffer_, sizeof buffer_);
            if (n <= 0) return n;
            begin_ = 0;
            end_ = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_ + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, false, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    static constexpr std::chrono::milliseconds kWriteTimeout{5000};
    ssize_t receive(char* ptr, size_t size)
    {
        if (!waitFor(sock_, POLLIN, left())) return -1;
        ssize_t n;
        do {
            n = ::recv(sock_, ptr, size, 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }
    std::chrono::milliseconds left() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    }

    int sock_;
    Clock::time_point deadline_ = Clock::now();
    char buffer_[4096];
    size_t begin_ = 0, end_ = 0;
};

// One thread per connection, made when none is idle, up to a limit.
class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(size_t limit) : limit_(limit) {}
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> fn) override
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(fn));
        if (jobs_.size() > idle_ && threads_.size() < limit_) threads_.emplace_back([this] { work(); });
        else ready_.notify_one();
    }
    void shutdown() override
    {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

private:
    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return; // stopping, and every connection taken is served
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const size_t limit_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace

GuardedHttpServer::GuardedHttpServer()
{
    new_task_queue = [] { return new ConnectionThreads(kMaxConnections); };
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    DeadlineStream stream(sock);
    bool served = false;
    const auto keepAlive = std::chrono::seconds(keep_alive_timeout_sec_);
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        // The first request may take its time to begin like any other; a
        // kept-alive connection waits keepAlive for the next one.
        if (served && !stream.Buffered() && !waitFor(sock, POLLIN, keepAlive)) break;
        stream.SetDeadline(Clock::now() + requestTimeout_);
        bool closed = false;
        served = process_request(stream, left == 1, closed, nullptr);
        if (!served || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

} // namespace qdtool
