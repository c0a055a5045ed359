/*
 * Exercises HttpRequest against loopback servers in the same process, checking both what goes out
 * on the wire and what the object reports back. Each ServerTest owns a plain and a TLS
 * LoopbackServer whose handlers both return one shared reply kept under a mutex, so a test calls
 * answer() before sending. Most tests open, optionally set headers or limits, send, then read
 * status, body and headers. Transport failures are checked through expectEmptyAnswer. Process-wide
 * settings such as the extra CA file, deadlines, the body cap and the cookie jar are changed by
 * some tests, and resetEndpoints runs around each test.
 */
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "support/ini/ini_text.h"
#include "tools/demo_store/loopback_server.h"
#include "tools/demo_store/test_ca.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace pricewren {
namespace {

// Function-local static, so the CA and server certificate are made on the first call and shared by
// every later test; the server and the trust file must come from this same identity for the HTTPS
// cases to succeed.
const TlsIdentity& identity() {
    static const TlsIdentity made = makeLoopbackIdentity("Pricewren test CA");
    return made;
}

// Writes the text under gtest's temp directory with a fixed prefix and returns the path; calling
// again with the same name overwrites that file.
std::string tempFile(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + "pricewren_http_" + name;
    writeTextFile(path, text);
    return path;
}

// A server whose answer a test sets.
class ServerTest : public ::testing::Test {
protected:
    // An ASSERT failing inside SetUp skips the test body, so no request runs without a successful
    // initHttp; resetEndpoints runs here and in TearDown so each test begins and ends from the
    // same process-wide state.
    void SetUp() override {
        ASSERT_TRUE(initHttp());
        resetEndpoints();
    }
    void TearDown() override { resetEndpoints(); }

    // The lock is needed because the server handlers read reply_ through reply() while the test
    // thread may be setting it.
    void answer(ServerResponse response) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(response);
    }
    // Returns a copy taken under the lock, so a handler works on a snapshot that a later answer()
    // cannot change halfway.
    ServerResponse reply() {
        std::lock_guard lock(mutex_);
        return reply_;
    }
    std::string base(const LoopbackServer& server) const {
        return (server.tls() ? "https://127.0.0.1:" : "http://127.0.0.1:") +
               std::to_string(server.port());
    }

    std::mutex mutex_;
    ServerResponse reply_;
    // Declared after mutex_ and reply_, so the servers are built after them and destroyed before
    // them; their handlers capture this and would otherwise reach destroyed members. Neither
    // listens until a test calls start().
    LoopbackServer plain_{[this](const RecordedRequest&) { return reply(); }};
    LoopbackServer secure_{[this](const RecordedRequest&) { return reply(); }};
};

// The contract for any transport failure: status 0, every text accessor empty, and a nonzero
// lastError.
void expectEmptyAnswer(const HttpRequest& request) {
    EXPECT_EQ(request.status(), 0);
    EXPECT_EQ(request.statusText(), "");
    EXPECT_EQ(request.responseBody(), "");
    EXPECT_EQ(request.responseText(), "");
    EXPECT_EQ(request.getAllResponseHeaders(), "");
    EXPECT_NE(request.lastError(), 0);
}

