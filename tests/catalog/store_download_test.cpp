#include "catalog/catalog_run.h"
#include "catalog/on_sale_list.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/globals/program_globals.h"
#include "tests/catalog/demo_store_fixture.h"
#include "tests/fakes/fake_window.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

using testing::DemoStoreTest;
using testing::ProgramEnded;

constexpr const char* searchPath = "/xsearch/store/zh_tw/usa/products";
constexpr const char* userAgent =
    "Mozilla/5.0 (Windows NT 6.2; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "QtWebEngine/5.6.0 Chrome/45.0.2454.101 Safari/537.36 EA Download Manager Origin/10.0.1.16631";

using OnSaleTest = DemoStoreTest;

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
        setUpGlobals();
        store->setOnSaleCount(c.onSale);
        store->clearRequests();
        fakes::FakeWindow window;

        fetchOnSaleList(window);

        const auto pages = requestsTo(searchPath);
        std::vector<std::string> starts;
        for (const auto& page : pages) {
            starts.push_back(RecordedRequest::parameter(page.query(), "start"));
            EXPECT_EQ(page.query(), "searchTerm=&filterQuery=price%3Aon-sale&start=" +
                                        starts.back() + "&rows=30");
        }
        EXPECT_EQ(starts, c.starts);
        std::string wantPaths;
        for (const auto& path : store->onSalePaths()) {
            wantPaths += path + "\r\n";
        }
        EXPECT_EQ(globals().onSalePaths, wantPaths);
        EXPECT_EQ(globals().onSaleTotal, formatInteger(c.onSale));
        EXPECT_EQ(window.captions(), std::vector<std::string>{"当前正在解析折扣数据...请稍候!"});
    }
}

TEST_F(OnSaleTest, HeadersAreTheFourInOrder) {
    fakes::FakeWindow window;
    fetchOnSaleList(window);
    const auto pages = requestsTo(searchPath);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(headerNames(pages[0]),
              (std::vector<std::string>{"Host", "User-Agent", "Accept", "Connection"}));
    EXPECT_EQ(pages[0].header("Host"), endpoint(Service::StoreApi).host);
    EXPECT_EQ(pages[0].header("User-Agent"), userAgent);
    EXPECT_EQ(pages[0].header("Accept"), "*/*");
    EXPECT_EQ(pages[0].header("Connection"), "keep-alive");
    EXPECT_EQ(pages[0].method, "GET");
}

TEST_F(OnSaleTest, AFailedFirstPageLeavesNothing) {
    DemoFault fault;
    fault.status = 500;
    store->setFault(searchPath, fault);
    fakes::FakeWindow window;
    fetchOnSaleList(window);
    EXPECT_EQ(requestsTo(searchPath).size(), 1u);
    EXPECT_EQ(globals().onSalePaths, "");
    EXPECT_EQ(globals().onSaleTotal, "");
    EXPECT_TRUE(messages.empty());
}

