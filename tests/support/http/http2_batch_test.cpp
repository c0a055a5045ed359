// The loopback server's HTTP/2 and the request batch multiplexing over it.
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "support/http/request_batch.h"
#include "tools/demo_store/loopback_server.h"
#include "tools/demo_store/test_ca.h"

#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace pricewren {
namespace {

// The loopback TLS identity is made once per process and shared by every server in these tests.
const TlsIdentity& identity() {
    static const TlsIdentity made = makeLoopbackIdentity("Pricewren h2 test CA");
    return made;
}

// The CA PEM is written once to the temp directory; SetUp passes this path to setExtraCaFile, and
// the raw libcurl test passes it as CAINFO.
const std::string& caFile() {
    static const std::string path = [] {
        std::string file = ::testing::TempDir() + "pricewren_h2_ca.pem";
        writeTextFile(file, identity().caPem);
        return file;
    }();
    return path;
}

// Reads n from the query, so "/item?n=7" gives "7"; with no '?', find gives npos and npos + 1
// wraps to 0, so the whole target is parsed.
std::string numberIn(const std::string& target) {
    return RecordedRequest::parameter(target.substr(target.find('?') + 1), "n");
}

// Answers "/item?n=K" with "answer K" after a delay; "/fault" with whatever the test sets.
class Http2Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(initHttp());
        ASSERT_FALSE(identity().empty());
        resetEndpoints();
        setExtraCaFile(caFile());
    }
    void TearDown() override { resetEndpoints(); }

    // Holds mutex_ because the test body changes fault_ and delayMs_ while the server may be
    // answering, possibly several streams at once.
    ServerResponse handle(const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        if (request.path() == "/fault") {
            return fault_;
        }
        ServerResponse response;
        // X-Item and the body both echo n, so each answer can be matched to its request.
        response.headers = {{"Content-Type", "text/plain"}, {"X-Item", numberIn(request.target)}};
        response.body = "answer " + numberIn(request.target);
        response.delayMs = delayMs_;
        return response;
    }
    void setFault(ServerResponse fault) {
        std::lock_guard lock(mutex_);
        fault_ = std::move(fault);
    }
    void setDelay(int ms) {
        std::lock_guard lock(mutex_);
        delayMs_ = ms;
    }
    // Valid only after server_.start has chosen a port.
    std::string base() const { return "https://127.0.0.1:" + std::to_string(server_.port()); }
    // X-Second carries n, so the recorded headers can be checked against the request's number.
    BatchRequest item(int n) const {
        return BatchRequest{base() + "/item?n=" + std::to_string(n),
                            {{"X-First", "one"}, {"X-Second", std::to_string(n)}}};
    }

    std::mutex mutex_;
    ServerResponse fault_;
    int delayMs_ = 0;
    // Declared last, so it is built after the state its handler uses and destroyed before that
    // state.
    LoopbackServer server_{[this](const RecordedRequest& request) { return handle(request); }};
};

