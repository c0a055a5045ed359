// Asking the rate sites of the demo store, one currency at a time.

#include "rates/rate_sources.h"
#include "support/core/numbers.h"
#include "tests/rates/rate_site_fixture.h"
#include "tools/demo_store/demo_pages.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

using testing::AskingLog;
using testing::RateSiteTest;
using testing::refusedSite;
using testing::siteAnswering;
using testing::siteFailingFor;
using testing::siteWithoutRateRow;

// Header lists are compared whole, so each user-agent string must match to the character; ua84
// goes to selector 0 and the euro file, ua74 to selectors 1 to 3.
constexpr const char* ua84 = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                             "like Gecko) Chrome/84.0.4147.89 Safari/537.36";
constexpr const char* ua74 = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                             "like Gecko) Chrome/74.0.3729.108 Safari/537.36";

using Headers = std::vector<std::pair<std::string, std::string>>;

// Each selector must send exactly one request, and its headers are compared as an ordered vector,
// so a reordered or extra header fails just as a wrong value does.
TEST_F(RateSiteTest, EachSiteIsAskedExactlyAsItExpects) {
    const std::string secure = "127.0.0.1:" + std::to_string(store->httpsPort());
    const std::string plain = "127.0.0.1:" + std::to_string(store->httpPort());
    struct Case {
        int selector;
        bool tls;
        std::string method;
        std::string target;
        Headers headers;
        std::string body;
        const char* vndRate; // the demo site's VND figure, read and rounded
    };
    // Selectors 0 and 2 use TLS and 1 and 3 plain HTTP. Only 3 posts a form, and its
    // Content-Length of 21 is the length of from=CNY&to=VND&num=1, which is 8 + 7 + 6 characters.
    // For selector 2, the figure 3,454.7071 kept to six significant digits gives 3454.71.
    const Case cases[] = {
        {0,
         true,
         "GET",
         "/hl/?from=CNY&to=VND&q=1",
         {{"Host", secure}, {"User-Agent", ua84}, {"Accept", "*/*"}, {"Connection", "keep-alive"}},
         "",
         "3456.78"},
        // This one answers in GBK.
        {1,
         false,
         "GET",
         "/hl.asp?from=CNY&to=VND&q=1",
         {{"Host", plain}, {"User-Agent", ua74}, {"Accept", "*/*"}, {"Connection", "keep-alive"}},
         "",
         "3459.2"},
        // Its page groups thousands: "3,454.7071".
        {2,
         true,
         "GET",
         "/CNY_VND/1",
         {{"Host", secure},
          {"User-Agent", ua74},
          {"Accept", "*/*"},
          {"Referer", "https://" + secure + "/"},
          {"Connection", "keep-alive"}},
         "",
         "3454.71"},
        {3,
         false,
         "POST",
         "/",
         {{"Host", plain},
          {"User-Agent", ua74},
          {"Accept", "*/*"},
          {"Referer", "http://" + plain + "/"},
          {"Origin", "http://" + plain},
          {"Connection", "keep-alive"},
          {"Content-Type", "application/x-www-form-urlencoded"},
          // What HTTP itself needs for a body.
          {"Content-Length", "21"}},
         "from=CNY&to=VND&num=1",
         "3460.93"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        // Cleared for each case so that requests[0] is this selector's only request.
        store->clearRequests();
        AskingLog status;
        // status.asking() gives fetchRate a progress hook, and the checks below expect exactly one
        // text for the one currency asked.
        EXPECT_EQ(
            fetchRate(rateSourceAt(c.selector), "VND", configuredRateEndpoints(), status.asking()),
            c.vndRate);

        const std::vector<RecordedRequest> requests = store->requests();
        ASSERT_EQ(requests.size(), 1u);
        const RecordedRequest& request = requests[0];
        EXPECT_EQ(request.tls, c.tls);
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.headers, c.headers);
        EXPECT_EQ(request.body, c.body);

        ASSERT_EQ(status.texts().size(), 1u);
        EXPECT_EQ(status.texts()[0], "正在查询 VND 的汇率");
    }
}

