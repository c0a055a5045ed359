#pragma once
// HTTP/2 for the loopback server: the ALPN choice on its TLS context, and the serving of one
// connection whose handshake chose "h2". Every stream's request is answered on a thread of its
// own, so one slow answer never holds up the others; the answers are put into the session by
// the connection's own loop, the only thread that touches it.

#include "tools/demo_store/loopback_server.h"

#include <atomic>
#include <functional>

struct ssl_st;
struct ssl_ctx_st;

namespace pricewren {

// What the server lends to one HTTP/2 connection.
struct Http2Peer {
    int socket = -1;
    ssl_st* ssl = nullptr; // handshake done; the connection owns it and frees it afterwards
    int connection = 0;    // the server's number for this connection
    const std::atomic<bool>* stopping = nullptr;
    int idleLimitMs = 30000; // a connection with nothing to do this long is closed
    // Records the request, runs the handler and waits out the answer's delay; called on the
    // stream's own thread. False when the answer is not to be sent (stop, or the connection is
    // going away: `cancelled`).
    std::function<bool(const RecordedRequest&, ServerResponse&, const std::atomic<bool>& cancelled)>
        answer;
};

// Makes the context's handshakes choose "h2" when the client offers it, else "http/1.1".
void offerHttp2(ssl_ctx_st* context);

// Whether the finished handshake chose "h2".
bool choseHttp2(ssl_st* ssl);

// Serves the connection until the client closes it, it fails, it stays idle past the limit or
// the server stops. Returns once every stream's thread has ended.
void serveHttp2(const Http2Peer& peer);

} // namespace pricewren