// 23 requests each answered after 300 ms must all arrive in their own slots over one HTTP/2
// connection, with the finish callback called once per request.
TEST_F(Http2Test, DelayedBatchSharesOneConnectionAndIsAnsweredConcurrently) {
    server_.setHttp2(true);
    ASSERT_TRUE(server_.start(&identity()));
    setDelay(300);
    constexpr int kRequests = 23;
    std::vector<BatchRequest> requests;
    for (int n = 0; n < kRequests; ++n) {
        requests.push_back(item(n));
    }
    std::vector<std::size_t> finishedOrder;
    BatchStats stats;
    // The arguments are the requests, default options, a callback given each finished index, and
    // stats to fill in.
    const std::vector<BatchAnswer> answers = runRequestBatch(
        requests, {}, [&](std::size_t i) { finishedOrder.push_back(i); }, &stats);

    ASSERT_EQ(answers.size(), static_cast<std::size_t>(kRequests));
    for (int n = 0; n < kRequests; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(answers[n].error, 0);
        EXPECT_EQ(answers[n].status, 200);
        EXPECT_EQ(answers[n].body, "answer " + std::to_string(n));
    }
    EXPECT_EQ(finishedOrder.size(), static_cast<std::size_t>(kRequests));
    EXPECT_EQ(stats.connectionsOpened, 1);
    EXPECT_EQ(server_.connectionCount(), 1);
    EXPECT_EQ(server_.http2ConnectionCount(), 1);
    // The delays ran side by side, not one after the other.
    EXPECT_GT(server_.maxConcurrentAnswers(), 1);

    const std::vector<RecordedRequest> seen = server_.requests();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kRequests));
    std::set<std::string> numbers;
    for (const RecordedRequest& request : seen) {
        SCOPED_TRACE(request.target);
        EXPECT_TRUE(request.tls);
        EXPECT_EQ(request.protocol, "HTTP/2");
        EXPECT_EQ(request.connection, 1);
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path(), "/item");
        numbers.insert(numberIn(request.target));
        // The batch's own headers, in their order, with the names HTTP/2 gives them.
        std::vector<std::pair<std::string, std::string>> own;
        for (const auto& header : request.headers) {
            // rfind with position 0 is a prefix test; HTTP/2 sends header names in lower case, so
            // X-First is recorded as x-first.
            if (header.first.rfind("x-", 0) == 0) {
                own.push_back(header);
            }
        }
        const HeaderList expected = {{"x-first", "one"}, {"x-second", numberIn(request.target)}};
        EXPECT_EQ(own, expected);
        // The :authority pseudo-header carries the host and port from the URL.
        EXPECT_EQ(request.header(":authority"), "127.0.0.1:" + std::to_string(server_.port()));
    }
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kRequests));
}

TEST_F(Http2Test, ProtocolIsWhatBothSidesOffer) {
    struct Case {
        const char* name;
        bool serverOffersHttp2;
        bool batchClient; // the batch offers h2; HttpRequest asks for HTTP/1.1 only
        const char* protocol;
    };
    const Case cases[] = {
        {"both offer h2", true, true, "HTTP/2"},
        {"client keeps to HTTP/1.1", true, false, "HTTP/1.1"},
        {"server without h2", false, true, "HTTP/1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each case, so the request and HTTP/2 connection counts start at zero.
        LoopbackServer server([this](const RecordedRequest& request) { return handle(request); });
        server.setHttp2(c.serverOffersHttp2);
        ASSERT_TRUE(server.start(&identity()));
        const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/item?n=7";
        int status = 0;
        std::string body;
        if (c.batchClient) {
            const auto answers = runRequestBatch({BatchRequest{url, {{"X-First", "one"}}}});
            status = answers[0].status;
            body = answers[0].body;
        } else {
            HttpRequest request;
            request.open("GET", url);
            request.setRequestHeader("X-First", "one");
            request.send();
            status = request.status();
            body = request.responseBody();
        }
        EXPECT_EQ(status, 200);
        EXPECT_EQ(body, "answer 7");
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].protocol, c.protocol);
        const bool http2 = std::string(c.protocol) == "HTTP/2";
        // Only an HTTP/2 exchange counts as an HTTP/2 connection, so the count is 1 in that case
        // and 0 otherwise.
        EXPECT_EQ(server.http2ConnectionCount(), http2 ? 1 : 0);
        // HTTP/1.1 keeps the name exactly as it was sent.
        const auto named = std::find_if(seen[0].headers.begin(), seen[0].headers.end(),
                                        [](const auto& h) { return h.second == "one"; });
        ASSERT_NE(named, seen[0].headers.end());
        EXPECT_EQ(named->first, http2 ? "x-first" : "X-First");
    }
}

