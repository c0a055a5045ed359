/*
 * Serves one TLS connection whose handshake chose "h2" by driving nghttp2 in memory mode: bytes
 * from SSL_read are fed to nghttp2_session_mem_recv, and the frames the library makes are gathered
 * in output_ and written with SSL_write. The receive callbacks build a Stream per request from its
 * HEADERS and DATA frames, and the frame that ends the request starts a worker thread that calls
 * peer.answer. Each worker leaves its Finished result under mutex_ and writes a byte to a pipe to
 * wake the poll loop, which alone touches the nghttp2 session and submits the answer. Bodies are
 * served by a data provider that can stop halfway and reset, or send one byte at a time using
 * deferral and resumption.
 */
#include "tools/demo_store/http2_connection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <nghttp2/nghttp2.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pricewren {

namespace {

using Clock = std::chrono::steady_clock;

// Cap on one stream's request body; a stream that exceeds it is reset with ENHANCE_YOUR_CALM and
// is never answered.
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;
// flush stops asking nghttp2 for frames once this much is buffered but unwritten, so a client that
// reads slowly bounds the memory here; the remaining frames wait inside the library.
constexpr size_t kOutputHighWater = 256 * 1024;
// Longest poll wait, so the stop flag and the idle limit are checked at least this often even when
// nothing arrives.
constexpr int kSliceMs = 50;
// Sent to the client in the first SETTINGS frame; each open stream can hold a worker thread, so
// this bounds how many a client that honours it can start.
constexpr uint32_t kMaxConcurrentStreams = 100;

// ALPN wire format: each name after its length. h2 first, so a client offering both gets it.
constexpr unsigned char kOffered[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

// SSL_select_next_proto walks kOffered in order and takes the first name the client also offered,
// so a client offering "http/1.1" and "h2" gets "h2". The chosen pointer points into kOffered,
// which is static, so it stays valid after this returns.
int selectProtocol(SSL*, const unsigned char** out, unsigned char* outLength,
                   const unsigned char* in, unsigned int inLength, void*) {
    unsigned char* chosen = nullptr;
    unsigned char chosenLength = 0;
    if (SSL_select_next_proto(&chosen, &chosenLength, kOffered, sizeof kOffered, in, inLength) !=
        OPENSSL_NPN_NEGOTIATED) {
        return SSL_TLSEXT_ERR_NOACK; // nothing in common: plain HTTP/1.1 without ALPN
    }
    *out = chosen;
    *outLength = chosenLength;
    return SSL_TLSEXT_ERR_OK;
}

// ASCII-only lowering; bytes outside 'A'..'Z', including non-ASCII ones, are kept unchanged.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Fields that belong to an HTTP/1.1 connection and are forbidden in HTTP/2.
bool connectionSpecific(const std::string& lowerName) {
    // content-length is in this list so a length set by the handler is dropped; submit then adds
    // its own, taken from the body it actually holds.
    return lowerName == "connection" || lowerName == "keep-alive" ||
           lowerName == "proxy-connection" || lowerName == "transfer-encoding" ||
           lowerName == "upgrade" || lowerName == "content-length";
}

nghttp2_nv field(const std::string& name, const std::string& value) {
    // nghttp2_nv keeps raw pointers into both strings, so they must outlive the submit call; with
    // NGHTTP2_NV_FLAG_NONE the library copies them during that call.
    return nghttp2_nv{reinterpret_cast<uint8_t*>(const_cast<char*>(name.data())),
                      reinterpret_cast<uint8_t*>(const_cast<char*>(value.data())), name.size(),
                      value.size(), NGHTTP2_NV_FLAG_NONE};
}

// State of one HTTP/2 connection. streams_, workers_, output_ and the nghttp2 session are touched
// only on the thread in run; worker threads touch only finished_ (under mutex_), the write end of
// the wake pipe and closing_.
class Session {
public:
    explicit Session(const Http2Peer& peer) : peer_(peer) {}
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run();

private:
    // One request stream, owned by streams_ and keyed by its id; its address is the data source
    // readBody gets, so it must stay in place until onStreamClosed erases it.
    struct Stream {
        int32_t id = 0;
        RecordedRequest request;
        // Set once a worker has taken a copy of the request; header fields arriving later are no
        // longer added.
        bool dispatched = false;
        bool refused = false; // its body grew past the limit
        // The answer, once submitted.
        std::string body;
        // Body bytes already handed to nghttp2; readBody stops when this reaches limit.
        size_t sent = 0;
        size_t limit = 0;          // how much of the body goes out
        bool resetAtLimit = false; // then the stream is reset instead of ended
        int dripMs = 0;
        Clock::time_point nextByte;
        // readBody returned NGHTTP2_ERR_DEFERRED because the next dripped byte is not due;
        // resumeDueStreams clears it and resumes the stream.
        bool deferred = false;
    };
    // A worker's result for one stream id; send false means the answer was cancelled or cut short
    // and nothing is submitted.
    struct Finished {
        int32_t id = 0;
        bool send = false;
        ServerResponse response;
    };

    bool setUp();
    bool readAvailable();
    bool flush();
    void dispatch(Stream& stream);
    void takeFinished();
    void submit(Stream& stream, ServerResponse& response);
    void resumeDueStreams();
    int pollTimeoutMs() const;
    void endWorkers();
    Stream* find(int32_t id);

    static int onBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* self);
    static int onHeader(nghttp2_session*, const nghttp2_frame* frame, const uint8_t* name,
                        size_t nameLength, const uint8_t* value, size_t valueLength, uint8_t,
                        void* self);
    static int onDataChunk(nghttp2_session*, uint8_t, int32_t id, const uint8_t* data,
                           size_t length, void* self);
    static int onFrameReceived(nghttp2_session*, const nghttp2_frame* frame, void* self);
    static int onStreamClosed(nghttp2_session*, int32_t id, uint32_t, void* self);
    static ssize_t readBody(nghttp2_session*, int32_t, uint8_t* buffer, size_t length,
                            uint32_t* flags, nghttp2_data_source* source, void*);

    // Borrowed from serveHttp2's caller, which keeps it alive for the whole Session.
    const Http2Peer& peer_;
    nghttp2_session* session_ = nullptr;
    std::map<int32_t, std::unique_ptr<Stream>> streams_;
    std::string output_; // frames made but not yet written
    // Self-pipe: read end polled by run, write end written by workers so a finished answer ends
    // the poll wait at once.
    int wake_[2] = {-1, -1};
    Clock::time_point lastActivity_ = Clock::now();

    // Passed to peer.answer as the cancel flag, so an answer waiting out its delay returns early
    // when the connection ends.
    std::atomic<bool> closing_{false};
    std::mutex mutex_; // guards finished_
    std::vector<Finished> finished_;
    // Worker threads by stream id; each is joined in takeFinished once its result is taken, or in
    // endWorkers.
    std::map<int32_t, std::thread> workers_;
};

// Workers are joined first because they still write to wake_[1]; closing the pipe before that
// would leave them a closed descriptor.
Session::~Session() {
    endWorkers();
    if (session_ != nullptr) {
        nghttp2_session_del(session_);
    }
    for (int fd : wake_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Setting closing_ before joining makes delays in answer end within a few milliseconds; a handler
// that is still running is waited for in full.
void Session::endWorkers() {
    closing_.store(true);
    for (auto& [id, worker] : workers_) {
        worker.join();
    }
    workers_.clear();
}

Session::Stream* Session::find(int32_t id) {
    auto it = streams_.find(id);
    return it == streams_.end() ? nullptr : it->second.get();
}

// The socket is made non-blocking so SSL_read and SSL_write report WANT_READ or WANT_WRITE instead
// of stalling the loop; the pipe is non-blocking so draining it ends and a worker's wake byte
// never blocks.
bool Session::setUp() {
    const int flags = ::fcntl(peer_.socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(peer_.socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        return false;
    }
    // Non-blocking writes may take a part of the buffer, and the buffer may move between tries.
    SSL_set_mode(peer_.ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
        return false;
    }

    nghttp2_session_callbacks* callbacks = nullptr;
    if (nghttp2_session_callbacks_new(&callbacks) != 0) {
        return false;
    }
    nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, &Session::onBeginHeaders);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, &Session::onHeader);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &Session::onDataChunk);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &Session::onFrameReceived);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &Session::onStreamClosed);
    // this becomes nghttp2's user data, which is how the static callbacks below reach the Session.
    const int made = nghttp2_session_server_new(&session_, callbacks, this);
    nghttp2_session_callbacks_del(callbacks);
    if (made != 0) {
        session_ = nullptr;
        return false;
    }
    // The SETTINGS frame is only queued here; the first flush in run sends it together with the
    // server preface.
    const nghttp2_settings_entry settings[] = {
        {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxConcurrentStreams}};
    return nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings,
                                   sizeof settings / sizeof settings[0]) == 0;
}

