#include "tools/demo_store/loopback_server.h"

#include "support/core/utf8.h"
#include "tools/demo_store/http2_connection.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pricewren {

namespace {

constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;
// waitReadable gives up after this many milliseconds without input, that is 600 slices of
// kSliceMs; HTTP/2 connections get the same limit.
constexpr int kIdleLimitMs = 30000;
constexpr int kSliceMs = 50;

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Decodes a query component: '+' becomes a space and "%4A"-style escapes become one byte, while a
// '%' not followed by two hex digits is copied as it is.
std::string percentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
                   hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Sleeps in 10 ms steps so a stop ends the wait within about one step; the wait can overshoot ms
// by up to one step.
void sleepUnlessStopping(int ms, const std::atomic<bool>& stopping) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void sleepUnlessEither(int ms, const std::atomic<bool>& stopping,
                       const std::atomic<bool>& cancelled) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping.load() && !cancelled.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Counts one answer in progress and keeps the highest count seen.
class AnswerInProgress {
public:
    // Raises highest to the new count by compare-and-swap: a failed exchange reloads seen, and the
    // loop ends once the swap succeeds or another thread has stored a value at least as high.
    AnswerInProgress(std::atomic<int>& count, std::atomic<int>& highest) : count_(count) {
        const int now = count_.fetch_add(1) + 1;
        int seen = highest.load();
        while (now > seen && !highest.compare_exchange_weak(seen, now)) {
        }
    }
    // The count drops when the answer's scope ends, including when answer returns early.
    ~AnswerInProgress() { count_.fetch_sub(1); }
    AnswerInProgress(const AnswerInProgress&) = delete;
    AnswerInProgress& operator=(const AnswerInProgress&) = delete;

private:
    std::atomic<int>& count_;
};

} // namespace

// A target without '?' is returned whole, since substr with npos takes everything.
std::string RecordedRequest::path() const {
    return target.substr(0, target.find('?'));
}

