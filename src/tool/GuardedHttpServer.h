#pragma once
// The HTTP server of "serve", hardened against clients that hold a
// connection without finishing a request: every request (its line, headers
// and body) must arrive within one time limit, however slowly its bytes
// trickle in; a kept-alive connection waits a few seconds for the next one
// and serves a bounded number; and each connection has a thread of its own
// (up to a limit), so a few slow clients cannot keep the others waiting.
#include <httplib.h>

#include <chrono>

namespace qdtool {

class GuardedHttpServer : public httplib::Server {
public:
    GuardedHttpServer();

    // The time one request may take to arrive, from its first byte (or from
    // the connection's start) to the end of its body.
    void SetRequestTimeout(std::chrono::milliseconds timeout) { requestTimeout_ = timeout; }

    // Connections served at once; more wait until one ends.
    static constexpr size_t kMaxConnections = 512;

private:
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds requestTimeout_{10000};
};

} // namespace qdtool