// Each turn submits finished answers, resumes drips that are due and writes what can be written
// before it checks the exit conditions, so answers that are ready go out before the connection
// closes.
void Session::run() {
    if (!setUp()) {
        return;
    }
    while (!peer_.stopping->load()) {
        takeFinished();
        resumeDueStreams();
        if (!flush()) {
            break;
        }
        // Neither side wants anything after a GOAWAY exchange; the loop waits for output_ to drain
        // first.
        if (nghttp2_session_want_read(session_) == 0 && nghttp2_session_want_write(session_) == 0 &&
            output_.empty()) {
            break; // both sides are done (GOAWAY)
        }
        // Idle close needs no open stream, no running worker and nothing left to write, so a slow
        // answer never counts as idleness.
        if (streams_.empty() && workers_.empty() && output_.empty() &&
            Clock::now() - lastActivity_ > std::chrono::milliseconds(peer_.idleLimitMs)) {
            break;
        }
        pollfd fds[2] = {
            {peer_.socket, static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT)), 0},
            {wake_[0], POLLIN, 0}};
        // Bytes SSL has already decrypted do not show up on the socket, so poll must not wait when
        // some are buffered.
        const bool buffered = SSL_pending(peer_.ssl) > 0;
        const int ready = ::poll(fds, 2, buffered ? 0 : pollTimeoutMs());
        if (ready < 0) {
            break;
        }
        // The bytes in the pipe carry no data; draining them leaves it empty so the next poll
        // waits again.
        if ((fds[1].revents & POLLIN) != 0) {
            char drain[64];
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        // POLLHUP and POLLERR also lead to a read, so SSL_read can report the close or error and
        // end the loop.
        if (buffered || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (!readAvailable()) {
                break;
            }
        }
    }
    endWorkers();
    // close_notify is sent only when the connection ends on its own; on server stop the socket is
    // simply closed by its owner.
    if (!peer_.stopping->load()) {
        SSL_shutdown(peer_.ssl);
    }
    ERR_clear_error();
}