std::string RecordedRequest::query() const {
    size_t mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

// Names compare case-insensitively and the first matching field wins; an absent field gives an
// empty string.
std::string RecordedRequest::header(const std::string& name) const {
    std::string wanted = lower(name);
    for (const auto& [key, value] : headers) {
        if (lower(key) == wanted) {
            return value;
        }
    }
    return {};
}

// Scans '&'-separated pairs and decodes each name before comparing it. Example: for the query
// "a=1&b=x%20y", name "b" gives "x y"; a pair without '=' whose name matches gives an empty value.
std::string RecordedRequest::parameter(const std::string& query, const std::string& name) {
    size_t pos = 0;
    while (pos <= query.size()) {
        size_t end = query.find('&', pos);
        std::string pair = query.substr(pos, end == std::string::npos ? end : end - pos);
        size_t equals = pair.find('=');
        if (percentDecode(pair.substr(0, equals)) == name) {
            return equals == std::string::npos ? std::string()
                                               : percentDecode(pair.substr(equals + 1));
        }
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    return {};
}

// One accepted socket, plain or TLS, read and written with the stop flag in view.
struct LoopbackServer::Connection {
    int socket = -1;
    SSL* ssl = nullptr;
    const std::atomic<bool>* stopping = nullptr;
    // Bytes read past the current request, such as the start of a pipelined next request, stay
    // here for the next loop turn.
    std::string buffer; // read but not yet used

    // Frees SSL before closing the socket; reset sets socket to -1, so it is not closed twice.
    ~Connection() {
        if (ssl != nullptr) {
            SSL_free(ssl);
        }
        if (socket >= 0) {
            ::close(socket);
        }
    }

    // Waits for input; false on stop or when idle past the limit.
    bool waitReadable() {
        // Decrypted bytes already inside SSL do not show on the socket, so poll would wait for
        // nothing.
        if (ssl != nullptr && SSL_pending(ssl) > 0) {
            return true;
        }
        for (int waited = 0; waited < kIdleLimitMs; waited += kSliceMs) {
            if (stopping->load()) {
                return false;
            }
            pollfd p{socket, POLLIN, 0};
            int ready = ::poll(&p, 1, kSliceMs);
            if (ready > 0) {
                return true;
            }
            if (ready < 0) {
                return false;
            }
        }
        return false;
    }

    // Appends what arrives next to the buffer; false at the end of the stream or on error.
    bool readMore() {
        if (!waitReadable()) {
            return false;
        }
        char chunk[16384];
        int got = 0;
        if (ssl != nullptr) {
            got = SSL_read(ssl, chunk, sizeof chunk);
        } else {
            got = static_cast<int>(::recv(socket, chunk, sizeof chunk, 0));
        }
        if (got <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(got));
        return true;
    }

    bool writeAll(std::string_view data) {
        while (!data.empty()) {
            int sent = 0;
            int piece = static_cast<int>(std::min<size_t>(data.size(), 1 << 20));
            if (ssl != nullptr) {
                sent = SSL_write(ssl, data.data(), piece);
            } else {
                // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE on plain sockets; TLS
                // writes rely on the process-wide ignore set in start.
                sent = static_cast<int>(::send(socket, data.data(), piece, MSG_NOSIGNAL));
            }
            if (sent <= 0) {
                return false;
            }
            data.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // Ends the connection with a TCP reset instead of an orderly close.
    void reset() {
        // Linger on with a zero timeout makes close discard unsent data and send a TCP reset,
        // which clients see as a connection reset, not an end of stream.
        linger hard{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(socket);
        socket = -1;
    }
};

LoopbackServer::LoopbackServer(RequestHandler handler) : handler_(std::move(handler)) {}

// stop joins every connection thread before the context they create SSL objects from is freed.
LoopbackServer::~LoopbackServer() {
    stop();
    if (tlsContext_ != nullptr) {
        SSL_CTX_free(static_cast<SSL_CTX*>(tlsContext_));
    }
}

// Returns false when already listening. A null identity gives plain HTTP; port 0 lets the kernel
// choose, and port_ then holds the port actually bound.
bool LoopbackServer::start(const TlsIdentity* identity, int port) {
    if (listenSocket_ >= 0) {
        return false;
    }
    // A client that hangs up mid-answer (a body past its cap, say) must cost the server a failed
    // write, not the whole process: TLS writes go through write(), which raises SIGPIPE.
    static const bool pipeIgnored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)pipeIgnored;
    if (identity != nullptr) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (context == nullptr) {
            return false;
        }
        BIO* certBio =
            BIO_new_mem_buf(identity->certPem.data(), static_cast<int>(identity->certPem.size()));
        BIO* keyBio =
            BIO_new_mem_buf(identity->keyPem.data(), static_cast<int>(identity->keyPem.size()));
        X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        bool ok = cert != nullptr && key != nullptr &&
                  SSL_CTX_use_certificate(context, cert) == 1 &&
                  SSL_CTX_use_PrivateKey(context, key) == 1;
        // The context keeps its own references to the certificate and key, so the parsed copies
        // are freed either way.
        X509_free(cert);
        EVP_PKEY_free(key);
        BIO_free(certBio);
        BIO_free(keyBio);
        if (!ok) {
            SSL_CTX_free(context);
            ERR_clear_error();
            return false;
        }
        // http2_ must be set before start, because ALPN is installed only on a newly made context.
        if (http2_) {
            offerHttp2(context);
        }
        tlsContext_ = context;
    }

    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        return false;
    }
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0) {
        ::close(listener);
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Reads back the bound port, which differs from the argument when port was 0.
    port_ = ntohs(address.sin_port);
    listenSocket_ = listener;
    // Cleared so a server can start again after stop.
    stopping_.store(false);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

// The accept thread is joined first so no new worker can be added after workers_ is swapped out;
// each connection thread sees stopping_ within a poll slice and ends.
void LoopbackServer::stop() {
    if (listenSocket_ < 0) {
        return;
    }
    stopping_.store(true);
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    ::close(listenSocket_);
    listenSocket_ = -1;
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (Worker& worker : workers) {
        worker.thread.join();
    }
}

// Returns a copy taken under the lock, so callers never see the list change under them.
std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// Joins only threads that have set their done flag, outside the lock so answer and acceptLoop are
// not held up while joining.
void LoopbackServer::reapFinished() {
    std::vector<Worker> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->done->load()) {
                finished.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Worker& worker : finished) {
        worker.thread.join();
    }
}

void LoopbackServer::acceptLoop() {
    while (!stopping_.load()) {
        pollfd p{listenSocket_, POLLIN, 0};
        // Finished threads are joined whenever no connection is waiting, so idle time also frees
        // them.
        if (::poll(&p, 1, kSliceMs) <= 0) {
            reapFinished();
            continue;
        }
        int socket = ::accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            continue;
        }
        int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Connection numbers start at 1 and increase per accepted socket.
        const int connection = connections_.fetch_add(1) + 1;
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([this, socket, connection, done] {
            serve(socket, connection);
            done->store(true);
        });
        std::lock_guard lock(mutex_);
        workers_.push_back(Worker{std::move(thread), done});
    }
}

// The request is recorded before the handler runs, so an answer later cut short by stop or
// cancellation still appears in requests(). Returns false then, and the caller sends nothing.
bool LoopbackServer::answer(const RecordedRequest& request, ServerResponse& response,
                            const std::atomic<bool>& cancelled) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    AnswerInProgress inProgress(answering_, maxAnswering_);
    response = handler_(request);
    if (response.delayMs > 0) {
        sleepUnlessEither(response.delayMs, stopping_, cancelled);
        if (stopping_.load() || cancelled.load()) {
            return false;
        }
    }
    return true;
}