// A store that answers full pages for ever: the paging still ends.
TEST_F(OnSaleTest, EndlessFullPagesStillEnd) {
    struct Case {
        const char* name;
        bool freshPaths; // each page brings 30 paths never seen before
        std::size_t asked;
    };
    const Case cases[] = {{"the same 30 paths on every page", false, 2},
                          {"new paths on every page, a huge total", true, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpGlobals();
        LoopbackServer server([&c](const RecordedRequest& request) {
            const std::string start = RecordedRequest::parameter(request.query(), "start");
            std::string games =
                "{\"games\":{\"numVisible\":30,\"numFound\":\"99999999\",\"game\":[";
            for (int k = 0; k < 30; ++k) {
                games += concatTexts({k ? "," : "", "{\"path\":\"/p/", c.freshPaths ? start : "0",
                                      "/", formatInteger(k), "\"}"});
            }
            ServerResponse response;
            response.body = games + "]}}";
            return response;
        });
        ASSERT_TRUE(server.start());
        overrideEndpoint(Service::StoreApi, {"http", "127.0.0.1:" + formatInteger(server.port())});
        fakes::FakeWindow window;
        fetchOnSaleList(window);
        EXPECT_EQ(server.requests().size(), c.asked);
        EXPECT_EQ(globals().onSaleTotal, "99999999");
        server.stop();
    }
}

// Scripted search pages on a plain loopback server: what ends the paging and what stays.
TEST_F(OnSaleTest, PagingStopsAtTheFirstPageThatIsNotAFullParsedAnswer) {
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
        setUpGlobals();
        LoopbackServer server([&c](const RecordedRequest& request) {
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
            if (page.numVisible) {
                games += concatTexts({"\"numVisible\":", page.numVisible, ","});
            }
            if (page.numFound) {
                games += concatTexts({"\"numFound\":\"", page.numFound, "\","});
            }
            games += "\"game\":[";
            for (int k = 0; k < page.products; ++k) {
                games += concatTexts({k ? "," : "", "{\"path\":\"/p/", formatInteger(start), "/",
                                      formatInteger(k), "\"}"});
            }
            response.body = "{\"games\":{" + games + "]}}";
            return response;
        });
        ASSERT_TRUE(server.start());
        overrideEndpoint(Service::StoreApi, {"http", "127.0.0.1:" + formatInteger(server.port())});
        fakes::FakeWindow window;

        fetchOnSaleList(window);

        EXPECT_EQ(server.requests().size(), c.asked);
        std::string wantPaths;
        for (std::size_t p = 0; p < c.pages.size() && p < c.asked; ++p) {
            const Page& page = c.pages[p];
            if (page.status != 200 || !page.json) {
                break;
            }
            for (int k = 0; k < page.products; ++k) {
                wantPaths += concatTexts({"/p/", formatInteger(static_cast<long long>(p) * 30), "/",
                                          formatInteger(k), "\r\n"});
            }
        }
        EXPECT_EQ(std::count(globals().onSalePaths.begin(), globals().onSalePaths.end(), '\n'),
                  static_cast<long>(c.paths));
        EXPECT_EQ(globals().onSalePaths, wantPaths);
        EXPECT_EQ(globals().onSaleTotal, c.total);
        EXPECT_TRUE(messages.empty());
        server.stop();
    }
}

class CatalogRunTest : public DemoStoreTest {
protected:
    void SetUp() override {
        DemoStoreTest::SetUp();
        globals().dataRegionCode = "TW";
        globals().nameLanguage = "繁中";
        globals().titleText = "Pricewren Ver.1.4.1";
    }
    std::string catalogUrlPath() const { return DemoStore::catalogPath("TW", true); }
    void writeLocalCatalog(const std::string& text) {
        std::ofstream(folder / "origin_data.json", std::ios::binary) << text;
    }
};

TEST_F(CatalogRunTest, DownloadIsDecompressedAndListedWithItsHeaders) {
    fakes::FakeWindow window;
    bool ratesLoaded = false;
    catalogRun(window, {[&] { ratesLoaded = window.isWindowEnabled() == false; }});

    const auto asked = requestsTo(catalogUrlPath());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(headerNames(asked[0]), (std::vector<std::string>{"Host", "User-Agent", "Accept",
                                                               "Accept-Encoding", "Connection"}));
    EXPECT_EQ(asked[0].header("Accept-Encoding"), "gzip,deflate");
    EXPECT_EQ(asked[0].header("User-Agent"), userAgent);
    EXPECT_TRUE(ratesLoaded); // rates are loaded once the window is disabled
    EXPECT_GT(window.list().rowCount(), 0);
    // Progress captions (bytes received) may come between the first two on a slow link.
    std::vector<std::string> captions;
    for (const auto& caption : window.captions()) {
        if (caption.rfind("当前下载最新的商店数据...请稍候! - 下载速度取决于当前网络环境 - 已接收 ",
                          0) != 0) {
            captions.push_back(caption);
        }
    }
    ASSERT_GE(captions.size(), 4u);
    EXPECT_EQ(captions[0], "当前下载最新的商店数据...请稍候! - 下载速度取决于当前网络环境");
    EXPECT_EQ(captions[1], "当前正在加载数据...请稍候!");
    EXPECT_EQ(captions[2], "当前解析大量数据...请稍候!");
    EXPECT_EQ(captions.back().rfind("Pricewren Ver.1.4.1  -  游戏本体:", 0), 0u);
    for (const auto& m : messages) {
        EXPECT_EQ(m.title, "本店招待 [限时免费]");
    }
}