// Headers the caller sets must arrive verbatim and in the caller's order; the cases show the only
// additions are Host, placed first when the caller gave none, and Content-Length, placed last when
// there is a body.
TEST_F(ServerTest, HeadersArriveExactlyAsSetAndInOrder) {
    ASSERT_TRUE(plain_.start());
    const std::string host = "127.0.0.1:" + std::to_string(plain_.port());
    struct Case {
        const char* name;
        const char* method;
        HeaderList set;
        const char* body; // nullptr: no body
        HeaderList expected;
    };
    // Only a long, ordinary header value; its content plays no part in the checks.
    const std::string ua = "Mozilla/5.0 EA Download Manager Origin/10.0.1.16631";
    const Case cases[] = {
        {"catalog request",
         "GET",
         {{"Host", host},
          {"User-Agent", ua},
          {"Accept", "*/*"},
          {"Accept-Encoding", "gzip,deflate"},
          {"Connection", "keep-alive"}},
         nullptr,
         {{"Host", host},
          {"User-Agent", ua},
          {"Accept", "*/*"},
          {"Accept-Encoding", "gzip,deflate"},
          {"Connection", "keep-alive"}}},
        {"nothing added but Host",
         "GET",
         {{"X-Origin-Platform", "PCWIN"}},
         nullptr,
         {{"Host", host}, {"X-Origin-Platform", "PCWIN"}}},
        {"caller's Host replaces the address's",
         "GET",
         {{"Host", "api1.origin.com"}, {"Accept", "*/*"}},
         nullptr,
         {{"Host", "api1.origin.com"}, {"Accept", "*/*"}}},
        {"form post",
         "POST",
         {{"Host", host},
          {"Accept", "*/*"},
          {"Origin", "http://" + host},
          {"Connection", "keep-alive"},
          {"Content-Type", "application/x-www-form-urlencoded"}},
         "from=CNY&to=USD&num=1",
         {{"Host", host},
          {"Accept", "*/*"},
          {"Origin", "http://" + host},
          {"Connection", "keep-alive"},
          {"Content-Type", "application/x-www-form-urlencoded"},
          {"Content-Length", "21"}}},
        {"post without a content type gets none",
         "POST",
         {{"Host", host}},
         "x",
         {{"Host", host}, {"Content-Length", "1"}}},
        {"empty value is sent empty",
         "GET",
         {{"Host", host}, {"X-Empty", ""}},
         nullptr,
         {{"Host", host}, {"X-Empty", ""}}},
    };
    // One object serves every case, so open() must drop the previous case's headers, or they would
    // show up in the later expected lists.
    HttpRequest request;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log so the single request recorded belongs to this case.
        plain_.clearRequests();
        request.open(c.method, base(plain_) + "/path?q=1");
        for (const auto& [name, value] : c.set) {
            request.setRequestHeader(name, value);
        }
        if (c.body != nullptr) {
            // Only a call with a body makes Content-Length appear; the form post's 21 is the
            // length of "from=CNY&to=USD&num=1".
            request.send(c.body);
        } else {
            request.send();
        }
        EXPECT_EQ(request.status(), 200);
        auto seen = plain_.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, c.method);
        EXPECT_EQ(seen[0].target, "/path?q=1");
        EXPECT_EQ(seen[0].headers, c.expected);
        EXPECT_EQ(seen[0].body, c.body ? c.body : "");
    }
}

// A value holding CR LF or a name holding a space causes the whole header to be dropped rather
// than repaired, and the headers set after it are still sent.
TEST_F(ServerTest, HeaderInjectionIsRefused) {
    ASSERT_TRUE(plain_.start());
    HttpRequest request;
    request.open("GET", base(plain_) + "/");
    request.setRequestHeader("X-A", "1\r\nX-Injected: yes");
    request.setRequestHeader("Bad Name", "1");
    request.setRequestHeader("X-B", "2");
    request.send();
    auto seen = plain_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("X-Injected"), "");
    EXPECT_EQ(seen[0].header("X-A"), "");
    EXPECT_EQ(seen[0].header("X-B"), "2");
}

TEST_F(ServerTest, BodiesTravelByteForByte) {
    ASSERT_TRUE(plain_.start());
    std::string binary;
    // 300 rounds of 256 bytes give 76800 bytes; since 7 is odd, b * 7 modulo 256 runs through all
    // 256 values, so each round contains every byte value once.
    for (int round = 0; round < 300; ++round) {
        for (int b = 0; b < 256; ++b) {
            binary += static_cast<char>((b * 7 + round) & 0xFF);
        }
    }
    ServerResponse response;
    response.headers = {{"Content-Type", "application/octet-stream"}};
    response.body = binary;
    answer(response);

    HttpRequest request;
    request.open("POST", base(plain_) + "/upload");
    // The explicit length of 7 is required because building from the pointer alone would stop at
    // the leading NUL and give an empty string.
    Bytes sent = std::string("\0a\0\xFF\r\n\0", 7);
    request.sendBytes(sent);
    EXPECT_EQ(request.status(), 200);
    EXPECT_EQ(request.responseBody(), binary);
    auto seen = plain_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, sent);
}

