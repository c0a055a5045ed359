#pragma once
// HttpRequest: one synchronous HTTP exchange at a time, on libcurl. The caller opens an
// address, sets headers in the order they are to be sent, sends, and reads status, text and
// body. Failures are never raised: a failed exchange gives status 0 and empty values.
//
// Headers go out exactly as set, in order; nothing is added but what HTTP itself needs.
// Redirects are followed; the body is never content-decoded. TLS certificates are always
// verified (with the extra CA file of the endpoints override, when one is set). One object
// keeps its connection across requests to the same host.

#include "support/core/texts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pricewren {

class IniText;

class HttpRequest {
public:
    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest& other); // same settings, a connection of its own
    HttpRequest& operator=(const HttpRequest&) = delete;

    void setCookieMode(bool on) { cookieMode_ = on; }
    // libcurl's code of the last failed transfer (0 when it succeeded).
    int lastError() const;
    bool isCreated() const;
    bool isEmpty() const { return !isCreated(); }

    int status() const;
    std::string statusText() const;
    // The body decoded to UTF-8 from the answer's charset (UTF-8 when none is named).
    std::string responseText() const;
    // The body exactly as received.
    const Bytes& responseBody() const;

    // method empty means "GET"; an address that does not begin with "http" gets "http://".
    void open(std::string_view method, std::string_view address, bool async = false);
    void setRequestHeader(std::string_view name, std::string_view value);
    std::string getResponseHeader(std::string_view name) const;
    // The response header lines, each ended by CR LF, as WinHTTP gives them.
    std::string getAllResponseHeaders() const;
    void send();
    void send(std::string_view body);
    void sendBytes(const Bytes& body);
    void abort();
    // Milliseconds; 0 means no limit.
    void setTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
    // The most a whole exchange may take, redirects included; reaching it is a transport
    // failure (status 0). Without a call the process-wide default for ordinary requests holds.
    void setTotalDeadline(int ms);
    // Called on the sending thread as the body arrives: bytes received so far and the length
    // the answer announced (0 when it announced none).
    using ProgressFn = std::function<void(std::int64_t received, std::int64_t announced)>;
    void setProgressCallback(ProgressFn callback);
    // Called on the sending thread with each piece of a body as it arrives (the body is kept
    // all the same), with the status of the answer it belongs to: a redirect's body comes with
    // its 3xx status before the final answer's. Returning false ends the exchange as a
    // transport failure (status 0).
    using BodyPieceFn = std::function<bool(int status, std::string_view piece)>;
    void setBodyPieceCallback(BodyPieceFn callback);
    // Once a stop is asked for through this token, a running exchange ends within a moment as
    // a transport failure (status 0), as abort() ends it; its owner can leave without waiting
    // out the network.
    void setStopToken(std::stop_token stop);
    // Keeps at most `bytes` of the answer's body: the transfer ends once they are in and the
    // answer counts as received, status and headers as sent, with its body cut (bodyWasCut).
    // 0, the default, keeps the whole body up to the process-wide limit.
    void setBodyCut(std::size_t bytes);
    // The largest body this request keeps, below the process-wide limit: a longer answer is a
    // transport failure (status 0), read no further. 0, the default, leaves the process-wide
    // limit alone. Each caller sizes it for what it asks for.
    void setMaxBody(std::size_t bytes);
    // Whether the last send's body was cut at the setBodyCut size.
    bool bodyWasCut() const;

    std::string responseCookie(std::string_view name) const;
    std::string setCookieLines() const;

    // The lower-case host of the last opened address.
    const std::string& host() const { return host_; }

    // New connections that the last send had to open (0 when it reused one).
    long lastConnectCount() const;

    // The process-wide cookie jar used in cookie mode.
    static void setCookieJar(IniText* jar);

private:
    bool applyCookies();
    bool storeCookies();
    void perform(const std::string* body);

    struct Transfer;
    std::unique_ptr<Transfer> transfer_;
    bool cookieMode_ = false;
    std::string host_;
};

// The host of an address: scheme and path cut off, the port dropped, in lower case.
std::string hostOf(std::string_view address);

// The address as open uses it: "http://" in front when it does not begin with "http" (in any
// case).
std::string withDefaultScheme(std::string_view address);

// Total deadlines of one exchange: the catalog download, and every other request. Tests shorten
// them to drive the time-out paths quickly.
struct RequestDeadlines {
    int catalogMs = 10 * 60 * 1000;
    int otherMs = 2 * 60 * 1000;
};
RequestDeadlines requestDeadlines();
void setRequestDeadlines(RequestDeadlines deadlines);

// The largest answer body a request keeps; a larger one is a transport failure (status 0).
// Tests lower it to drive that path without sending hundreds of megabytes.
inline constexpr size_t kDefaultMaxBodyBytes = size_t{512} * 1024 * 1024;
size_t maxBodyBytes();
void setMaxBodyBytes(size_t bytes);

// Prepares the HTTP layer for the process; call once at start-up, before any thread makes a
// request. Calling it again does nothing. Returns whether the layer is usable.
bool initHttp();

} // namespace pricewren
