// SPDX-License-Identifier: GPL-3.0-or-later
// Clients that open connections to the update service and never finish a
// request: they must not keep the readers from being answered, and each
// gets the time of one request, however slowly its bytes trickle in.
#include <gtest/gtest.h>

#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "UpdateTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

int connectTo(int port)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

// Whether the server has closed the connection (a read gives its end).
bool closedByServer(int sock)
{
    pollfd p{sock, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char byte;
    return ::recv(sock, &byte, 1, MSG_DONTWAIT) <= 0;
}

class ServeSlowClients : public qdtest::UpdateFixture {};

} // namespace

TEST_F(ServeSlowClients, SixtyFourTricklingConnectionsLeaveTheServiceAnswering)
{
    // A service of its own, whose requests may take two seconds to arrive.
    qdtool::UpdateServer service(qd::parseManifest(v1("")));
    service.SetRequestTimeout(std::chrono::seconds(2));
    service.Start();

    // 64 connections, each sending one byte of a request line every 500 ms:
    // never a pause long enough for a timeout between two bytes.
    constexpr int kSlow = 64;
    std::vector<int> slow;
    for (int i = 0; i < kSlow; ++i) {
        const int sock = connectTo(service.Port());
        ASSERT_GE(sock, 0);
        slow.push_back(sock);
    }
    std::atomic<bool> stop = false;
    const std::string line = "GET /update.php?kat=getdbname HTTP/1.1\r\nX-Lang: ";
    std::thread trickle([&] {
        for (size_t i = 0; !stop; ++i) {
            for (const int sock : slow) ::send(sock, &line[i % line.size()], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    const auto started = Clock::now();

    // Readers are answered meanwhile, one after the other.
    httplib::Client reader("127.0.0.1", service.Port());
    reader.set_read_timeout(std::chrono::seconds(1));
    for (int i = 0; i < 5; ++i) {
        const auto res = reader.Get("/update.php?kat=getdbname");
        ASSERT_TRUE(res) << "request " << i << ": " << httplib::to_string(res.error());
        EXPECT_EQ(res->body, "Demo");
    }
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(4)) << "the readers were answered after the slow ones";

    // Each slow connection is closed once its request has taken two seconds,
    // although it has never paused for long.
    size_t closed = 0;
    while (closed < slow.size() && Clock::now() - started < std::chrono::seconds(10)) {
        closed = 0;
        for (const int sock : slow) closed += closedByServer(sock) ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop = true;
    trickle.join();
    EXPECT_EQ(closed, slow.size());
    for (const int sock : slow) ::close(sock);
    service.Stop();
}

// Two requests in one packet: the second arrives with the first and is
// answered without the client waiting, as a kept-alive connection must.
TEST_F(ServeSlowClients, TwoRequestsInOnePacketAreBothAnswered)
{
    qdtool::UpdateServer service(qd::parseManifest(v1("")));
    service.Start();
    const int sock = connectTo(service.Port());
    ASSERT_GE(sock, 0);
    const std::string request = "GET /update.php?kat=getdbname HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string both = request + request;
    ASSERT_EQ(::send(sock, both.data(), both.size(), MSG_NOSIGNAL), static_cast<ssize_t>(both.size()));
    std::string answers;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    auto count = [&answers] {
        size_t n = 0;
        for (size_t at = answers.find("HTTP/1.1 200"); at != std::string::npos;
             at = answers.find("HTTP/1.1 200", at + 1))
            ++n;
        return n;
    };
    while (count() < 2 && Clock::now() < deadline) {
        pollfd p{sock, POLLIN, 100};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::recv(sock, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        answers.append(buffer, static_cast<size_t>(got));
    }
    ::close(sock);
    EXPECT_EQ(count(), 2u) << answers;
}
