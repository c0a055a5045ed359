/*
 * Runs HttpRequest on one libcurl easy handle kept in a private Transfer, which holds both the
 * request being prepared and the answer of the last send. open() clears the old answer and headers
 * and records the method, escaped URL and host; headers are then collected in order, and every
 * send variant goes through perform(). perform() resets the handle, sets every option from the
 * Transfer and runs the exchange synchronously, while onHeader, onBody and onProgress fill in the
 * answer as it arrives. The body limit, the deadlines and the cookie jar are process-wide atomics
 * that all requests read at send time. A failed transfer clears the answer, so status() reads 0
 * and lastError() holds libcurl's code.
 */
#include "support/http/http_request.h"

#include "support/http/charset.h"
#include "support/http/cookie_headers.h"
#include "support/http/endpoints.h"
#include "support/http/trust_store.h"
#include "support/http/wire_text.h"
#include "support/ini/ini_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <curl/curl.h>
#include <mutex>

namespace pricewren {

namespace {

// An answer larger than this is refused rather than held in memory whole.
std::atomic<size_t> bodyLimit{kDefaultMaxBodyBytes};

// Not owned here; applyCookies and storeCookies load it on each call, and while it is null cookie
// mode does nothing.
std::atomic<IniText*> cookieJar{nullptr};
std::atomic<int> catalogDeadlineMs{RequestDeadlines{}.catalogMs};
std::atomic<int> otherDeadlineMs{RequestDeadlines{}.otherMs};

} // namespace

size_t maxBodyBytes() {
    return bodyLimit.load();
}

void setMaxBodyBytes(size_t bytes) {
    bodyLimit.store(bytes);
}

RequestDeadlines requestDeadlines() {
    return RequestDeadlines{catalogDeadlineMs.load(), otherDeadlineMs.load()};
}

void setRequestDeadlines(RequestDeadlines deadlines) {
    // Clamped to at least 1 ms because perform passes the ordinary deadline to CURLOPT_TIMEOUT_MS,
    // where 0 would mean no deadline at all; 0 or -5 both become 1.
    catalogDeadlineMs.store(std::max(deadlines.catalogMs, 1));
    otherDeadlineMs.store(std::max(deadlines.otherMs, 1));
}

bool initHttp() {
    static std::once_flag once;
    static bool ready = false;
    // Concurrent first callers wait for the single global init; its result is cached, so a failure
    // is never retried.
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

struct HttpRequest::Transfer {
    CURL* easy = nullptr;

    // The request being prepared.
    bool opened = false;
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    int resolveMs = 0;
    int connectMs = 60000;
    int sendMs = 30000;
    int receiveMs = 30000;
    int totalMs = -1; // -1: the process-wide default for ordinary requests
    ProgressFn progress;
    std::stop_token stop; // a stop asked for here ends the exchange as a transport failure
    BodyPieceFn bodyPiece;
    std::size_t bodyCut = 0; // 0: no cut
    std::size_t maxBody = 0; // 0: the process-wide limit alone

    // The answer of the last send.
    long status = 0;
    std::string statusText;
    std::vector<std::string> headerLines;
    Bytes body;
    bool bodyTooLarge = false;
    int answerStatus = 0; // of the answer whose body is arriving
    bool bodyWasCut = false;
    int lastError = 0;
    long connects = 0;

    // Alive during a send only.
    TrustStore trust; // the certificates the peer is checked against, for this transfer
    std::atomic<bool> running{false};
    std::atomic<bool> abortRequested{false};

    // easy stays null when global init or curl_easy_init fails; isCreated() reports this, and
    // perform then refuses with CURLE_FAILED_INIT.
    Transfer() { easy = initHttp() ? curl_easy_init() : nullptr; }
    ~Transfer() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
    }

    // lastError is left alone; each path through perform sets it itself.
    void clearAnswer() {
        status = 0;
        statusText.clear();
        headerLines.clear();
        body.clear();
        bodyTooLarge = false;
        answerStatus = 0;
        bodyWasCut = false;
        connects = 0;
    }

    // A repeated name keeps its first position and first spelling but takes the new value:
    // "Accept: a" then "accept: b" sends one "Accept: b" in the original place.
    void setHeader(std::string_view name, std::string_view value) {
        for (auto& [existing, existingValue] : headers) {
            if (wire::sameHeaderName(existing, name)) {
                existingValue = value;
                return;
            }
        }
        headers.emplace_back(name, value);
    }

    bool hasHeader(std::string_view name) const {
        return std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
            return wire::sameHeaderName(header.first, name);
        });
    }

    // Returning anything other than bytes makes libcurl end the transfer with CURLE_WRITE_ERROR.
    // Example: cut 100, 80 held, piece of 50: 20 bytes are kept, bodyWasCut is set, and perform
    // accepts that write error.
    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t bytes = size * count;
        if (t->bodyCut > 0 && t->body.size() + bytes > t->bodyCut) {
            // Enough: keep the part up to the cut and end the transfer here.
            t->body.append(data, t->bodyCut - t->body.size());
            t->bodyWasCut = true;
            return 0;
        }
        // With maxBody 1 MB and the default 512 MB limit, 1 MB applies; with maxBody 0, the 512
        // MB.
        const std::size_t limit =
            t->maxBody > 0 ? std::min(t->maxBody, bodyLimit.load()) : bodyLimit.load();
        if (t->body.size() + bytes > limit) {
            t->bodyTooLarge = true;
            return 0;
        }
        t->body.append(data, bytes);
        // The piece is appended before the callback runs, so the body keeps it even when the
        // callback ends the exchange.
        if (t->bodyPiece && !t->bodyPiece(t->answerStatus, std::string_view(data, bytes))) {
            return 0;
        }
        return bytes;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t bytes = size * count;
        std::string_view line(data, bytes);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        // libcurl passes each answer's status line here, including redirects and interim answers,
        // so body and headers are reset to keep only the final answer.
        if (startsWith(line, "HTTP/")) {
            // A new answer begins (after a redirect or an interim answer): only the last counts.
            t->headerLines.clear();
            t->body.clear();
            t->bodyWasCut = false;
            // "HTTP/1.1 404 Not Found" gives statusText "Not Found" and code 404; "HTTP/2 200" has
            // no second space, so the text is empty and the code 200; an unparsable code stays 0.
            size_t space = line.find(' ');
            size_t second = space == std::string_view::npos ? space : line.find(' ', space + 1);
            t->statusText = second == std::string_view::npos
                                ? std::string()
                                : std::string(trimSpaces(line.substr(second + 1)));
            t->answerStatus = 0;
            if (space != std::string_view::npos) {
                const std::string_view code = line.substr(space + 1, 3);
                std::from_chars(code.data(), code.data() + code.size(), t->answerStatus);
            }
        } else if (!line.empty()) {
            // A folded continuation line joins the previous header with one space.
            if ((line.front() == ' ' || line.front() == '\t') && !t->headerLines.empty()) {
                t->headerLines.back() += ' ';
                t->headerLines.back() += trimSpaces(line);
            } else {
                t->headerLines.emplace_back(line);
            }
        }
        return bytes;
    }

    static int onProgress(void* self, curl_off_t announced, curl_off_t received, curl_off_t,
                          curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        if (t->progress) {
            t->progress(static_cast<std::int64_t>(received), static_cast<std::int64_t>(announced));
        }
        // Nonzero makes libcurl stop with CURLE_ABORTED_BY_CALLBACK; libcurl calls this
        // periodically even while no data moves, so abort() from another thread or a stop request
        // is noticed.
        return t->abortRequested.load() || t->stop.stop_requested() ? 1 : 0;
    }
};

