#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (plain or TLS) for the demo store and the network
// tests. It keeps every request as it arrived — header lines in their order, the body byte for
// byte — and can answer slowly, cut a connection in the middle of a body, and count the
// connections it accepted. Over TLS it can also offer HTTP/2 (see setHttp2).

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
    // In the order they arrived, names as sent. Over HTTP/2 the names are lower case, as the
    // protocol sends them, and the pseudo-headers other than :method and :path (":scheme",
    // ":authority") are kept here too: ":authority" is what HTTP/1.1 sends as Host.
    HeaderList headers;
    std::string body;
    std::string protocol; // "HTTP/1.1", "HTTP/1.0" or "HTTP/2"
    int connection = 0;   // which accepted connection it came on, counted from 1

    std::string path() const;  // target without its query
    std::string query() const; // after "?", empty when none
    // The first header of that name (any case); empty when none.
    std::string header(const std::string& name) const;
    // One query or form parameter, percent-decoded; empty when missing.
    static std::string parameter(const std::string& query, const std::string& name);
};

struct ServerResponse {
    int status = 200;
    std::string reason = "OK"; // HTTP/1.1 only: HTTP/2 has no reason phrase
    // Content-Length and Connection are added; over HTTP/2 the names go out in lower case and
    // the fields that belong to an HTTP/1.1 connection (Connection, Keep-Alive, ...) are left out.
    HeaderList headers;
    std::string body;
    int delayMs = 0;           // wait this long before answering
    bool resetMidBody = false; // send half the body, then reset the connection
    int dripMs = 0;            // send the body one byte at a time, this long apart
    // Reset the connection instead of answering at all. Over HTTP/2 both resets reset only the
    // request's stream (RST_STREAM), and the other streams of the connection go on.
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
    // Offers HTTP/2 ("h2" before "http/1.1") through ALPN on the TLS connections of the next
    // start. A client that does not ask for h2 gets HTTP/1.1 exactly as without it.
    void setHttp2(bool offered) { http2_ = offered; }

    int connectionCount() const { return connections_.load(); }
    int http2ConnectionCount() const { return http2Connections_.load(); }
    // The most requests that were being answered at one time: from the moment a request was
    // complete until its answer went out, the answer's delay included.
    int maxConcurrentAnswers() const { return maxAnswering_.load(); }
    std::vector<RecordedRequest> requests() const;
    void clearRequests();

private:
    struct Connection;
    void acceptLoop();
    void serve(int socket, int connection);
    void reapFinished();
    // Records the request, runs the handler and waits out the answer's delay; false when the
    // server stops or `cancelled` is set during the delay.
    bool answer(const RecordedRequest& request, ServerResponse& response,
                const std::atomic<bool>& cancelled);

    RequestHandler handler_;
    void* tlsContext_ = nullptr; // SSL_CTX
    int listenSocket_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    bool http2_ = false;
    std::atomic<int> http2Connections_{0};
    std::atomic<int> answering_{0};
    std::atomic<int> maxAnswering_{0};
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