// Status and reason come straight from the answer; header lookup ignores case and yields "" when
// absent.
TEST_F(ServerTest, StatusTextAndResponseHeaders) {
    ASSERT_TRUE(plain_.start());
    ServerResponse response;
    response.status = 404;
    response.reason = "Not Found";
    response.headers = {{"X-One", "1"}, {"Content-Type", "text/plain"}};
    response.body = "missing";
    answer(response);
    HttpRequest request;
    request.open("GET", base(plain_) + "/nothing");
    request.send();
    EXPECT_EQ(request.status(), 404);
    EXPECT_EQ(request.statusText(), "Not Found");
    EXPECT_EQ(request.getResponseHeader("x-one"), "1");
    EXPECT_EQ(request.getResponseHeader("X-Two"), "");
    EXPECT_EQ(request.responseText(), "missing");
    // The full list keeps the server's order, ends each line with CR LF and includes the
    // Content-Length and Connection lines the server adds; "missing" is 7 bytes.
    EXPECT_EQ(request.getAllResponseHeaders(), "X-One: 1\r\nContent-Type: text/plain\r\n"
                                               "Content-Length: 7\r\nConnection: keep-alive\r\n");
    EXPECT_EQ(request.lastError(), 0);
}

// responseText is converted using the charset named in Content-Type, while responseBody keeps the
// bytes as received.
TEST_F(ServerTest, ResponseTextIsDecodedFromTheAnswersCharset) {
    ASSERT_TRUE(plain_.start());
    ServerResponse response;
    response.headers = {{"Content-Type", "text/html; charset=gb2312"}};
    response.body = "<p>\xBB\xE3\xC2\xCA</p>"; // 汇率 in GBK
    answer(response);
    HttpRequest request;
    request.open("GET", base(plain_) + "/hl.asp");
    request.send();
    EXPECT_EQ(request.responseText(), "<p>汇率</p>");
    EXPECT_EQ(request.responseBody(), response.body);
}

TEST_F(ServerTest, HttpsTrustsOnlyTheConfiguredAuthority) {
    ASSERT_FALSE(identity().empty());
    ASSERT_TRUE(secure_.start(&identity()));
    ServerResponse response;
    response.body = "secure";
    answer(response);
    const std::string trusted = tempFile("trusted_ca.pem", identity().caPem);
    const std::string stranger =
        tempFile("stranger_ca.pem", makeLoopbackIdentity("Some other CA").caPem);

    struct Case {
        const char* name;
        std::string caFile;
        std::string host;
        bool works;
    };
    const std::string port = std::to_string(secure_.port());
    const Case cases[] = {
        {"test authority, by address", trusted, "127.0.0.1", true},
        {"test authority, by name", trusted, "localhost", true},
        {"unknown authority", stranger, "127.0.0.1", false},
        {"system authorities only", "", "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setExtraCaFile(c.caFile);
        // A fresh request per case, so each sees the CA file set just before it.
        HttpRequest request;
        request.open("GET", "https://" + c.host + ":" + port + "/");
        request.send();
        if (c.works) {
            EXPECT_EQ(request.status(), 200);
            EXPECT_EQ(request.responseText(), "secure");
        } else {
            expectEmptyAnswer(request);
        }
    }
}

TEST_F(ServerTest, HttpsReadsTheAuthorityFileAgainWhenItChanges) {
    // The certificates are read once and shared between requests; a file rewritten under the
    // same name (a demo store started anew) must count with its new content.
    ASSERT_FALSE(identity().empty());
    ASSERT_TRUE(secure_.start(&identity()));
    ServerResponse response;
    response.body = "secure";
    answer(response);
    const std::string stranger = makeLoopbackIdentity("Yet another CA").caPem;
    const std::string url = "https://127.0.0.1:" + std::to_string(secure_.port()) + "/";
    const struct {
        const std::string* pem;
        bool works;
    } steps[] = {{&identity().caPem, true}, {&stranger, false}, {&identity().caPem, true}};
    // The file starts empty and is registered once; each step then rewrites its content under the
    // same path, so the second step must fail and the third must succeed again with the rewritten
    // certificates.
    const std::string path = tempFile("rewritten_ca.pem", "");
    setExtraCaFile(path);
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(step++);
        writeTextFile(path, *s.pem);
        HttpRequest request;
        request.open("GET", url);
        request.send();
        EXPECT_EQ(request.status(), s.works ? 200 : 0);
    }
}