// Reads until SSL has nothing more. The nghttp2 callbacks run inside mem_recv on this thread.
// Returns true when SSL only wants more input or output; a clean close from the client or any
// other error gives false.
bool Session::readAvailable() {
    unsigned char chunk[16384];
    while (true) {
        ERR_clear_error();
        const int got = SSL_read(peer_.ssl, chunk, sizeof chunk);
        if (got > 0) {
            lastActivity_ = Clock::now();
            if (nghttp2_session_mem_recv(session_, chunk, static_cast<size_t>(got)) < 0) {
                flush(); // the GOAWAY that the library queued for a protocol error
                return false;
            }
            continue;
        }
        const int error = SSL_get_error(peer_.ssl, got);
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
    }
}

// Alternates between filling output_ from nghttp2 up to the high-water mark and writing it.
// Returns true when everything is written or the socket would block, false on a library error or a
// failed write.
bool Session::flush() {
    while (true) {
        while (output_.size() < kOutputHighWater) {
            const uint8_t* data = nullptr;
            const ssize_t made = nghttp2_session_mem_send(session_, &data);
            if (made < 0) {
                return false;
            }
            if (made == 0) {
                break;
            }
            output_.append(reinterpret_cast<const char*>(data), static_cast<size_t>(made));
        }
        if (output_.empty()) {
            return true;
        }
        ERR_clear_error();
        // At most 1 MiB per SSL_write; with partial writes on, sent may be smaller than piece, and
        // the rest is kept for the next pass.
        const int piece = static_cast<int>(std::min<size_t>(output_.size(), 1 << 20));
        const int sent = SSL_write(peer_.ssl, output_.data(), piece);
        if (sent > 0) {
            output_.erase(0, static_cast<size_t>(sent));
            lastActivity_ = Clock::now();
            continue;
        }
        const int error = SSL_get_error(peer_.ssl, sent);
        return error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ;
    }
}

void Session::dispatch(Stream& stream) {
    stream.dispatched = true;
    const int32_t id = stream.id;
    // The lambda takes its own copy of the request because the Stream may be erased by
    // onStreamClosed while the worker still runs.
    workers_[id] = std::thread([this, id, request = stream.request] {
        Finished done;
        done.id = id;
        done.send = peer_.answer(request, done.response, closing_);
        {
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(done));
        }
        const char wake = 1;
        // The result is ignored: if the pipe is full, a wake-up is already pending.
        [[maybe_unused]] const ssize_t written = ::write(wake_[1], &wake, 1);
    });
}