TEST_F(CatalogRunTest, FailedDownloadsFallBackToTheLocalFile) {
    struct Case {
        const char* name;
        int status; // 0: nothing listens on the store's port
        bool garbage = false;
        bool truncated = false;
    };
    // A 200 answer whose body is no gzip is as useless as no answer.
    const Case cases[] = {{"not modified", 304},
                          {"not found", 404},
                          {"refused", 0},
                          {"200 with a body that does not decompress", 200, true},
                          {"200 with a gzip body cut in half", 200, false, true}};
    writeLocalCatalog(R"({"offers":[{"offerId":"LOCAL-1","offerType":"Base Game",)"
                      R"("countries":{"isPurchasable":"Y"}}]})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpGlobals();
        globals().dataRegionCode = "TW";
        messages.clear();
        store->clearFaults();
        if (c.status) {
            DemoFault fault;
            fault.status = c.status == 200 ? 0 : c.status;
            fault.garbageBody = c.garbage;
            fault.truncateGzip = c.truncated;
            store->setFault(DemoStore::catalogPath("TW", false), fault);
        } else {
            LoopbackServer closed([](const RecordedRequest&) { return ServerResponse{}; });
            ASSERT_TRUE(closed.start());
            const int port = closed.port();
            closed.stop();
            overrideEndpoint(Service::StoreApi, {"http", "127.0.0.1:" + formatInteger(port)});
        }
        fakes::FakeWindow window;
        catalogRun(window);
        ASSERT_GE(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "最新商店数据加载失败,将使用本地数据");
        EXPECT_EQ(messages[0].title, "提示");
        ASSERT_EQ(window.list().rowCount(), 1);
        EXPECT_EQ(window.list().cell(0, column::offerId), "LOCAL-1");
        EXPECT_EQ(window.caption(), "  -  游戏本体:1 DLC:0 同捆包:0 内购:0 订阅:0 正在打折:");
        store->pointEndpointsHere();
    }
}

TEST_F(CatalogRunTest, NoDownloadAndNoFileEndsTheProgram) {
    DemoFault fault;
    fault.status = 404;
    store->setFault(catalogUrlPath(), fault);
    fakes::FakeWindow window;
    EXPECT_THROW(catalogRun(window), ProgramEnded);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "商店数据加载失败,请重试!");
    EXPECT_EQ(messages[0].title, "错误");
    EXPECT_EQ(window.list().rowCount(), 0);
}

TEST_F(CatalogRunTest, UnparsableCatalogsEndTheProgram) {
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
        setUpGlobals();
        globals().dataRegionCode = "TW";
        globals().nameLanguage = "繁中";
        messages.clear();
        store->setFault(catalogUrlPath(), c.fault);
        std::filesystem::remove(folder / "origin_data.json");
        if (c.localFile) {
            writeLocalCatalog(c.localFile);
        }
        fakes::FakeWindow window;
        EXPECT_THROW(catalogRun(window), ProgramEnded);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().text, "数据解析失败!");
        EXPECT_EQ(messages.back().title, "发生错误");
    }
}

TEST_F(CatalogRunTest, GarbageDownloadWithoutAFileEndsAsNoCatalog) {
    DemoFault garbage;
    garbage.garbageBody = true;
    store->setFault(catalogUrlPath(), garbage);
    fakes::FakeWindow window;
    EXPECT_THROW(catalogRun(window), ProgramEnded);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "商店数据加载失败,请重试!");
    EXPECT_EQ(messages[0].title, "错误");
}

TEST_F(CatalogRunTest, AFailureInsideTheRunShowsTheParseFailureAndEnds) {
    fakes::FakeWindow window;
    const CatalogRunHooks throwing{[] { throw std::runtime_error("out of memory"); }};
    EXPECT_THROW(catalogRun(window, throwing), ProgramEnded);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "数据解析失败!");
    EXPECT_EQ(messages[0].title, "发生错误");
}

} // namespace
} // namespace pricewren
