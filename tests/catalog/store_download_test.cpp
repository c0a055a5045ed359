/*
 * Tests the two network fetches of a catalog run against the demo store fixture and against
 * scripted loopback servers: the paged on-sale search, and the catalog download with its
 * local-file fallback. OnSaleTest wraps fetchOnSaleList and keeps the captions it reports.
 * CatalogRunTest builds a CatalogSource for region TW in the fixture's folder, wraps fetchCatalog,
 * and hands a fetched text on to listCatalog through a ListingSink. Each case is shaped either by
 * faults set on a store path or by pointing the StoreApi endpoint at another server, and
 * requestsTo reads back what the store received.
 */
#include "catalog/catalog_listing.h"
#include "catalog/catalog_run.h"
#include "catalog/on_sale_list.h"
#include "platform/platform.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "tests/catalog/demo_store_fixture.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <stop_token>
#include <thread>

namespace pricewren {
namespace {

using testing::DemoStoreTest;

// The search path that every on-sale page request goes to; requestsTo matches recorded requests
// against it, and the query is checked on its own.
constexpr const char* searchPath = "/xsearch/store/zh_tw/usa/products";
// The exact User-Agent that both the on-sale pages and the catalog download must send, compared as
// a whole string.
constexpr const char* userAgent =
    "Mozilla/5.0 (Windows NT 6.2; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "QtWebEngine/5.6.0 Chrome/45.0.2454.101 Safari/537.36 EA Download Manager Origin/10.0.1.16631";

// Runs fetchOnSaleList against whatever the StoreApi endpoint points at: the demo store by
// default, or a loopback server that a test sets.
class OnSaleTest : public DemoStoreTest {
protected:
    // The on-sale list from the store the endpoints point at, with the captions it reported.
    OnSaleList fetch() {
        // Cleared first so that each fetch's captions can be compared alone, because the paging
        // test fetches many times on one fixture.
        captions.clear();
        // The empty braces are a default stop token, so this fetch is never stopped; the callback
        // records each caption in order.
        return fetchOnSaleList(endpoint(Service::StoreApi), {},
                               [this](std::string caption) { captions.push_back(caption); });
    }
    std::vector<std::string> captions;
};

// The paths of a list, in a fixed order to compare with.
std::vector<std::string> sorted(std::vector<std::string> paths) {
    // Sorting both sides lets the lists be compared whatever order the pages were merged in.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The expected starts trace the rule: after a full page of 30, another page is asked for only
// while start + 30 stays below the total. For 65, the pages at 0 and 30 are full and 30 and 60 are
// below 65, so 60 is asked and its 5 products end it. For 60, the next start 60 equals the total,
// so two pages suffice. For 29 and 0, only the first page is needed.
TEST_F(OnSaleTest, PagesAreAskedForUntilAShortPage) {
    struct Case {
        int onSale;
        std::vector<std::string> starts;
    };
    const Case cases[] = {
        {65, {"0", "30", "60"}}, {60, {"0", "30"}}, // the next start would reach the total
        {61, {"0", "30", "60"}}, {29, {"0"}},       {0, {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onSale);
        // Each case sets the store's on-sale count and forgets earlier requests, so requestsTo
        // sees only this case's pages.
        store->setOnSaleCount(c.onSale);
        store->clearRequests();

        const OnSaleList list = fetch();

        const auto pages = requestsTo(searchPath);
        std::vector<std::string> starts;
        for (const auto& page : pages) {
            starts.push_back(RecordedRequest::parameter(page.query(), "start"));
            // Every page must carry the same four parameters in this order with only start
            // varying, so a change of order or encoding fails here.
            EXPECT_EQ(page.query(), "searchTerm=&filterQuery=price%3Aon-sale&start=" +
                                        starts.back() + "&rows=30");
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(sorted(list.paths.paths()), sorted(store->onSalePaths()));
        EXPECT_EQ(list.total, formatInteger(c.onSale));
        // Exactly one caption is expected for the whole fetch, however many pages were asked for.
        EXPECT_EQ(captions, std::vector<std::string>{"当前正在解析折扣数据...请稍候!"});
    }
}

TEST_F(OnSaleTest, HeadersAreTheFourInOrder) {
    fetch();
    const auto pages = requestsTo(searchPath);
    ASSERT_FALSE(pages.empty());
    // Only these four headers, in this order; the search sends no Accept-Encoding, unlike the
    // catalog download.
    EXPECT_EQ(headerNames(pages[0]),
              (std::vector<std::string>{"Host", "User-Agent", "Accept", "Connection"}));
    // Host must be the configured endpoint's host, which here is the demo store's address.
    EXPECT_EQ(pages[0].header("Host"), endpoint(Service::StoreApi).host);
    EXPECT_EQ(pages[0].header("User-Agent"), userAgent);
    EXPECT_EQ(pages[0].header("Accept"), "*/*");
    EXPECT_EQ(pages[0].header("Connection"), "keep-alive");
    EXPECT_EQ(pages[0].method, "GET");
}

// A 500 on the first page ends the fetch at once: no second request, no paths, an empty total, and
// messages stays empty.
TEST_F(OnSaleTest, AFailedFirstPageLeavesNothing) {
    DemoFault fault;
    fault.status = 500;
    store->setFault(searchPath, fault);
    const OnSaleList list = fetch();
    EXPECT_EQ(requestsTo(searchPath).size(), 1u);
    EXPECT_TRUE(list.paths.empty());
    EXPECT_EQ(list.total, "");
    EXPECT_TRUE(messages.empty());
}

// A store that answers full pages for ever: the paging still ends.
TEST_F(OnSaleTest, EndlessFullPagesStillEnd) {
    // Every page claims 30 visible and a total far beyond any start, so neither the short-page
    // rule nor the total rule ends the paging. The expected counts show what does: repeated paths
    // stop it once the second page brings nothing new, and fresh paths run until 1000 pages have
    // been asked for.
    struct Case {
        const char* name;
        bool freshPaths; // each page brings 30 paths never seen before
        std::size_t asked;
    };
    const Case cases[] = {{"the same 30 paths on every page", false, 2},
                          {"new paths on every page, a huge total", true, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&c](const RecordedRequest& request) {
            const std::string start = RecordedRequest::parameter(request.query(), "start");
            std::string games =
                "{\"games\":{\"numVisible\":30,\"numFound\":\"99999999\",\"game\":[";
            for (int k = 0; k < 30; ++k) {
                // With freshPaths, the start goes into each path, so every page adds 30 new ones;
                // without it, every page repeats /p/0/0 to /p/0/29.
                games += concatTexts({k ? "," : "", "{\"path\":\"/p/", c.freshPaths ? start : "0",
                                      "/", formatInteger(k), "\"}"});
            }
            ServerResponse response;
            response.body = games + "]}}";
            return response;
        });
        ASSERT_TRUE(server.start());
        // Points the store API at this loopback server; each later case overwrites the override
        // with its own port.
        overrideEndpoint(Service::StoreApi, {"http", "127.0.0.1:" + formatInteger(server.port())});
        const OnSaleList list = fetch();
        EXPECT_EQ(server.requests().size(), c.asked);
        // The total is kept as the page's numFound text, whatever the number of pages.
        EXPECT_EQ(list.total, "99999999");
        server.stop();
    }
}

// Scripted search pages on a plain loopback server: what ends the paging and what stays.
TEST_F(OnSaleTest, PagingStopsAtTheFirstPageThatIsNotAFullParsedAnswer) {
    // One scripted answer; json set to false replaces the whole body with an HTML text but keeps
    // the status.
    struct Page {
        int status;
        const char* numVisible; // nullptr: the member is missing
        const char* numFound;   // nullptr: the member is missing
        int products;
        bool json = true;
    };
    struct Case {
        const char* name;
        std::vector<Page> pages; // by start / 30; a page beyond them answers 404
        std::size_t asked;
        std::size_t paths;
        const char* total;
    };
    // In the decimals case, numVisible 30.0, 3e1, a space-led 30 and 0.3e2 all count as 30, so
    // paging under the 999 total continues until the page saying 3. In the 4.5e1 case the total
    // reads as 45, so after the page at 30 the next start 60 reaches it, yet the text 4.5e1 is
    // what is kept. A page without numVisible still gives its paths but ends the paging, and one
    // without numFound empties the total.
    const Case cases[] = {
        {"missing numVisible ends after its paths",
         {{200, "30", "65", 30}, {200, nullptr, "64", 2}},
         2,
         32,
         "64"},
        {"a later failure keeps the earlier total",
         {{200, "30", "65", 30}, {404, "30", "99", 30}},
         2,
         30,
         "65"},
        {"an answer that is not JSON",
         {{200, "30", "65", 30}, {200, "30", "99", 30, false}},
         2,
         30,
         "65"},
        {"numVisible decides, not the products",
         {{200, "30", "40", 3}, {200, "29", "41", 29}},
         2,
         32,
         "41"},
        {"more than 30 is no full page",
         {{200, "31", "70", 31}, {200, "30", "70", 30}},
         1,
         31,
         "70"},
        {"a number with decimals or an exponent",
         {{200, "30.0", "999", 1},
          {200, "3e1", "999", 1},
          {200, " 30", "999", 1},
          {200, "0.3e2", "999", 1},
          {200, "3", "999", 1}},
         5,
         5,
         "999"},
        {"the next start at the total ends it",
         {{200, "30", "60", 30}, {200, "30", "60", 30}, {200, "0", "60", 0}},
         2,
         60,
         "60"},
        {"a total read as a number",
         {{200, "30", "4.5e1", 30}, {200, "30", "4.5e1", 30}, {200, "0", "60", 0}},
         2,
         60,
         "4.5e1"},
        {"a missing total empties it", {{200, "30", "65", 30}, {200, "5", nullptr, 5}}, 2, 35, ""},
        {"a failed first page", {{500, "30", "65", 30}}, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&c](const RecordedRequest& request) {
            // The start parameter picks the scripted page, so start 60 is index 2; any index past
            // the script answers 404, which also catches an extra request.
            const int start = leadingInteger(RecordedRequest::parameter(request.query(), "start"));
            const auto index = static_cast<std::size_t>(start / 30);
            ServerResponse response;
            if (index >= c.pages.size()) {
                response.status = 404;
                return response;
            }
            const Page& page = c.pages[index];
            response.status = page.status;
            if (!page.json) {
                response.body = "<html>busy</html>";
                return response;
            }
            std::string games;
            // numVisible is written unquoted, so its text is read as a JSON number, while numFound
            // is always a quoted string.
            if (page.numVisible) {
                games += concatTexts({"\"numVisible\":", page.numVisible, ","});
            }
            if (page.numFound) {
                games += concatTexts({"\"numFound\":\"", page.numFound, "\","});
            }
            games += "\"game\":[";
            for (int k = 0; k < page.products; ++k) {
                // Paths embed the request's start, so they stay distinct across pages and the
                // expected list below can rebuild them from the page index.
                games += concatTexts({k ? "," : "", "{\"path\":\"/p/", formatInteger(start), "/",
                                      formatInteger(k), "\"}"});
            }
            response.body = "{\"games\":{" + games + "]}}";
            return response;
        });
        ASSERT_TRUE(server.start());
        overrideEndpoint(Service::StoreApi, {"http", "127.0.0.1:" + formatInteger(server.port())});
        const OnSaleList list = fetch();

        EXPECT_EQ(server.requests().size(), c.asked);
        std::vector<std::string> wantPaths;
        // Expected paths come from each asked page up to the first non-200 or non-JSON one,
        // because a failed page adds nothing and ends the paging.
        for (std::size_t p = 0; p < c.pages.size() && p < c.asked; ++p) {
            const Page& page = c.pages[p];
            if (page.status != 200 || !page.json) {
                break;
            }
            for (int k = 0; k < page.products; ++k) {
                wantPaths.push_back(concatTexts(
                    {"/p/", formatInteger(static_cast<long long>(p) * 30), "/", formatInteger(k)}));
            }
        }
        EXPECT_EQ(list.paths.size(), c.paths);
        EXPECT_EQ(sorted(list.paths.paths()), sorted(wantPaths));
        EXPECT_EQ(list.total, c.total);
        // None of these pages, failed ones included, may raise a message for the user.
        EXPECT_TRUE(messages.empty());
        server.stop();
    }
}

// A token stopped before the call must keep fetchOnSaleList from sending even the first page, and
// must leave both outputs empty.
TEST_F(OnSaleTest, AStopAskedForBeforehandAsksForNothing) {
    std::stop_source stop;
    stop.request_stop();
    store->clearRequests();
    const OnSaleList list = fetchOnSaleList(endpoint(Service::StoreApi), stop.get_token());
    EXPECT_TRUE(requestsTo(searchPath).empty());
    EXPECT_TRUE(list.paths.empty());
    EXPECT_EQ(list.total, "");
}

class CatalogRunTest : public DemoStoreTest {
protected:
    // Every source is region TW in the fixture's folder, where the local catalog file lives; the
    // language picks which catalog file is asked for, and the fallback test passes an empty one.
    CatalogSource source(const char* language = "繁中") const {
        CatalogSource s;
        s.regionCode = "TW";
        s.nameLanguage = language;
        s.store = endpoint(Service::StoreApi);
        s.dataFolder = folder.string();
        return s;
    }
    // The path the default source downloads from, where the tests set their faults.
    std::string catalogUrlPath() const { return DemoStore::catalogPath("TW", true); }
    void writeLocalCatalog(const std::string& text) {
        // Writes origin_data.json in the data folder, the file a failed download falls back to;
        // binary mode keeps the bytes exactly as given.
        std::ofstream(folder / "origin_data.json", std::ios::binary) << text;
    }

    // Fetches the catalog, noting the captions it reported.
    CatalogFetch fetch(const CatalogSource& from, std::stop_token stop = {}) {
        // The callback appends under captionMutex, so appends can never interleave; captions are
        // cleared first so only this fetch's remain.
        captions.clear();
        return fetchCatalog(from, stop, [this](std::string caption) {
            std::lock_guard lock(captionMutex);
            captions.push_back(std::move(caption));
        });
    }

    // Lists a fetched catalog: the rows, the listing, the captions it reported.
    struct Listed {
        CatalogListing listing;
        std::vector<GameRow> rows;
        std::vector<std::string> captions;
    };
    // Feeds the fetched text to listCatalog with empty on-sale paths and default-constructed
    // arguments, gathering rows from every batch in order. The text is moved out of fetched, so a
    // fetch can be listed only once.
    static Listed list(CatalogFetch& fetched) {
        Listed out;
        ListingSink sink;
        sink.caption = [&out](std::string caption) { out.captions.push_back(caption); };
        sink.rows = [&out](std::vector<GameRow> rows) {
            out.rows.insert(out.rows.end(), rows.begin(), rows.end());
        };
        out.listing = listCatalog(std::move(fetched.text), OnSalePaths(), {}, {}, sink);
        return out;
    }

    std::mutex captionMutex;
    std::vector<std::string> captions;
};

// A clean download: the origin is Download with an empty failure text, and the single request
// carries five headers with gzip and deflate accepted.
TEST_F(CatalogRunTest, DownloadIsDecompressedAndListedWithItsHeaders) {
    CatalogFetch fetched = fetch(source());
    EXPECT_EQ(fetched.origin, CatalogOrigin::Download);
    EXPECT_EQ(fetched.downloadFailure, "");

    const auto asked = requestsTo(catalogUrlPath());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(headerNames(asked[0]), (std::vector<std::string>{"Host", "User-Agent", "Accept",
                                                               "Accept-Encoding", "Connection"}));
    EXPECT_EQ(asked[0].header("Accept-Encoding"), "gzip,deflate");
    EXPECT_EQ(asked[0].header("User-Agent"), userAgent);
    // The text must be the decompressed catalog JSON itself, compared with the store's
    // uncompressed copy.
    EXPECT_EQ(fetched.text.view(), store->catalog(true).json);

    // The download caption first; progress captions (bytes received) may follow on a slow link.
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions[0], "当前下载最新的商店数据...请稍候! - 下载速度取决于当前网络环境");
    for (std::size_t i = 1; i < captions.size(); ++i) {
        // rfind at position 0 looks only at the start, so this checks each progress caption as a
        // prefix.
        EXPECT_EQ(captions[i].rfind(
                      "当前下载最新的商店数据...请稍候! - 下载速度取决于当前网络环境 - 已接收 ", 0),
                  0u)
            << captions[i];
    }

    const Listed listed = list(fetched);
    EXPECT_GT(listed.rows.size(), 0u);
    ASSERT_GE(listed.captions.size(), 2u);
    EXPECT_EQ(listed.captions[0], "当前解析大量数据...请稍候!");
    // The summary is checked only by its prefix, the version label followed by the base-game
    // label, because the counts depend on the store's catalog.
    EXPECT_EQ(summaryCaption("Pricewren Ver.1.4.1", listed.listing.counts, "")
                  .rfind("Pricewren Ver.1.4.1  -  游戏本体:", 0),
              0u);
    EXPECT_TRUE(messages.empty());
}

// Each way of failing to download must fall back to the same local file and be told to the user as
// the text that downloadProblemText gives for it; any non-empty downloadFailure is accepted.
TEST_F(CatalogRunTest, FailedDownloadsFallBackToTheLocalFile) {
    struct Case {
        const char* name;
        int status; // 0: nothing listens on the store's port
        bool garbage = false;
        bool truncated = false;
        const char* told = ""; // what the user is told of the failure
    };
    // A 200 answer whose body is no gzip is as useless as no answer.
    const Case cases[] = {
        {"not modified", 304, false, false, "商店返回了 HTTP 304"},
        {"not found", 404, false, false, "商店返回了 HTTP 404"},
        {"refused", 0, false, false, "网络错误,无法连接商店"},
        {"200 with a body that does not decompress", 200, true, false,
         "商店发来的数据不完整或已损坏"},
        {"200 with a gzip body cut in half", 200, false, true, "商店发来的数据不完整或已损坏"}};
    // One purchasable base game, so a single row with offer id LOCAL-1 proves the rows came from
    // this file.
    writeLocalCatalog(R"({"offers":[{"offerId":"LOCAL-1","offerType":"Base Game",)"
                      R"("countries":{"isPurchasable":"Y"}}]})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->clearFaults();
        if (c.status) {
            DemoFault fault;
            // A 200 case leaves the fault's status at 0, as the garbage-only test does, so only
            // the body is spoiled, either as garbage or as a gzip stream cut short.
            fault.status = c.status == 200 ? 0 : c.status;
            fault.garbageBody = c.garbage;
            fault.truncateGzip = c.truncated;
            // source("") downloads from catalogPath("TW", false), so the fault must be set there;
            // otherwise the 304 and 404 cases would download successfully.
            store->setFault(DemoStore::catalogPath("TW", false), fault);
        } else {
            // Starting a server only to learn a free port and then stopping it leaves a port where
            // the connection is refused.
            LoopbackServer closed([](const RecordedRequest&) { return ServerResponse{}; });
            ASSERT_TRUE(closed.start());
            const int port = closed.port();
            closed.stop();
            overrideEndpoint(Service::StoreApi, {"http", "127.0.0.1:" + formatInteger(port)});
        }
        CatalogFetch fetched = fetch(source(""));
        EXPECT_EQ(fetched.origin, CatalogOrigin::LocalFile);
        EXPECT_TRUE(isFallback(fetched.origin));
        EXPECT_NE(fetched.downloadFailure, "");
        EXPECT_EQ(downloadProblemText(fetched), c.told);
        const Listed listed = list(fetched);
        ASSERT_EQ(listed.rows.size(), 1u);
        EXPECT_EQ(listed.rows[0][column::offerId], "LOCAL-1");
        // An empty version leaves the caption starting with its separator; the counts are one base
        // game and zero of every other kind.
        EXPECT_EQ(summaryCaption("", listed.listing.counts, ""),
                  "  -  游戏本体:1 DLC:0 同捆包:0 内购:0 订阅:0 正在打折:未知");
        // Points the endpoints back at the demo store after the refused case moved them, so the
        // next case downloads from the store again.
        store->pointEndpointsHere();
    }
}

// The test writes no local file, so a 404 leaves nothing: origin None, the failure as HTTP 404
// with its status and problem kind, no text, and no fallback.
TEST_F(CatalogRunTest, NoDownloadAndNoFileIsNoCatalog) {
    DemoFault fault;
    fault.status = 404;
    store->setFault(catalogUrlPath(), fault);
    const CatalogFetch fetched = fetch(source());
    EXPECT_EQ(fetched.origin, CatalogOrigin::None);
    EXPECT_EQ(fetched.downloadFailure, "HTTP 404");
    EXPECT_EQ(fetched.problem, DownloadProblem::HttpStatus);
    EXPECT_EQ(fetched.httpStatus, 404);
    EXPECT_TRUE(fetched.text.empty());
    EXPECT_FALSE(isFallback(fetched.origin));
    EXPECT_TRUE(messages.empty());
}

// A local file that is read but holds no usable JSON still reports LocalFile as its origin; only
// listing finds it unparsed, with no rows.
TEST_F(CatalogRunTest, UnparsableLocalCatalogsListNothing) {
    struct Case {
        const char* name;
        DemoFault fault;
        const char* localFile; // nullptr: none
    };
    DemoFault missing;
    missing.status = 404;
    const Case cases[] = {
        {"empty local file", missing, ""},
        {"local file without JSON", missing, "offers: none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setFault(catalogUrlPath(), c.fault);
        // Removed first so that a file from an earlier case never carries over into the next one.
        std::filesystem::remove(folder / "origin_data.json");
        if (c.localFile) {
            writeLocalCatalog(c.localFile);
        }
        CatalogFetch fetched = fetch(source());
        EXPECT_EQ(fetched.origin, CatalogOrigin::LocalFile);
        const Listed listed = list(fetched);
        EXPECT_FALSE(listed.listing.parsed);
        EXPECT_TRUE(listed.rows.empty());
    }
}

// A body that is not gzip, with no local file written, gives no catalog, and the failure text says
// why.
TEST_F(CatalogRunTest, GarbageDownloadWithoutAFileIsNoCatalog) {
    DemoFault garbage;
    garbage.garbageBody = true;
    store->setFault(catalogUrlPath(), garbage);
    const CatalogFetch fetched = fetch(source());
    EXPECT_EQ(fetched.origin, CatalogOrigin::None);
    EXPECT_EQ(fetched.downloadFailure, "the body is no whole gzip stream");
}

TEST_F(CatalogRunTest, AStopDuringTheDownloadEndsItWithoutAFallback) {
    // The local file is there, but a stopped start-up reads nothing more.
    writeLocalCatalog(R"({"offers":[]})");
    // The delay holds the answer far beyond the test's run, so only the stop can end the fetch.
    DemoFault slow;
    slow.delayMs = 20000; // far longer than the test may take
    store->setFault(catalogUrlPath(), slow);
    std::stop_source stop;
    // Polls every 5 ms until the store has recorded the request, so the stop lands mid-download
    // rather than before the download starts.
    std::thread stopper([&] {
        // The stop comes once the request has reached the store.
        while (requestsTo(catalogUrlPath()).empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stop.request_stop();
    });
    const CatalogFetch fetched = fetch(source(), stop.get_token());
    stopper.join();
    // Stopped, not LocalFile: a stop skips the fallback even though a local file exists, and
    // keepDownload declines to keep the empty result.
    EXPECT_EQ(fetched.origin, CatalogOrigin::Stopped);
    EXPECT_TRUE(fetched.text.empty());
    EXPECT_FALSE(keepDownload(source(), fetched));
    // Removes the delay so no later request on this fixture waits on it.
    store->clearFaults();
}

} // namespace
} // namespace pricewren