// Swapping under the lock keeps mutex_ held only briefly, so workers pushing results are not
// blocked while answers are submitted.
void Session::takeFinished() {
    std::vector<Finished> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(finished_);
    }
    for (Finished& done : finished) {
        auto worker = workers_.find(done.id);
        if (worker != workers_.end()) {
            worker->second.join(); // it has nothing left to do but end
            workers_.erase(worker);
        }
        Stream* stream = find(done.id);
        // A stream reset or closed by the client meanwhile is no longer in streams_, so its answer
        // is dropped.
        if (done.send && stream != nullptr) {
            submit(*stream, done.response);
        }
    }
}

// Turns a handler's answer into nghttp2 submissions on the loop thread. A reset-without-answer
// response becomes RST_STREAM with INTERNAL_ERROR and no HEADERS at all.
void Session::submit(Stream& stream, ServerResponse& response) {
    lastActivity_ = Clock::now();
    if (response.resetWithoutAnswer) {
        nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, stream.id, NGHTTP2_INTERNAL_ERROR);
        return;
    }
    const bool informational = response.status / 100 == 1;
    const bool noBody = stream.request.method == "HEAD" || response.status == 204 ||
                        response.status == 304 || informational;

    // The names and values live here until nghttp2 has copied them in the submit call.
    std::vector<std::pair<std::string, std::string>> fields;
    fields.emplace_back(":status", std::to_string(response.status));
    for (const auto& [name, value] : response.headers) {
        std::string name2 = lower(name);
        if (!connectionSpecific(name2)) {
            fields.emplace_back(std::move(name2), value);
        }
    }
    // content-length still gives the full body size for HEAD and 304; for example a HEAD whose
    // handler body is 1200 bytes announces 1200 and sends no DATA.
    if (response.status != 204 && !informational) {
        fields.emplace_back("content-length", std::to_string(response.body.size()));
    }
    std::vector<nghttp2_nv> list;
    list.reserve(fields.size());
    for (const auto& [name, value] : fields) {
        list.push_back(field(name, value));
    }

    stream.body = noBody ? std::string() : std::move(response.body);
    stream.sent = 0;
    stream.resetAtLimit = response.resetMidBody;
    // For a reset mid-body, only half goes out: a 1001-byte body gives limit 500, after which
    // readBody makes the library reset the stream.
    stream.limit = stream.resetAtLimit ? stream.body.size() / 2 : stream.body.size();
    stream.dripMs = std::max(0, response.dripMs);
    // nextByte starts one drip interval ahead, so even the first body byte waits dripMs.
    stream.nextByte = Clock::now() + std::chrono::milliseconds(stream.dripMs);
    // With nothing to send and no reset, HEADERS alone end the stream. An empty body with
    // resetAtLimit still takes the provider path, so the stream is reset right after its HEADERS.
    if (stream.limit == 0 && !stream.resetAtLimit) {
        nghttp2_submit_response(session_, stream.id, list.data(), list.size(), nullptr);
        return;
    }
    nghttp2_data_provider provider{};
    provider.source.ptr = &stream;
    provider.read_callback = &Session::readBody;
    nghttp2_submit_response(session_, stream.id, list.data(), list.size(), &provider);
}

// Streams that drip their body wait between bytes; this wakes those whose time has come.
void Session::resumeDueStreams() {
    const auto now = Clock::now();
    for (auto& [id, stream] : streams_) {
        if (stream->deferred && now >= stream->nextByte) {
            stream->deferred = false;
            nghttp2_session_resume_data(session_, id);
        }
    }
}

// Shortest wait until a deferred stream's next byte, plus 1 ms because duration_cast rounds down:
// a byte due in 12.7 ms gives 12 + 1 = 13. Overdue streams give 0; the wait never exceeds
// kSliceMs.
int Session::pollTimeoutMs() const {
    auto wait = std::chrono::milliseconds(kSliceMs);
    const auto now = Clock::now();
    for (const auto& [id, stream] : streams_) {
        if (stream->deferred) {
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      stream->nextByte - now) +
                                      std::chrono::milliseconds(1));
        }
    }
    return static_cast<int>(std::max<long long>(0, wait.count()));
}

int Session::onBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* self) {
    auto* session = static_cast<Session*>(self);
    // Only a request's opening HEADERS make a Stream; trailer HEADERS fall under another category
    // and only add fields.
    if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) {
        return 0;
    }
    auto stream = std::make_unique<Stream>();
    stream->id = frame->hd.stream_id;
    stream->request.tls = true;
    stream->request.protocol = "HTTP/2";
    stream->request.connection = session->peer_.connection;
    session->streams_[stream->id] = std::move(stream);
    return 0;
}