// Refusal, a connection cut mid-body and a slow answer must all end the same way as
// expectEmptyAnswer describes.
TEST_F(ServerTest, TransportFailuresGiveStatusZeroAndEmptyValues) {
    ASSERT_TRUE(plain_.start());
    struct Case {
        const char* name;
        bool refused;
        int delayMs;
        bool reset;
    };
    const Case cases[] = {
        {"connection refused", true, 0, false},
        {"reset in the middle of the body", false, 0, true},
        {"answer slower than the receive limit", false, 4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerResponse response;
        // 100000 bytes give the reset case a body with a middle to cut in.
        response.body = std::string(100000, 'x');
        response.delayMs = c.delayMs;
        response.resetMidBody = c.reset;
        answer(response);
        HttpRequest request;
        // Limits of 1000 ms keep the 4000 ms delay case past the limit, and the test short.
        request.setTimeouts(0, 1000, 1000, 1000);
        std::string address =
            c.refused ? "http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) : base(plain_);
        request.open("GET", address + "/x");
        request.send();
        expectEmptyAnswer(request);
    }
}

// A relative Location is resolved against the same server, and only the final answer's headers
// remain: X-Hop from the 302 is gone while X-Final is present.
TEST_F(ServerTest, RedirectIsFollowedAndTheLastAnswerCounts) {
    LoopbackServer server([](const RecordedRequest& r) {
        ServerResponse response;
        if (r.path() == "/old") {
            response.status = 302;
            response.reason = "Found";
            response.headers = {{"Location", "/new"}, {"X-Hop", "first"}};
            response.body = "moved";
        } else {
            response.headers = {{"X-Final", "yes"}};
            response.body = "arrived";
        }
        return response;
    });
    ASSERT_TRUE(server.start());
    HttpRequest request;
    request.open("GET", base(server) + "/old");
    request.send();
    EXPECT_EQ(request.status(), 200);
    EXPECT_EQ(request.responseBody(), "arrived");
    EXPECT_EQ(request.getResponseHeader("X-Final"), "yes");
    EXPECT_EQ(request.getResponseHeader("X-Hop"), "");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].target, "/new");
}

// From an HTTPS start, a redirect to plain http must fail without contacting the clear server,
// while one to https is followed.
TEST_F(ServerTest, HttpsFollowsOnlyHttpsRedirects) {
    LoopbackServer clear([](const RecordedRequest&) {
        ServerResponse response;
        response.body = "unprotected";
        return response;
    });
    ASSERT_TRUE(clear.start());
    setExtraCaFile(tempFile("redirect_ca.pem", identity().caPem));

    struct Case {
        const char* name;
        std::string location;
        bool followed;
    };
    const Case cases[] = {
        {"to plain http", base(clear) + "/landing", false},
        {"to https", "", true}, // the start server's own /landing, set once it has a port
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear.clearRequests();
        ServerResponse hop;
        hop.status = 302;
        hop.reason = "Found";
        hop.headers = {{"Location", c.location}};
        // Captures hop by reference, so the change made after start() below alters what this
        // server sends; its own https address is known only once it has a port.
        LoopbackServer start([&](const RecordedRequest& r) {
            if (r.path() == "/landing") {
                ServerResponse landing;
                landing.body = "protected";
                return landing;
            }
            return hop;
        });
        ASSERT_TRUE(start.start(&identity()));
        if (c.followed) {
            hop.headers = {{"Location", base(start) + "/landing"}};
        }
        HttpRequest request;
        request.open("GET", base(start) + "/old");
        // The followed case still succeeds with a Host header naming another site.
        request.setRequestHeader("Host", "store.example");
        request.send();
        if (c.followed) {
            EXPECT_EQ(request.status(), 200);
            EXPECT_EQ(request.responseBody(), "protected");
        } else {
            expectEmptyAnswer(request);
            EXPECT_TRUE(clear.requests().empty()) << "the clear-text server was asked";
        }
    }
    // Clears the CA file before returning, undoing the setting made at the top.
    setExtraCaFile("");
}