void LoopbackServer::serve(int socket, int connectionNumber) {
    Connection connection;
    connection.socket = socket;
    connection.stopping = &stopping_;
    bool tlsConnection = tlsContext_ != nullptr;
    if (tlsConnection) {
        connection.ssl = SSL_new(static_cast<SSL_CTX*>(tlsContext_));
        if (connection.ssl == nullptr) {
            return;
        }
        SSL_set_fd(connection.ssl, socket);
        // A failed handshake ends the thread; the Connection destructor frees SSL and closes the
        // socket.
        if (SSL_accept(connection.ssl) != 1) {
            ERR_clear_error();
            return;
        }
        if (choseHttp2(connection.ssl)) {
            http2Connections_.fetch_add(1);
            Http2Peer peer;
            peer.socket = socket;
            peer.ssl = connection.ssl;
            peer.connection = connectionNumber;
            peer.stopping = &stopping_;
            peer.idleLimitMs = kIdleLimitMs;
            peer.answer = [this](const RecordedRequest& request, ServerResponse& response,
                                 const std::atomic<bool>& cancelled) {
                return answer(request, response, cancelled);
            };
            // The Connection still owns ssl and the socket and frees them when serve returns.
            serveHttp2(peer);
            return;
        }
    }
    // HTTP/1.1 answers are never cancelled, only cut short by a server stop.
    const std::atomic<bool> neverCancelled{false};

    while (!stopping_.load()) {
        // The request head.
        size_t headEnd;
        while ((headEnd = connection.buffer.find("\r\n\r\n")) == std::string::npos) {
            // A head over 64 KiB without its blank line, a close or an idle timeout ends the
            // connection without an answer.
            if (connection.buffer.size() > kMaxHeadBytes || !connection.readMore()) {
                return;
            }
        }
        std::string head = connection.buffer.substr(0, headEnd);
        connection.buffer.erase(0, headEnd + 4);

        RecordedRequest request;
        request.tls = tlsConnection;
        request.connection = connectionNumber;
        size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        size_t firstSpace = requestLine.find(' ');
        // Splitting at the first and last space keeps a target containing spaces whole; a line
        // with one space gives secondSpace == firstSpace and is rejected.
        size_t secondSpace = requestLine.rfind(' ');
        if (firstSpace == std::string::npos || secondSpace <= firstSpace) {
            return;
        }
        request.method = requestLine.substr(0, firstSpace);
        request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        std::string version = requestLine.substr(secondSpace + 1);
        request.protocol = version;
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t end = head.find("\r\n", pos);
            std::string line = head.substr(pos, end == std::string::npos ? end : end - pos);
            size_t colon = line.find(':');
            // Lines without a colon are skipped; leading spaces and tabs of a value are removed,
            // trailing ones kept.
            if (colon != std::string::npos) {
                // Only the space after the colon goes: a value is kept as it was sent.
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(" \t") == std::string::npos
                                   ? value.size()
                                   : value.find_first_not_of(" \t"));
                request.headers.emplace_back(line.substr(0, colon), value);
            }
            if (end == std::string::npos) {
                break;
            }
            pos = end + 2;
        }

        // The body: only Content-Length bodies are taken.
        if (!request.header("Transfer-Encoding").empty()) {
            connection.writeAll("HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\n"
                                "Connection: close\r\n\r\n");
            return;
        }
        size_t length = 0;
        std::string lengthText = request.header("Content-Length");
        if (!lengthText.empty()) {
            // A value that is not a number reads as 0, so the request is taken without a body.
            length = std::strtoull(lengthText.c_str(), nullptr, 10);
            if (length > kMaxBodyBytes) {
                connection.writeAll("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n"
                                    "Connection: close\r\n\r\n");
                return;
            }
        }
        while (connection.buffer.size() < length) {
            if (!connection.readMore()) {
                return;
            }
        }
        request.body = connection.buffer.substr(0, length);
        connection.buffer.erase(0, length);

        ServerResponse response;
        if (!answer(request, response, neverCancelled)) {
            return;
        }
        // HTTP/1.0 and "Connection: close" end the connection after this answer; anything else
        // keeps it for the next request.
        bool close = lower(request.header("Connection")) == "close" || version == "HTTP/1.0";
        if (response.resetWithoutAnswer) {
            // The reset comes before any byte of an answer is written.
            connection.reset();
            return;
        }
        std::string out =
            "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        for (const auto& [name, value] : response.headers) {
            out += name + ": " + value + "\r\n";
        }
        bool noBody = request.method == "HEAD" || response.status == 204 ||
                      response.status == 304 || response.status / 100 == 1;
        // Content-Length always states the full body size, also for HEAD, 204, 304 and 1xx, whose
        // bodies are not sent.
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        // The head still announces the whole body: a 1000-byte body sends 500 bytes, then the
        // reset, so the client sees a short body.
        if (response.resetMidBody) {
            out += std::string_view(response.body).substr(0, response.body.size() / 2);
            connection.writeAll(out);
            connection.reset();
            return;
        }
        if (!noBody && response.dripMs > 0) {
            // A server that trickles its answer: each byte a while after the last.
            if (!connection.writeAll(out)) {
                return;
            }
            // Each byte waits dripMs before it is written, so an n-byte body takes about n times
            // dripMs.
            for (char byte : response.body) {
                sleepUnlessStopping(response.dripMs, stopping_);
                if (stopping_.load() || !connection.writeAll(std::string(1, byte))) {
                    return;
                }
            }
            out.clear();
        } else if (!noBody) {
            out += response.body;
        }
        // out is empty after a drip, so this only reports close; close_notify is sent before a TLS
        // connection ends.
        if (!connection.writeAll(out) || close) {
            if (connection.ssl != nullptr) {
                SSL_shutdown(connection.ssl);
            }
            return;
        }
    }
}

// Asks the kernel for a free loopback port by binding port 0, then closes the probe; returns 0
// when the socket cannot be made or bound.
int unusedLoopbackPort() {
    int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        socklen_t length = sizeof address;
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ::close(probe);
    return port;
}

} // namespace pricewren