// Answers of rating size (tens of kilobytes, each more than one receive of libcurl's default
// buffer), all sent after the same delay on one connection, batch after batch: every answer
// must arrive whole, none left waiting in the client's buffers until the stall limit. The
// fault this guards against shows in about one batch in 40, so the test runs many.
TEST_F(Http2Test, LargeMultiplexedAnswersAllArriveWhole) {
    constexpr int kRequests = 23;
    constexpr int kRounds = 30;
    std::vector<std::string> bodies;
    for (int n = 0; n < kRequests; ++n) {
        // Sizes run from 40000 bytes for n = 0 to 40000 + 22 × 997 = 61934 bytes for n = 22, each
        // filled with a letter cycling from a to z.
        bodies.push_back(std::string(40000 + n * 997, static_cast<char>('a' + n % 26)));
    }
    LoopbackServer large([&](const RecordedRequest& request) {
        const int n = std::stoi(numberIn(request.target));
        ServerResponse response;
        response.body = bodies[static_cast<std::size_t>(n)];
        response.delayMs = 100;
        return response;
    });
    large.setHttp2(true);
    ASSERT_TRUE(large.start(&identity()));
    BatchOptions options;
    // An answer left waiting would hit the 3-second stall limit and show up as an error or a short
    // body.
    options.stallSeconds = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<BatchRequest> requests;
        for (int n = 0; n < kRequests; ++n) {
            requests.push_back({"https://127.0.0.1:" + std::to_string(large.port()) +
                                    "/item?n=" + std::to_string(n),
                                {}});
        }
        const std::vector<BatchAnswer> answers = runRequestBatch(requests, options, {});
        for (int n = 0; n < kRequests; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(answers[n].error, 0);
            EXPECT_EQ(answers[n].status, 200);
            EXPECT_EQ(answers[n].body.size(), bodies[static_cast<std::size_t>(n)].size());
        }
    }
}