TEST_F(RateSiteTest, AFailedCurrencyGivesZeroForItselfOnly) {
    struct Case {
        RateSite site;
        RateSiteSwitch failure;
    };
    const Case cases[] = {
        {RateSite::Cha123, siteFailingFor("JPY")},
        {RateSite::Ip138, siteFailingFor("JPY")},
        {RateSite::Guzhi91, siteFailingFor("JPY")},
        {RateSite::Cha55, siteFailingFor("JPY")},
    };
    for (const Case& c : cases) {
        // RateSite values serve as selectors here, so the cast gives the selector of the same site
        // whose switch is set.
        const int selector = static_cast<int>(c.site);
        SCOPED_TRACE(selector);
        store->setRateSiteSwitch(c.site, c.failure);
        const auto chosen = rateSourceAt(selector);
        const RateEndpoints endpoints = configuredRateEndpoints();
        // KRW is asked before and after the failing JPY to show the failure leaves nothing behind;
        // the check against "0" rules out both calls failing alike.
        const std::string before = fetchRate(chosen, "KRW", endpoints);
        EXPECT_EQ(fetchRate(chosen, "JPY", endpoints), "0");
        // The next call starts afresh, and asks the same site again.
        EXPECT_EQ(fetchRate(chosen, "KRW", endpoints), before);
        EXPECT_NE(before, "0");
        // An empty switch puts the site back to normal answers before the next case.
        store->setRateSiteSwitch(c.site, {});
    }
}

TEST_F(RateSiteTest, SiteFailuresGiveZero) {
    struct Case {
        const char* name;
        RateSiteSwitch behaviour;
    };
    const Case cases[] = {
        {"server error", siteAnswering(500)},
        {"not found", siteAnswering(404)},
        {"page without the row", siteWithoutRateRow()},
        {"connection reset without an answer", refusedSite()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each of the four page sites meets each failure, gives "0", and still shows its one
        // progress text, so the text appears whether or not an answer comes.
        for (RateSite site :
             {RateSite::Cha123, RateSite::Ip138, RateSite::Guzhi91, RateSite::Cha55}) {
            store->setRateSiteSwitch(site, c.behaviour);
            AskingLog status;
            EXPECT_EQ(fetchRate(rateSourceAt(static_cast<int>(site)), "USD",
                                configuredRateEndpoints(), status.asking()),
                      "0");
            EXPECT_EQ(status.count("正在查询 USD 的汇率"), 1);
            store->setRateSiteSwitch(site, {});
        }
    }
}

TEST_F(RateSiteTest, TransportFailuresAreToldApartFromAnswers) {
    struct Case {
        const char* name;
        RateSiteSwitch behaviour;
        int status;
    };
    const Case cases[] = {
        {"answer", {}, 200},
        {"server error", siteAnswering(500), 500},
        {"reset without an answer", refusedSite(), 0},
    };
    // The configured endpoints are indexed by RateSource value.
    const Endpoint ip138 = configuredRateEndpoints()[static_cast<std::size_t>(RateSource::Ip138)];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setRateSiteSwitch(RateSite::Ip138, c.behaviour);
        // fetchRateFrom reports the HTTP status as received, including 500, and reports 0 when the
        // connection ends with no answer.
        EXPECT_EQ(fetchRateFrom(RateSource::Ip138, "USD", ip138).status, c.status);
    }
    // Nothing listens there at all.
    const Endpoint nobody{"http", "127.0.0.1:" + std::to_string(unusedLoopbackPort())};
    const RateAnswer refused = fetchRateFrom(RateSource::Ip138, "USD", nobody);
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.rate, "0");
}

TEST_F(RateSiteTest, NoSelectionAsksNobody) {
    // Neither -1 nor 5 is a source's index, so rateSourceAt gives nothing, and fetchRate returns
    // "0" for every code without asking a site or showing progress.
    for (int selector : {-1, 5}) {
        SCOPED_TRACE(selector);
        AskingLog status;
        for (const char* code : {"TWD", "USD", "VND"}) {
            EXPECT_EQ(
                fetchRate(rateSourceAt(selector), code, configuredRateEndpoints(), status.asking()),
                "0");
        }
        EXPECT_TRUE(status.texts().empty()); // nothing to show: nobody asked
    }
    // Checked after both selectors: neither one sent any request.
    EXPECT_TRUE(store->requests().empty());
}

