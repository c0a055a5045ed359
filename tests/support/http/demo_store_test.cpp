// The demo store, driven through the program's own HttpRequest and readers.
#include "support/core/texts.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "support/module/gzip_codec.h"
#include "support/regex/regex_matcher.h"
#include "tools/demo_store/demo_pages.h"
#include "tools/demo_store/demo_store.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

// Fixture sharing one DemoStore across the whole suite: it is started once, and SetUp puts it back
// into a known state before every test, so no test depends on the order the tests run in.
class DemoStoreTest : public ::testing::Test {
protected:
    // The store is built with 400 catalog offers and started once per suite; start is given a .pem
    // path in the test temp directory, and a failed start aborts the suite setup.
    static void SetUpTestSuite() {
        initHttp();
        DemoStoreOptions options;
        options.catalogOffers = 400;
        store_ = new DemoStore(options);
        ASSERT_TRUE(store_->start(::testing::TempDir() + "pricewren_demo_ca.pem"));
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    // Every test begins with endpoints aimed at the store, no faults, no rating overrides, an
    // empty request log and 65 on-sale offers; tests that change any of these rely on this reset
    // rather than undoing it themselves.
    void SetUp() override {
        store_->pointEndpointsHere();
        store_->clearFaults();
        store_->clearRatingOverrides();
        store_->clearRequests();
        store_->setOnSaleCount(65);
    }
    // Endpoints are reset after each test, and the next SetUp aims them at the store again.
    void TearDown() override { resetEndpoints(); }

    // Sends a GET to the service's current endpoint, with the Host header taken from that
    // endpoint, and returns the finished request so the caller can read its status and body.
    static HttpRequest get(Service service, const std::string& pathAndQuery) {
        HttpRequest request;
        Endpoint where = endpoint(service);
        request.open("GET", where.url(pathAndQuery));
        request.setRequestHeader("Host", where.host);
        request.setRequestHeader("Accept", "*/*");
        request.send();
        return request;
    }

    static DemoStore* store_;
};

DemoStore* DemoStoreTest::store_ = nullptr;

// For each demo country, both the English and the Chinese catalog paths must answer 200 with gzip
// that decompresses to that language's catalog JSON; an unknown country gets 404, and the two
// languages must differ.
TEST_F(DemoStoreTest, CatalogForEveryRegionAndLanguage) {
    GzipCodec codec;
    ASSERT_TRUE(codec.load());
    for (const std::string& country : demoCountries()) {
        for (bool chinese : {false, true}) {
            SCOPED_TRACE(country + (chinese ? " zh_TW" : " en"));
            HttpRequest request = get(Service::StoreApi, DemoStore::catalogPath(country, chinese));
            ASSERT_EQ(request.status(), 200);
            // The expected text depends only on the language, so every country is served the same
            // JSON for a given language.
            EXPECT_EQ(codec.decompress(request.responseBody()), store_->catalog(chinese).json);
        }
    }
    EXPECT_EQ(
        get(Service::StoreApi, "/supercat/XX/en_XX/supercat-PCWIN_MAC-XX-en_XX.json.gz").status(),
        404);
    EXPECT_NE(store_->catalog(true).json, store_->catalog(false).json);
}

// Pages hold 30 rows, so numVisible steps down per page: 65 on-sale offers give 30, 30, 5; 60 give
// 30, 30 and then 0 on a third page; 0 gives a single empty page. numFound is always the total.
TEST_F(DemoStoreTest, OnSaleSearchPages) {
    struct Case {
        int total;
        std::vector<int> visible; // per page, until a page that is not full
    };
    const Case cases[] = {{65, {30, 30, 5}}, {60, {30, 30, 0}}, {0, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        store_->setOnSaleCount(c.total);
        std::vector<std::string> expected = store_->onSalePaths();
        ASSERT_EQ(static_cast<int>(expected.size()), c.total);
        std::string all;
        // The start parameter is page times 30, so the third page asks for start=60.
        for (size_t page = 0; page < c.visible.size(); ++page) {
            HttpRequest request =
                get(Service::StoreApi, "/xsearch/store/zh_tw/usa/products?searchTerm=&filterQuery="
                                       "price%3Aon-sale&start=" +
                                           std::to_string(page * 30) + "&rows=30");
            ASSERT_EQ(request.status(), 200);
            std::string text = request.responseText();
            EXPECT_TRUE(contains(text, "\"numVisible\":" + std::to_string(c.visible[page])));
            EXPECT_TRUE(contains(text, "\"numFound\":" + std::to_string(c.total)));
            all += text;
        }
        // Each expected path must appear somewhere across all the pages joined together, written
        // as a {"path":...} object.
        for (const std::string& path : expected) {
            EXPECT_TRUE(contains(all, "{\"path\":\"" + path + "\"}")) << path;
        }
    }
}

// The offer list repeats 50.1, and three results come back in request order, so duplicates are
// neither merged nor dropped; an empty offer list gives the XML header and an empty results
// element.
TEST_F(DemoStoreTest, RatingAnswersOneResultPerOffer) {
    HttpRequest request =
        get(Service::StoreApi, "/supercarp/rating/offers/anonymous?country=JP&ifSubscriber=false&"
                               "locale=zh_TW&pid=&currency=JPY&offerIds=Origin.OFR.50.1,Origin.OFR."
                               "50.2,Origin.OFR.50.1");
    ASSERT_EQ(request.status(), 200);
    const std::string xml = request.responseBody();
    EXPECT_TRUE(startsWith(xml, "<?xml"));
    RegexMatcher results;
    // Group 1 is the offerId and group 2 the finalTotalAmount; execute returns the number of
    // matches, and subMatchText takes the match number, counted from 1, and then the group.
    ASSERT_TRUE(results.compile("<offerId>(.*?)</offerId><rating>.*?<finalTotalAmount>(.*?)<"));
    ASSERT_EQ(results.execute(xml), 3);
    EXPECT_EQ(results.subMatchText(2, 1), "Origin.OFR.50.2");
    EXPECT_EQ(results.subMatchText(1, 2), demoPrice("Origin.OFR.50.1", "JP", "JPY"));
    EXPECT_EQ(results.subMatchText(3, 2), results.subMatchText(1, 2));
    EXPECT_TRUE(contains(results.subMatchText(1, 2), ".00")); // yen are whole
    // The same offer is priced differently in different countries and currencies.
    EXPECT_NE(demoPrice("Origin.OFR.50.1", "US", "USD"), demoPrice("Origin.OFR.50.1", "TW", "TWD"));

    HttpRequest none = get(Service::StoreApi, "/supercarp/rating/offers/anonymous?country=TW&"
                                              "currency=TWD&offerIds=");
    EXPECT_EQ(none.responseText(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                   "<offerRatingResults></offerRatingResults>");
}

// The offers of one country's rating answer with their finalTotalAmount, in answer order.
std::vector<std::pair<std::string, std::string>> ratedOffers(const std::string& country,
                                                             const std::string& currency,
                                                             const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) {
        // Joins the ids with commas and no leading comma, so {x, y} becomes "x,y".
        list += (list.empty() ? "" : ",") + id;
    }
    HttpRequest request;
    Endpoint where = endpoint(Service::StoreApi);
    request.open("GET", where.url("/supercarp/rating/offers/anonymous?country=" + country +
                                  "&currency=" + currency + "&offerIds=" + list));
    request.setRequestHeader("Host", where.host);
    request.send();
    std::vector<std::pair<std::string, std::string>> offers;
    // Any status other than 200 yields an empty list, which callers cannot tell apart from a
    // country that returns no results.
    if (request.status() != 200) {
        return offers;
    }
    RegexMatcher results;
    results.compile("<offerId>(.*?)</offerId><rating>.*?<finalTotalAmount>(.*?)<");
    // Matches are numbered from 1, so the loop runs 1 through count, keeping answer order and any
    // duplicates.
    const int count = results.execute(request.responseText());
    for (int n = 1; n <= count; ++n) {
        offers.emplace_back(results.subMatchText(n, 1), results.subMatchText(n, 2));
    }
    return offers;
}

// An offer the store does not sell in a country (no result there).
std::string offerMissingIn(const std::string& country) {
    // Tries 50.1 through 50.400 in order and returns the first offer whose quirk in the country is
    // Missing; if none is found it returns an empty string, which the test asserts against.
    for (int n = 1; n <= 400; ++n) {
        const std::string id = "Origin.OFR.50." + std::to_string(n);
        if (demoRatingQuirk(id, country) == RatingQuirk::Missing) {
            return id;
        }
    }
    return {};
}

// A price set for one offer in one country replaces only that result, even where the offer had
// none; a withdrawn offer is in no country's answer; undone, every answer is as before.
TEST_F(DemoStoreTest, SetPricesAndWithdrawnOffersChangeOnlyTheirOwnResults) {
    const std::string a = "Origin.OFR.50.1";
    const std::string b = "Origin.OFR.50.2";
    const std::string missing = offerMissingIn("GB");
    ASSERT_FALSE(missing.empty());
    ASSERT_EQ(demoRatingQuirk(a, "GB"), RatingQuirk::None);
    ASSERT_EQ(demoRatingQuirk(b, "GB"), RatingQuirk::None);
    // The ids list includes an offer that has no GB result, so the test can check that an override
    // creates a result where there was none.
    const std::vector<std::string> ids = {a, b, missing};

    struct Case {
        const char* what;
        std::string offer;
        std::string price;
    };
    const Case cases[] = {
        {"a free glitch", a, "0.00"},
        {"a slipped decimal point", a, demoSlippedPrice(a, "GB", "GBP")},
        {"a price where the offer was not sold", missing, "12.34"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store_->setRatedPrice(c.offer, "GB", c.price);
        for (const std::string& id : ids) {
            // With no override, a Missing offer is expected to have no result, so answered stays
            // empty; every other offer is expected at its demoRatedPrice.
            std::string expected = demoRatingQuirk(id, "GB") == RatingQuirk::Missing
                                       ? std::string()
                                       : demoRatedPrice(id, "GB", "GBP");
            if (id == c.offer) {
                expected = c.price;
            }
            std::string answered;
            // The rating is fetched again for each id, and the last entry whose offer equals the
            // id sets answered.
            for (const auto& [offer, amount] : ratedOffers("GB", "GBP", ids)) {
                if (offer == id) {
                    answered = amount;
                }
            }
            EXPECT_EQ(answered, expected) << id;
        }
        // Another country answers as ever.
        const auto us = ratedOffers("US", "USD", {c.offer});
        // The US result is checked only where the offer has no quirk there, since other quirks may
        // leave it with no result.
        if (demoRatingQuirk(c.offer, "US") == RatingQuirk::None) {
            ASSERT_EQ(us.size(), 1u);
            EXPECT_EQ(us[0].second, demoRatedPrice(c.offer, "US", "USD"));
        }
        // An empty price removes the override for that offer and country; the check after the loop
        // confirms a is back at its rated price.
        store_->setRatedPrice(c.offer, "GB", "");
    }
    EXPECT_NE(demoSlippedPrice(a, "GB", "GBP"), demoPrice(a, "GB", "GBP"));
    EXPECT_EQ(ratedOffers("GB", "GBP", {a})[0].second, demoRatedPrice(a, "GB", "GBP"));

    // Withdrawn: no country answers for it; the offers beside it are answered as before.
    store_->setWithdrawn(b, true);
    for (const std::string& country : demoCountries()) {
        SCOPED_TRACE(country);
        // The currency is taken from the same index as the country, found by pointer difference,
        // which holds only if demoCountries() returns the same container on every call.
        const std::string& currency =
            demoCurrencies()[static_cast<size_t>(&country - demoCountries().data())];
        const RatingQuirk quirk = demoRatingQuirk(a, country);
        // a is answered only where its quirk is None or Free; with b withdrawn, b is answered
        // nowhere, so each country gives one result or none.
        const bool aPriced = quirk == RatingQuirk::None || quirk == RatingQuirk::Free;
        const auto answered = ratedOffers(country, currency, {a, b});
        ASSERT_EQ(answered.size(), aPriced ? 1u : 0u);
        if (aPriced) {
            EXPECT_EQ(answered[0].first, a);
            EXPECT_EQ(answered[0].second, demoRatedPrice(a, country, currency));
        }
    }
    store_->setWithdrawn(b, false);
    ASSERT_EQ(ratedOffers("GB", "GBP", {b}).size(), 1u);

    // Everything undone at once.
    store_->setRatedPrice(a, "GB", "0.00");
    store_->setWithdrawn(b, true);
    store_->clearRatingOverrides();
    const auto again = ratedOffers("GB", "GBP", {a, b});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].second, demoRatedPrice(a, "GB", "GBP"));
    EXPECT_EQ(again[1].second, demoRatedPrice(b, "GB", "GBP"));
}

// Reads a rate the way the rate sources do: the first match of the site's pattern, its fixed
// texts, the code, spaces (and for two sites commas) removed.
double scrape(RateSite site, const std::string& currency) {
    struct Source {
        Service service;
        const char* pattern;
        std::vector<std::string> literals;
        bool dropCommas;
    };
    // This array is indexed by the RateSite value, so its rows must follow that enum's order; the
    // Rate55Cha and Rate91Guzhi rows set dropCommas.
    const Source sources[] = {
        {Service::Rate123Cha,
         "<td>1</td><td>(.*?)</td><td>",
         {"<td>1</td><td>", "</td><td>"},
         false},
        {Service::RateIp138,
         "<tr><td><p>1<p></td><td><p>(.*?)</p></td><td><p>",
         {"<tr><td><p>1<p></td><td><p>", "</p></td><td>"},
         false},
        {Service::Rate91Guzhi,
         "<strong>(.*?)</strong> </span></div>",
         {"<strong>", "</strong> </span></div>"},
         true},
        {Service::Rate55Cha,
         "</span>CNY<span class=\"gray\">=</span><span class=\"pink\">(.*?)</span>",
         {"</span>CNY<span class=\"gray\">=</span><span class=\"pink\">", "</span>"},
         true},
    };
    const Source& source = sources[static_cast<int>(site)];
    Endpoint where = endpoint(source.service);
    HttpRequest request;
    // Cha55 takes a form POST; every other site takes a GET whose path comes from paths, which is
    // indexed by the site and has three entries, one per GET site.
    if (site == RateSite::Cha55) {
        request.open("POST", where.url("/"));
        request.setRequestHeader("Host", where.host);
        request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
        request.send("from=CNY&to=" + currency + "&num=1");
    } else {
        const std::string paths[] = {"/hl/?from=CNY&to=" + currency + "&q=1",
                                     "/hl.asp?from=CNY&to=" + currency + "&q=1",
                                     "/CNY_" + currency + "/1"};
        request.open("GET", where.url(paths[static_cast<int>(site)]));
        request.setRequestHeader("Host", where.host);
        request.send();
    }
    // -1 marks a failed request; an answer with no match yields 0.0 instead, because atof of an
    // empty text is 0, and the XXX check depends on that difference.
    if (request.status() != 200) {
        return -1;
    }
    RegexMatcher matcher;
    matcher.compile(source.pattern);
    matcher.execute(request.responseText());
    // matchText(1) is the whole first match with its fixed texts; for example
    // "<td>1</td><td>7.25</td><td>" becomes "7.25" once both literals are removed.
    std::string text = matcher.matchText(1);
    for (const std::string& literal : source.literals) {
        text = removeAll(text, literal);
    }
    // The currency code and spaces are removed, and for comma sites the commas too, so "1,234.5
    // JPY" becomes "1234.5".
    text = removeAll(removeAll(text, currency), " ");
    if (source.dropCommas) {
        text = removeAll(text, ",");
    }
    return std::atof(text.c_str());
}

// Every site must give every demo currency a rate above 0.05 that matches demoRate to within 1e-9,
// and must give 0.0 for the unknown currency XXX.
TEST_F(DemoStoreTest, EveryRateSiteGivesEveryCurrencyItsRate) {
    for (RateSite site : {RateSite::Cha123, RateSite::Ip138, RateSite::Guzhi91, RateSite::Cha55}) {
        for (const std::string& currency : demoCurrencies()) {
            SCOPED_TRACE(currency + " from site " + std::to_string(static_cast<int>(site)));
            double rate = scrape(site, currency);
            EXPECT_GT(rate, 0.05);
            EXPECT_NEAR(rate, demoRate(site, currency), 1e-9);
        }
        EXPECT_EQ(scrape(site, "XXX"), 0.0);
    }
}

TEST_F(DemoStoreTest, AnnouncementMentionsAVersion) {
    // The announcement is served by the Maker service, which has no default endpoint and is
    // reached here only because SetUp aims the endpoints at the store.
    HttpRequest request = get(Service::Maker, "/Lumaro/TarnPatch.cfg");
    ASSERT_EQ(request.status(), 200);
    EXPECT_TRUE(contains(request.responseText(), "版本"));
}

// Exactly one request is logged, over TLS, with its full target including the query and exactly
// the three headers that were set, in the order they were set, so nothing extra is recorded.
TEST_F(DemoStoreTest, RecordsRequestsWithHeadersInOrder) {
    Endpoint where = endpoint(Service::StoreApi);
    HttpRequest request;
    request.open("GET", where.url("/supercarp/rating/offers/anonymous?country=TW&offerIds=a"));
    request.setRequestHeader("Host", where.host);
    request.setRequestHeader("User-Agent", "Mozilla/5.0 EA Download Manager Origin/10.0.1.16631");
    request.setRequestHeader("X-Origin-Platform", "PCWIN");
    request.send();
    auto seen = store_->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].tls);
    EXPECT_EQ(seen[0].target, "/supercarp/rating/offers/anonymous?country=TW&offerIds=a");
    const HeaderList expected = {
        {"Host", where.host},
        {"User-Agent", "Mozilla/5.0 EA Download Manager Origin/10.0.1.16631"},
        {"X-Origin-Platform", "PCWIN"}};
    EXPECT_EQ(seen[0].headers, expected);
}