HttpRequest::HttpRequest() : transfer_(std::make_unique<Transfer>()) {}

HttpRequest::~HttpRequest() = default;

// Copies only the request settings; the new Transfer makes its own easy handle and starts with an
// empty answer.
HttpRequest::HttpRequest(const HttpRequest& other)
    : transfer_(std::make_unique<Transfer>()), cookieMode_(other.cookieMode_), host_(other.host_) {
    const Transfer& from = *other.transfer_;
    transfer_->opened = from.opened;
    transfer_->method = from.method;
    transfer_->url = from.url;
    transfer_->headers = from.headers;
    transfer_->resolveMs = from.resolveMs;
    transfer_->connectMs = from.connectMs;
    transfer_->sendMs = from.sendMs;
    transfer_->receiveMs = from.receiveMs;
    transfer_->totalMs = from.totalMs;
    transfer_->progress = from.progress;
    transfer_->bodyPiece = from.bodyPiece;
    transfer_->stop = from.stop;
    transfer_->bodyCut = from.bodyCut;
    transfer_->maxBody = from.maxBody;
}

void HttpRequest::setCookieJar(IniText* jar) {
    cookieJar.store(jar);
}

int HttpRequest::lastError() const {
    return transfer_->lastError;
}

bool HttpRequest::isCreated() const {
    return transfer_->easy != nullptr;
}