TEST_F(RateSiteTest, TheChosenSiteIsTakenAtEveryCall) {
    const RateEndpoints endpoints = configuredRateEndpoints();
    EXPECT_EQ(fetchRate(RateSource::Cha123, "VND", endpoints), "3456.78");
    EXPECT_EQ(fetchRate(RateSource::Cha55, "VND", endpoints), "3460.93");
    // Counts come in selector order, so the 1s at positions 0 and 3 show each call went to the
    // site it named, with no choice kept from the call before.
    EXPECT_EQ(requestsPerSite(), (std::vector<int>{1, 0, 0, 1, 0}));
}

// The euro reference rates come as one file for every currency: one request, whatever is asked.
TEST_F(RateSiteTest, TheEuroReferenceRatesAreOneFile) {
    const std::string secure = "127.0.0.1:" + std::to_string(store->httpsPort());
    const Endpoint where = configuredRateEndpoints()[static_cast<std::size_t>(RateSource::Ecb)];
    AskingLog status;
    // The four codes are the ones wanted in perYuan; the separate USD names the currency in the
    // single progress text shown for the whole file.
    const EuroRatesAnswer answer =
        fetchEuroRates(where, {"USD", "JPY", "EUR", "TWD"}, "USD", status.asking());
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.readable);
    EXPECT_TRUE(answer.hasYuan);
    EXPECT_EQ(answer.date, demoEuroRatesDate());
    EXPECT_EQ(answer.perYuan.size(), 3u); // the file carries no TWD
    for (const char* code : {"USD", "JPY", "EUR"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(answer.perYuan.contains(code));
        const double expected = demoRate(RateSite::Ecb, code);
        // Each rate must lie within one part in ten thousand of the demo store's own figure for
        // that currency.
        EXPECT_NEAR(leadingNumber(answer.perYuan.at(code)), expected, expected * 1e-4);
    }
    ASSERT_EQ(status.texts().size(), 1u);
    EXPECT_EQ(status.texts()[0], "正在查询 USD 的汇率");

    const std::vector<RecordedRequest> requests = store->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].tls);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/stats/eurofxref/eurofxref-daily.xml");
    // Unlike the rate pages, the file request asks for XML in its Accept header.
    EXPECT_EQ(requests[0].headers, (Headers{{"Host", secure},
                                            {"User-Agent", ua84},
                                            {"Accept", "application/xml, text/xml, */*"},
                                            {"Connection", "keep-alive"}}));

    // One currency through the common call: the same file, that currency's rate.
    EXPECT_EQ(fetchRate(RateSource::Ecb, "JPY", configuredRateEndpoints()),
              answer.perYuan.at("JPY"));
    // A currency the file lacks gives "0" through the common call, while the others still come
    // back.
    EXPECT_EQ(fetchRate(RateSource::Ecb, "TWD", configuredRateEndpoints()), "0");
}

TEST_F(RateSiteTest, AnEuroRatesFileThatFailsGivesNoRate) {
    struct Case {
        const char* name;
        RateSiteSwitch behaviour;
        int status;
        bool readable;
    };
    // A file without the yuan still arrives and reads, but no currency can be converted, so
    // perYuan stays empty; an error status or a reset leaves nothing readable.
    const Case cases[] = {
        {"without the yuan", siteWithoutRateRow(), 200, true},
        {"server error", siteAnswering(503), 503, false},
        {"reset without an answer", refusedSite(), 0, false},
    };
    const Endpoint where = configuredRateEndpoints()[static_cast<std::size_t>(RateSource::Ecb)];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setRateSiteSwitch(RateSite::Ecb, c.behaviour);
        const EuroRatesAnswer answer = fetchEuroRates(where, {"USD", "JPY"});
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.readable, c.readable);
        EXPECT_FALSE(answer.hasYuan);
        EXPECT_TRUE(answer.perYuan.empty());
        // Every failing case also gives "0" through the common call.
        EXPECT_EQ(fetchRate(RateSource::Ecb, "USD", configuredRateEndpoints()), "0");
    }
}

} // namespace
} // namespace pricewren