// Each fault kind is tried on the TW English catalog path: a per-path fault affects only that
// path, while a global fault affects every service.
TEST_F(DemoStoreTest, FaultSwitches) {
    const std::string path = DemoStore::catalogPath("TW", false);
    GzipCodec codec;
    codec.load();
    const std::string full = store_->catalog(false).json;

    DemoFault status;
    status.status = 503;
    store_->setFault(path, status);
    EXPECT_EQ(get(Service::StoreApi, path).status(), 503);
    EXPECT_EQ(get(Service::StoreApi, "/Lumaro/TarnPatch.cfg").status(), 200); // other paths fine

    DemoFault truncated;
    truncated.truncateGzip = true;
    store_->setFault(path, truncated);
    HttpRequest cut = get(Service::StoreApi, path);
    EXPECT_EQ(cut.status(), 200);
    // A truncated gzip still decompresses, but only to a strict prefix of the full catalog.
    std::string partial = codec.decompress(cut.responseBody());
    EXPECT_LT(partial.size(), full.size());
    EXPECT_EQ(full.substr(0, partial.size()), partial);

    DemoFault garbage;
    garbage.garbageBody = true;
    store_->setFault(path, garbage);
    HttpRequest noise = get(Service::StoreApi, path);
    EXPECT_EQ(noise.status(), 200);
    // The garbage body is 4096 bytes, and decompressing it gives an empty string.
    EXPECT_EQ(noise.responseBody().size(), 4096u);
    EXPECT_EQ(codec.decompress(noise.responseBody()), "");

    DemoFault large;
    // 8 << 20 is 8388608 bytes, the exact size the body must have.
    large.largeBodyBytes = 8 << 20;
    store_->setFault(path, large);
    EXPECT_EQ(get(Service::StoreApi, path).responseBody().size(), size_t{8} << 20);

    DemoFault reset;
    reset.resetMidBody = true;
    store_->setGlobalFault(reset);
    // The global fault is set and then cleared, so the next request must succeed; it is then set
    // again to show that it reaches other services.
    store_->clearFaults(); // clears the global one too
    EXPECT_EQ(get(Service::StoreApi, path).status(), 200);
    store_->setGlobalFault(reset);
    EXPECT_EQ(get(Service::Maker, "/Lumaro/TarnPatch.cfg").status(), 0);
    EXPECT_EQ(get(Service::RateIp138, "/hl.asp?from=CNY&to=USD&q=1").status(), 0);

    DemoFault slow;
    slow.delayMs = 3000;
    store_->setGlobalFault(slow);
    HttpRequest request;
    // The request's last three timeouts are 1000 ms against a 3000 ms server delay, so it fails
    // and reports status 0.
    request.setTimeouts(0, 1000, 1000, 1000);
    request.open("GET", endpoint(Service::StoreApi).url(path));
    request.send();
    EXPECT_EQ(request.status(), 0);
    // The global delay is cleared so it does not slow the suite's remaining teardown.
    store_->clearFaults();
}

} // namespace
} // namespace pricewren