int HttpRequest::status() const {
    return isCreated() ? static_cast<int>(transfer_->status) : 0;
}

std::string HttpRequest::statusText() const {
    return transfer_->statusText;
}

std::string HttpRequest::responseText() const {
    if (transfer_->body.empty()) {
        return {};
    }
    // Empty Content-Type or charset is left to charsetOf and decodeToUtf8 to resolve.
    return decodeToUtf8(transfer_->body, charsetOf(getResponseHeader("Content-Type")));
}

const Bytes& HttpRequest::responseBody() const {
    return transfer_->body;
}

long HttpRequest::lastConnectCount() const {
    return transfer_->connects;
}

// Headers are cleared here, so they must be set again after every open. opened is false without a
// handle, which makes setRequestHeader and perform refuse.
void HttpRequest::open(std::string_view method, std::string_view address, bool /*async*/) {
    // Every exchange is synchronous; an asynchronous open is served the same way.
    Transfer& t = *transfer_;
    t.clearAnswer();
    t.headers.clear();
    t.method = method.empty() ? "GET" : std::string(method);
    std::string full = withDefaultScheme(address);
    t.url = wire::escapeUnsafeBytes(full);
    t.opened = isCreated();
    // The host comes from the address before escaping, so escaping does not reach host_.
    host_ = hostOf(full);
}

void HttpRequest::setRequestHeader(std::string_view name, std::string_view value) {
    // Ignored before open() and for any name or value that isSendableHeader rejects.
    if (!transfer_->opened || !wire::isSendableHeader(name, value)) {
        return;
    }
    transfer_->setHeader(name, value);
}

// The first matching line wins when a name repeats; leading tabs and spaces and trailing blanks
// are cut from the value.
std::string HttpRequest::getResponseHeader(std::string_view name) const {
    for (const std::string& line : transfer_->headerLines) {
        size_t colon = line.find(':');
        if (colon != std::string::npos &&
            wire::sameHeaderName(trimSpaces(line.substr(0, colon)), name)) {
            std::string_view value = std::string_view(line).substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
                value.remove_prefix(1);
            }
            return std::string(trimSpaces(value));
        }
    }
    return {};
}

std::string HttpRequest::getAllResponseHeaders() const {
    std::string all;
    for (const std::string& line : transfer_->headerLines) {
        all += line;
        all += "\r\n";
    }
    return all;
}

void HttpRequest::send() {
    perform(nullptr);
}

void HttpRequest::send(std::string_view body) {
    // CURLOPT_POSTFIELDS does not copy the data, so the buffer must live until perform returns;
    // this local copy does.
    std::string copy(body);
    perform(&copy);
}

void HttpRequest::sendBytes(const Bytes& body) {
    perform(&body);
}

void HttpRequest::abort() {
    Transfer& t = *transfer_;
    // During a send only the flag is set, for onProgress to act on; otherwise the answer is
    // cleared and the request closed, so the next send fails until open() is called again.
    if (t.running.load()) {
        t.abortRequested.store(true);
        return;
    }
    t.clearAnswer();
    t.opened = false;
}

void HttpRequest::setTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) {
    Transfer& t = *transfer_;
    // Negative values become 0, which means no limit.
    t.resolveMs = std::max(resolveMs, 0);
    t.connectMs = std::max(connectMs, 0);
    t.sendMs = std::max(sendMs, 0);
    t.receiveMs = std::max(receiveMs, 0);
}

void HttpRequest::setTotalDeadline(int ms) {
    transfer_->totalMs = std::max(ms, 1);
}

void HttpRequest::setProgressCallback(ProgressFn callback) {
    transfer_->progress = std::move(callback);
}

void HttpRequest::setStopToken(std::stop_token stop) {
    transfer_->stop = std::move(stop);
}

void HttpRequest::setBodyPieceCallback(BodyPieceFn callback) {
    transfer_->bodyPiece = std::move(callback);
}

void HttpRequest::setBodyCut(std::size_t bytes) {
    transfer_->bodyCut = bytes;
}

void HttpRequest::setMaxBody(std::size_t bytes) {
    transfer_->maxBody = bytes;
}