int Session::onHeader(nghttp2_session*, const nghttp2_frame* frame, const uint8_t* name,
                      size_t nameLength, const uint8_t* value, size_t valueLength, uint8_t,
                      void* self) {
    Stream* stream = static_cast<Session*>(self)->find(frame->hd.stream_id);
    if (stream == nullptr || stream->dispatched) {
        return 0;
    }
    std::string key(reinterpret_cast<const char*>(name), nameLength);
    std::string text(reinterpret_cast<const char*>(value), valueLength);
    // The pseudo-headers :method and :path fill the request line fields; :scheme, :authority and
    // the rest go into headers as received.
    if (key == ":method") {
        stream->request.method = std::move(text);
    } else if (key == ":path") {
        stream->request.target = std::move(text);
    } else {
        stream->request.headers.emplace_back(std::move(key), std::move(text));
    }
    return 0;
}

// Appends DATA payload to the request body. Example: 64 MiB already held plus one more byte
// exceeds the cap, so the body is discarded, the stream reset and marked refused; later chunks for
// it are ignored.
int Session::onDataChunk(nghttp2_session* session, uint8_t, int32_t id, const uint8_t* data,
                         size_t length, void* self) {
    Stream* stream = static_cast<Session*>(self)->find(id);
    if (stream == nullptr || stream->refused) {
        return 0;
    }
    if (stream->request.body.size() + length > kMaxBodyBytes) {
        stream->refused = true;
        stream->request.body.clear();
        nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, id, NGHTTP2_ENHANCE_YOUR_CALM);
        return 0;
    }
    stream->request.body.append(reinterpret_cast<const char*>(data), length);
    return 0;
}

// END_STREAM on a HEADERS frame (a request without body) or on the last DATA frame completes the
// request; dispatched makes sure a worker is started only once.
int Session::onFrameReceived(nghttp2_session*, const nghttp2_frame* frame, void* self) {
    auto* session = static_cast<Session*>(self);
    const bool requestEnds =
        (frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) &&
        (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
    if (!requestEnds) {
        return 0;
    }
    Stream* stream = session->find(frame->hd.stream_id);
    if (stream != nullptr && !stream->dispatched && !stream->refused) {
        session->dispatch(*stream);
    }
    return 0;
}

int Session::onStreamClosed(nghttp2_session*, int32_t id, uint32_t, void* self) {
    // A thread may still be answering it; its answer then finds no stream and is dropped.
    static_cast<Session*>(self)->streams_.erase(id);
    return 0;
}

// Gives nghttp2 the next part of a stream's body. Example: a 10-byte body with resetAtLimit has
// limit 5; the first call returns 5 bytes without EOF and the next returns the failure code. EOF
// is set together with the last byte, so no empty DATA frame is needed.
ssize_t Session::readBody(nghttp2_session*, int32_t, uint8_t* buffer, size_t length,
                          uint32_t* flags, nghttp2_data_source* source, void*) {
    auto* stream = static_cast<Stream*>(source->ptr);
    if (stream->sent >= stream->limit) {
        if (stream->resetAtLimit) {
            return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE; // the library resets the stream
        }
        *flags |= NGHTTP2_DATA_FLAG_EOF;
        return 0;
    }
    // Without drip, as much as nghttp2 can take per call, up to the limit.
    size_t piece = std::min(length, stream->limit - stream->sent);
    if (stream->dripMs > 0) {
        // One byte at a time, each a while after the last.
        const auto now = Clock::now();
        if (now < stream->nextByte) {
            stream->deferred = true;
            return NGHTTP2_ERR_DEFERRED;
        }
        piece = 1;
        stream->nextByte = now + std::chrono::milliseconds(stream->dripMs);
    }
    std::memcpy(buffer, stream->body.data() + stream->sent, piece);
    stream->sent += piece;
    if (stream->sent >= stream->limit && !stream->resetAtLimit) {
        *flags |= NGHTTP2_DATA_FLAG_EOF;
    }
    return static_cast<ssize_t>(piece);
}

} // namespace

// Installs selectProtocol on every handshake of this context; it needs no user data.
void offerHttp2(ssl_ctx_st* context) {
    SSL_CTX_set_alpn_select_cb(context, &selectProtocol, nullptr);
}

// A handshake without ALPN leaves length 0, which reads as HTTP/1.1.
bool choseHttp2(ssl_st* ssl) {
    const unsigned char* protocol = nullptr;
    unsigned int length = 0;
    SSL_get0_alpn_selected(ssl, &protocol, &length);
    return length == 2 && std::memcmp(protocol, "h2", 2) == 0;
}

// The Session lives only for this call; it frees the nghttp2 session and the pipe, while the
// socket and SSL stay with the caller.
void serveHttp2(const Http2Peer& peer) {
    Session session(peer);
    session.run();
}

} // namespace pricewren