// The total deadline ends a body that keeps arriving slowly enough to break no per-stall limit.
TEST_F(ServerTest, TotalDeadlineEndsADrippingAnswer) {
    ASSERT_TRUE(plain_.start());
    ServerResponse response;
    response.body = std::string(200, 'x');
    response.dripMs = 50; // 10 s for the whole body, never stalled long enough to time out
    answer(response);

    HttpRequest request;
    request.setTotalDeadline(700);
    request.open("GET", base(plain_) + "/slow");
    request.send();
    expectEmptyAnswer(request);

    // The process-wide default applies to a request that sets none.
    const RequestDeadlines saved = requestDeadlines();
    // Only the second field changes, making 700 ms the default total deadline; the saved values
    // are put back right after send so the rest of the process keeps the earlier defaults.
    setRequestDeadlines({saved.catalogMs, 700});
    HttpRequest plain;
    plain.open("GET", base(plain_) + "/slow");
    plain.send();
    setRequestDeadlines(saved);
    expectEmptyAnswer(plain);
}

// With a cap of 1000, a body of exactly 1000 bytes is kept and one byte more fails the whole
// request instead of being truncated.
TEST_F(ServerTest, ABodyPastTheCapIsATransportFailure) {
    ASSERT_TRUE(plain_.start());
    const size_t saved = maxBodyBytes();
    setMaxBodyBytes(1000);
    struct Case {
        size_t bytes;
        bool kept;
    };
    for (const Case& c : {Case{1000, true}, Case{1001, false}, Case{300000, false}}) {
        SCOPED_TRACE(c.bytes);
        ServerResponse response;
        response.body = std::string(c.bytes, 'z');
        answer(response);
        HttpRequest request;
        request.open("GET", base(plain_) + "/big");
        request.send();
        if (c.kept) {
            EXPECT_EQ(request.status(), 200);
            EXPECT_EQ(request.responseBody().size(), c.bytes);
        } else {
            expectEmptyAnswer(request);
        }
    }
    setMaxBodyBytes(saved);
    // Confirms the restored value is the default, so no earlier test left the cap changed.
    EXPECT_EQ(maxBodyBytes(), kDefaultMaxBodyBytes);
}

// Unlike the cap, a cut keeps the first 1000 bytes, the status and the headers, sets bodyWasCut
// and reports no error; 3 << 20 is 3145728 bytes.
TEST_F(ServerTest, ABodyCutKeepsItsStartAndTheAnswer) {
    ASSERT_TRUE(plain_.start());
    struct Case {
        size_t bytes;
        size_t kept;
        bool cut;
    };
    for (const Case& c : {Case{1000, 1000, false}, Case{1001, 1000, true},
                          Case{3 << 20, 1000, true}, Case{10, 10, false}}) {
        SCOPED_TRACE(c.bytes);
        ServerResponse response;
        response.headers = {{"X-Kind", "big"}};
        for (size_t i = 0; i < c.bytes; ++i) {
            // Repeating a to z makes the substring check catch a cut at the wrong offset.
            response.body += static_cast<char>('a' + i % 26);
        }
        answer(response);
        HttpRequest request;
        request.setBodyCut(1000);
        request.open("GET", base(plain_) + "/big");
        request.send();
        EXPECT_EQ(request.status(), 200);
        EXPECT_EQ(request.getResponseHeader("X-Kind"), "big");
        EXPECT_EQ(request.responseBody(), response.body.substr(0, c.kept));
        EXPECT_EQ(request.bodyWasCut(), c.cut);
        EXPECT_EQ(request.lastError(), 0);
    }
}