bool HttpRequest::bodyWasCut() const {
    return transfer_->bodyWasCut;
}

std::string HttpRequest::responseCookie(std::string_view name) const {
    return responseCookieIn(getAllResponseHeaders(), name);
}

std::string HttpRequest::setCookieLines() const {
    return setCookieLinesIn(getAllResponseHeaders());
}

// Replaces any Cookie header the caller set, keeping its position; nothing is sent when the jar
// has no cookie for host_.
bool HttpRequest::applyCookies() {
    IniText* jar = cookieJar.load();
    if (!isCreated() || jar == nullptr || !transfer_->opened) {
        return false;
    }
    std::string header = cookieHeaderFor(*jar, host_);
    if (header.empty()) {
        return false;
    }
    transfer_->setHeader("Cookie", header);
    return true;
}

bool HttpRequest::storeCookies() {
    IniText* jar = cookieJar.load();
    if (!isCreated() || jar == nullptr) {
        return false;
    }
    return storeSetCookies(*jar, host_, getAllResponseHeaders());
}

void HttpRequest::perform(const std::string* body) {
    Transfer& t = *transfer_;
    t.clearAnswer();
    if (!isCreated() || !t.opened) {
        t.lastError = CURLE_FAILED_INIT;
        return;
    }
    // Cookies must join t.headers before the header list below is built from it.
    if (cookieMode_) {
        applyCookies();
    }

    CURL* easy = t.easy;
    // Resetting keeps the handle's open connections, so a run of requests to one host shares
    // one connection (and one TLS handshake).
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https exchange never continues in the clear: its redirects may only lead to https.
    const bool secure = asciiLower(std::string_view(t.url).substr(0, 8)) == "https://";
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    t.trust = sharedTrustStore();
    useTrustStore(easy, t.trust.get());

    // Method and body.
    const std::string& method = t.method;
    // GET or HEAD with a body takes the last branch as a custom method with POST fields; PUT
    // without a body sends the custom method only; send() with POST posts zero bytes.
    if (method == "GET" && body == nullptr) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD" && body == nullptr) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (method == "POST" || body != nullptr) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body ? body->size() : 0));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body->data() : "");
        }
    }

    // Headers exactly as set; what curl would add on its own is switched off.
    curl_slist* list = nullptr;
    auto append = [&list](const std::string& line) {
        if (curl_slist* next = curl_slist_append(list, line.c_str())) {
            list = next;
        }
    };
    for (const auto& [name, value] : t.headers) {
        // In libcurl's header syntax, "Name;" sends a header with an empty value, while "Name:"
        // with nothing after it removes a header libcurl would otherwise add.
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    // libcurl adds these on its own (Accept everywhere; Expect and a form Content-Type on POST),
    // so each is removed unless the caller set it.
    for (const char* name : {"Accept", "Expect", "Content-Type"}) {
        if (!t.hasHeader(name)) {
            append(std::string(name) + ":");
        }
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    // Timeouts: connect (name resolution included), then a transfer that stalls for longer
    // than the send or receive limit ends. The stall check counts in whole seconds.
    long connectMs = t.connectMs == 0 ? 0L : static_cast<long>(t.resolveMs) + t.connectMs;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    int stallMs = std::max(t.sendMs, t.receiveMs);
    if (stallMs > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Rounded up to whole seconds, so 1500 ms becomes 2 s and a short limit never becomes 0;
        // curl_easy_reset already cleared any earlier stall setting.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>((stallMs + 999) / 1000));
    }

    // A total deadline, so that a server dripping one byte at a time cannot hold a request.
    const int totalMs = t.totalMs > 0 ? t.totalMs : otherDeadlineMs.load();
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(totalMs));

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

    t.abortRequested.store(false);
    t.running.store(true);
    // Blocks; every callback above runs on this thread, inside this call.
    CURLcode result = curl_easy_perform(easy);
    t.running.store(false);

    long connects = 0;
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
    // The handle's pointer is cleared before the list is freed, so the reused handle never refers
    // to freed memory.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);

    // A body cut on purpose ends the transfer with a write error; the answer stands.
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && t.bodyWasCut)) {
        t.clearAnswer();
        t.lastError = result;
        t.connects = connects;
        return;
    }
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    t.status = code;
    t.connects = connects;
    t.lastError = 0;

    // Cookies are stored only after a successful exchange, from the final answer's headers.
    if (cookieMode_) {
        storeCookies();
    }
}

} // namespace pricewren