TEST_F(Http2Test, FaultsHitOneStreamAndLeaveItsNeighboursAlone) {
    server_.setHttp2(true);
    ASSERT_TRUE(server_.start(&identity()));
    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        // Byte i is (i × 131 + 7) & 0xFF, so the noise starts 7, 138, 13.
        noise[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    }
    // 3 MiB + 17 bytes, 3145745 in all, enough to run past the flow-control windows.
    const std::string large(3 * 1024 * 1024 + 17, 'L');
    struct Case {
        const char* name;
        ServerResponse fault;
        int status; // what the batch reports for /fault; 0: a failed exchange
        std::string body;
    };
    auto response = [](int status, std::string body) {
        ServerResponse r;
        r.status = status;
        r.headers = {{"Content-Type", "text/html"}, {"Connection", "close"}};
        r.body = std::move(body);
        return r;
    };
    std::vector<Case> cases = {
        {"error status", response(503, "<p>503</p>"), 503, "<p>503</p>"},
        {"garbage body", response(200, noise), 200, noise},
        {"no content", response(204, ""), 204, ""},
        {"large body past the flow-control windows", response(200, large), 200, large},
    };
    {
        ServerResponse slow = response(200, "late");
        slow.delayMs = 150;
        cases.push_back({"delayed", slow, 200, "late"});
        ServerResponse drip = response(200, "drip");
        drip.dripMs = 20;
        cases.push_back({"dripped one byte at a time", drip, 200, "drip"});
        ServerResponse cut = response(200, std::string(20000, 'c'));
        cut.resetMidBody = true;
        cases.push_back({"reset mid body", cut, 0, ""});
        ServerResponse refused;
        refused.resetWithoutAnswer = true;
        cases.push_back({"reset without answer", refused, 0, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFault(c.fault);
        const int connectionsBefore = server_.connectionCount();
        // The faulted stream sits between two normal ones; both neighbours must still get their
        // answers, and each batch must open exactly one new connection.
        const auto answers =
            runRequestBatch({item(1), BatchRequest{base() + "/fault", {}}, item(2)});
        EXPECT_EQ(answers[1].status, c.status);
        EXPECT_TRUE(answers[1].body == c.body) << answers[1].body.size() << " bytes";
        // An error is reported exactly when the expected status is 0.
        EXPECT_EQ(answers[1].error != 0, c.status == 0);
        EXPECT_EQ(answers[0].status, 200);
        EXPECT_EQ(answers[0].body, "answer 1");
        EXPECT_EQ(answers[2].status, 200);
        EXPECT_EQ(answers[2].body, "answer 2");
        EXPECT_EQ(server_.connectionCount() - connectionsBefore, 1);
    }
    // Every connection the server accepted was HTTP/2.
    EXPECT_EQ(server_.http2ConnectionCount(), server_.connectionCount());
}

// Each answer is handed over as it completes; a request still silent long after the latest
// answer is given up; a body past the request's own cap is dropped.
TEST_F(Http2Test, AnswersOneByOneWithGiveUpAndCapPerRequest) {
    server_.setHttp2(true);
    ASSERT_TRUE(server_.start(&identity()));
    ServerResponse silent;
    silent.status = 200;
    silent.body = "too late";
    silent.delayMs = 5000;
    setFault(silent);
    BatchRequest capped = item(2);
    capped.maxBodyBytes = 4; // "answer 2" is 8 bytes
    const std::vector<BatchRequest> requests = {item(1), BatchRequest{base() + "/fault", {}},
                                                capped, item(3)};
    BatchOptions options;
    // The silent answer comes after 5000 ms, so with a 300 ms give-up it is reported as givenUp
    // with status 0; the capped request is reported as tooLarge with status 0 and an empty body.
    options.giveUpAfterMs = 300;
    std::vector<std::pair<std::size_t, BatchAnswer>> handed;
    const auto start = std::chrono::steady_clock::now();
    runRequestBatchEach(requests, options, [&](std::size_t i, BatchAnswer&& answer) {
        handed.emplace_back(i, std::move(answer));
    });
    const auto took = std::chrono::steady_clock::now() - start;

    ASSERT_EQ(handed.size(), requests.size());
    // Answers are handed over in finish order, so they are sorted by index before being compared.
    std::sort(handed.begin(), handed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    struct Want {
        int status;
        std::string body;
        bool tooLarge;
        bool givenUp;
    };
    const Want wants[] = {
        {200, "answer 1", false, false},
        {0, "", false, true},
        {0, "", true, false},
        {200, "answer 3", false, false},
    };
    for (std::size_t i = 0; i < handed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(handed[i].first, i);
        EXPECT_EQ(handed[i].second.status, wants[i].status);
        EXPECT_EQ(handed[i].second.body, wants[i].body);
        EXPECT_EQ(handed[i].second.tooLarge, wants[i].tooLarge);
        EXPECT_EQ(handed[i].second.givenUp, wants[i].givenUp);
    }
    // Given up well before the silent answer would have come.
    EXPECT_LT(took, std::chrono::milliseconds(4000));

    // While fewer than giveUpOnceFinished have finished, a slow answer is waited for.
    silent.delayMs = 700;
    setFault(silent);
    options.giveUpAfterMs = 100;
    // With only two requests, at most one finishes before the slow one, which is fewer than 2, so
    // the 700 ms answer is waited for despite the 100 ms give-up.
    options.giveUpOnceFinished = 2;
    std::vector<BatchAnswer> waited(2);
    runRequestBatchEach(
        {item(1), BatchRequest{base() + "/fault", {}}}, options,
        [&](std::size_t i, BatchAnswer&& answer) { waited[i] = std::move(answer); });
    EXPECT_EQ(waited[0].body, "answer 1");
    EXPECT_EQ(waited[1].status, 200);
    EXPECT_EQ(waited[1].body, "too late");
    EXPECT_FALSE(waited[1].givenUp);
}

// A request body (not something the batch sends) arrives whole over HTTP/2.
TEST_F(Http2Test, RequestBodyArrivesWhole) {
    server_.setHttp2(true);
    ASSERT_TRUE(server_.start(&identity()));
    std::string form;
    // Each pair is "k" + i + "=v&", which comes to 38890 bytes over the 5000 pairs.
    for (int i = 0; i < 5000; ++i) {
        form += "k" + std::to_string(i) + "=v&";
    }
    CURL* easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    const std::string url = base() + "/item?n=3";
    std::string received;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // CURL_HTTP_VERSION_2TLS asks libcurl for HTTP/2 over TLS.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_CAINFO, caFile().c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    const CURLcode result = curl_easy_perform(easy);
    long version = 0;
    // The HTTP version is read before curl_easy_cleanup frees the handle.
    curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
    curl_easy_cleanup(easy);
    ASSERT_EQ(result, CURLE_OK);
    EXPECT_EQ(version, static_cast<long>(CURL_HTTP_VERSION_2_0));
    EXPECT_EQ(received, "answer 3");
    const auto seen = server_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, form);
    // POSTFIELDS makes libcurl send a form-urlencoded Content-Type, which arrives lower-cased over
    // HTTP/2.
    EXPECT_EQ(seen[0].header("content-type"), "application/x-www-form-urlencoded");
}

} // namespace
} // namespace pricewren