TEST_F(ServerTest, ProgressReportsReceivedAndAnnouncedBytes) {
    ASSERT_TRUE(plain_.start());
    ServerResponse response;
    response.body = std::string(300000, 'y');
    answer(response);
    std::int64_t lastReceived = 0;
    std::int64_t lastAnnounced = 0;
    HttpRequest request;
    // received must never go down between calls; after the last call both figures equal the
    // 300000-byte body, the announced one coming from Content-Length.
    request.setProgressCallback([&](std::int64_t received, std::int64_t announced) {
        EXPECT_GE(received, lastReceived);
        lastReceived = received;
        lastAnnounced = announced;
    });
    request.open("GET", base(plain_) + "/big");
    request.send();
    EXPECT_EQ(request.status(), 200);
    EXPECT_EQ(lastReceived, 300000);
    EXPECT_EQ(lastAnnounced, 300000);
}

// Each body piece is handed over with the status of the answer it belongs to, and returning false
// ends the request as a transport failure.
TEST_F(ServerTest, BodyPiecesArriveWithTheirAnswersStatus) {
    LoopbackServer server([](const RecordedRequest& r) {
        ServerResponse response;
        if (r.path() == "/old") {
            response.status = 302;
            response.reason = "Found";
            response.headers = {{"Location", "/new"}};
            response.body = "moved";
        } else {
            response.body = std::string(500000, 'z') + "end";
        }
        return response;
    });
    ASSERT_TRUE(server.start());
    struct Case {
        const char* name;
        bool refuse; // the callback answers false at the first piece of the final answer
    };
    for (const Case c : {Case{"all pieces taken", false}, Case{"a piece refused", true}}) {
        SCOPED_TRACE(c.name);
        std::string final;
        std::vector<int> otherStatuses;
        HttpRequest request;
        request.setBodyPieceCallback([&](int status, std::string_view piece) {
            if (status != 200) {
                otherStatuses.push_back(status);
                return true;
            }
            final.append(piece);
            return !c.refuse;
        });
        request.open("GET", base(server) + "/old");
        request.send();
        // A redirect's own page, where it is handed over at all, comes with its 3xx status.
        for (const int status : otherStatuses) {
            EXPECT_EQ(status, 302);
        }
        if (c.refuse) {
            expectEmptyAnswer(request);
        } else {
            EXPECT_EQ(request.status(), 200);
            EXPECT_EQ(final, request.responseBody());
            // 500000 z bytes plus "end" give 500003.
            EXPECT_EQ(final.size(), 500003u);
        }
    }
}

// Sequential requests on one object over HTTPS must reuse a single connection: the per-request
// connect counts sum to 1 across 23 requests, and the server sees one connection carrying 23
// requests.
TEST_F(ServerTest, OneObjectKeepsOneConnectionForARunOfRequests) {
    ASSERT_TRUE(secure_.start(&identity()));
    setExtraCaFile(tempFile("keepalive_ca.pem", identity().caPem));
    answer(ServerResponse{});
    HttpRequest request;
    long opened = 0;
    for (int region = 1; region <= 23; ++region) {
        request.open("GET", base(secure_) + "/rating?region=" + std::to_string(region));
        request.setRequestHeader("Connection", "keep-alive");
        request.send();
        ASSERT_EQ(request.status(), 200) << region;
        opened += request.lastConnectCount();
    }
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(secure_.connectionCount(), 1);
    EXPECT_EQ(secure_.requests().size(), 23u);
}

// An empty method becomes GET and an address without a scheme is sent as plain http; host() is
// already set after open, before any send.
TEST_F(ServerTest, OpenDefaultsToGetAndPlainHttp) {
    ASSERT_TRUE(plain_.start());
    answer(ServerResponse{});
    HttpRequest request;
    request.open("", "127.0.0.1:" + std::to_string(plain_.port()) + "/page");
    EXPECT_EQ(request.host(), "127.0.0.1");
    request.send();
    EXPECT_EQ(request.status(), 200);
    auto seen = plain_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/page");
}

