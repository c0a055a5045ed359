#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (plain or TLS) for the demo store and the network
// tests. It keeps every request as it arrived — header lines in their order, the body byte for
// byte — and can answer slowly, cut a connection in the middle of a body, and count the
// connections it accepted.

#include "tools/demo_store/test_ca.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pricewren {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    bool tls = false;
    std::string method;
    std::string target; // path and query as sent
    HeaderList headers; // in the order they arrived, names as sent
    std::string body;

    std::string path() const;  // target without its query
    std::string query() const; // after "?", empty when none
    // The first header of that name (any case); empty when none.
    std::string header(const std::string& name) const;
    // One query or form parameter, percent-decoded; empty when missing.
    static std::string parameter(const std::string& query, const std::string& name);
};

struct ServerResponse {
    int status = 200;
    std::string reason = "OK";
    HeaderList headers; // Content-Length and Connection are added
    std::string body;
    int delayMs = 0;           // wait this long before answering
    bool resetMidBody = false; // send half the body, then reset the connection
    int dripMs = 0;            // send the body one byte at a time, this long apart
    // Reset the connection instead of answering at all.
    bool resetWithoutAnswer = false;
};

using RequestHandler = std::function<ServerResponse(const RecordedRequest&)>;

class LoopbackServer {
public:
    explicit LoopbackServer(RequestHandler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Listens on 127.0.0.1 at `port` (0: a free one); TLS with the identity when it is given.
    bool start(const TlsIdentity* identity = nullptr, int port = 0);
    void stop();
    int port() const { return port_; }
    bool tls() const { return tlsContext_ != nullptr; }

    int connectionCount() const { return connections_.load(); }
    std::vector<RecordedRequest> requests() const;
    void clearRequests();

private:
    struct Connection;
    void acceptLoop();
    void serve(int socket);
    void reapFinished();

    RequestHandler handler_;
    void* tlsContext_ = nullptr; // SSL_CTX
    int listenSocket_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
};

// A port on 127.0.0.1 on which nothing listens (it was free a moment ago).
int unusedLoopbackPort();

} // namespace pricewren