// send without open must not throw; it fails with status 0 and a nonzero lastError.
TEST_F(ServerTest, NeverOpenedRequestFailsQuietly) {
    HttpRequest request;
    request.send();
    EXPECT_EQ(request.status(), 0);
    EXPECT_EQ(request.responseBody(), "");
    EXPECT_NE(request.lastError(), 0);
}

// Cookies go into a process-wide IniText jar with one section per host, and only requests in
// cookie mode store or send them.
TEST_F(ServerTest, CookieModeStoresAndSendsCookiesPerHost) {
    LoopbackServer server([](const RecordedRequest& r) {
        ServerResponse response;
        if (r.path() == "/login") {
            response.headers = {{"Set-Cookie", "a=1; path=/"},
                                {"set-cookie", "b=x;"},
                                {"Set-Cookie", "c=   ;"},
                                {"Set-Cookie", "d=unterminated"}};
        }
        return response;
    });
    ASSERT_TRUE(server.start());
    IniText jar;
    // The jar is a local, so it is detached again before it goes out of scope.
    HttpRequest::setCookieJar(&jar);

    HttpRequest first;
    first.setCookieMode(true);
    first.open("GET", base(server) + "/login");
    first.send();
    EXPECT_EQ(first.responseCookie("a"), "1");
    // The expected lines leave out the lower-case set-cookie line even though the jar still stores
    // b from it; the jar leaves out d, which lacks a closing semicolon.
    EXPECT_EQ(first.setCookieLines(), "Set-Cookie: a=1; path=/\r\nSet-Cookie: c=   ;\r\n"
                                      "Set-Cookie: d=unterminated\r\n");
    EXPECT_EQ(jar.getValue("127.0.0.1", "a"), "1");
    EXPECT_EQ(jar.getValue("127.0.0.1", "b"), "x");
    EXPECT_EQ(jar.getValue("127.0.0.1", "d"), "");

    HttpRequest second; // another object shares the process-wide jar
    second.setCookieMode(true);
    second.open("GET", base(server) + "/next");
    second.send();
    HttpRequest withoutMode;
    withoutMode.open("GET", base(server) + "/plain");
    withoutMode.send();
    HttpRequest::setCookieJar(nullptr);

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    // c with its blank value is not sent, so only a and b appear.
    EXPECT_EQ(seen[1].header("Cookie"), "a=1; b=x; ");
    EXPECT_EQ(seen[2].header("Cookie"), "");
    // /next set no cookies, so the second request reports no lines.
    EXPECT_EQ(second.setCookieLines(), "");
}

// Host extraction lowercases, drops the scheme, port and path, and yields "" when nothing but a
// scheme word or an empty string is given.
TEST(HostOf, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://Store.Example.COM:8443/path?q=1", "store.example.com"},
        {"http://www.ip138.com", "www.ip138.com"},
        {"http://www.ip138.com/hl.asp", "www.ip138.com"},
        {"www.55cha.com:8080/x", "www.55cha.com"},
        {"Host.Only", "host.only"},
        {"https://", ""},
        {"http", ""},
        {"", ""},
        {"HTTPS://upper/", "https"}, // the scheme test is case-sensitive
    };
    for (const auto& [address, host] : cases) {
        EXPECT_EQ(hostOf(address), host) << address;
    }
}

TEST(WithDefaultScheme, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"example.com/a", "http://example.com/a"},
        {"https://example.com", "https://example.com"},
        {"HTTP://example.com", "HTTP://example.com"},
        {"", "http://"},
    };
    for (const auto& [address, full] : cases) {
        EXPECT_EQ(withDefaultScheme(address), full) << address;
    }
}

// Repeated initialisation must keep succeeding, since every ServerTest calls it in SetUp.
TEST(InitHttp, MayBeCalledAgain) {
    EXPECT_TRUE(initHttp());
    EXPECT_TRUE(initHttp());
}

} // namespace
} // namespace pricewren
