// The store's one price path: which regions are asked with what, the cap on an answer and the
// results kept only for the offers asked.

#include "prices/store_prices.h"
#include "tests/prices/store_prices_fixture.h"

#include <algorithm>
#include <map>
#include <set>
#include <stop_token>
#include <thread>
#include <unordered_set>

namespace pricewren {
namespace {

using testing::StorePricesTest;

// Runs one batch over the given regions and collects what each region hands over, keyed by region
// index; the batch's stats go to *stats so the cap and counts can be checked after every region
// has come back.
std::map<int, RegionPrices> askAll(const std::vector<std::string>& ids,
                                   const std::vector<int>& regions, StorePricesStats* stats,
                                   const BatchOptions& options = {}) {
    std::map<int, RegionPrices> byRegion;
    *stats = askStorePrices(ids, regions, options, [&](RegionPrices&& prices) {
        const int k = prices.region;
        // emplace returns false on a repeated key and keeps the first entry, so a region handed
        // over twice fails the test.
        EXPECT_TRUE(byRegion.emplace(k, std::move(prices)).second) << "region " << k << " twice";
    });
    return byRegion;
}

TEST_F(StorePricesTest, EachRegionAskedOnceWithItsOwnCodesAndResultsOfAskedOffersOnly) {
    // A hostile id cannot add a parameter: the store sees it as one offer id (which it reads
    // without decoding, so its answer names an offer nobody asked for, and that is dropped).
    std::vector<std::string> ids = demoOffers(5, 10);
    ids.push_back("OFB-1&country=US&currency=USD");
    StorePricesStats stats;
    // Six ids are asked of every region: the five demo offers numbered 10 to 14, then the hostile
    // one.
    const auto byRegion = askAll(ids, allRegionIndexes(), &stats);

    ASSERT_EQ(byRegion.size(), 23u);
    const auto requests = ratingRequests();
    ASSERT_EQ(requests.size(), 23u);
    std::set<int> asked;
    for (const RecordedRequest& request : requests) {
        const Region* region = regionOfRequest(request);
        ASSERT_NE(region, nullptr) << request.target;
        asked.insert(region->index);
        // The id's two '&' must arrive as %26, so the only '&' left are the request's own
        // separators; a higher count would mean the id had split into parameters.
        EXPECT_EQ(std::count(request.target.begin(), request.target.end(), '&'), 5)
            << request.target;
        // Ids are joined with commas, and the hostile id, pushed last, ends the list with '&' as
        // %26 and '=' as %3D.
        EXPECT_TRUE(request.target.ends_with(",OFB-1%26country%3DUS%26currency%3DUSD"))
            << request.target;
    }
    EXPECT_EQ(asked.size(), 23u);
    const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
    for (const auto& [k, prices] : byRegion) {
        const Region& region = *regionAt(k);
        SCOPED_TRACE(region.countryCode);
        EXPECT_EQ(prices.status, 200);
        EXPECT_TRUE(prices.answered);
        EXPECT_FALSE(prices.tooLarge || prices.givenUp || prices.stopped);
        std::vector<RatingResult> want;
        for (const std::string& id : demoOffers(5, 10)) {
            // An empty expected amount means the demo answer leaves that offer out, so it must be
            // absent from the results.
            if (const std::string amount = expectedAmount(id, region); !amount.empty()) {
                want.push_back({id, amount});
            }
        }
        ASSERT_EQ(prices.results.size(), want.size());
        // Results are compared position by position, so they must keep the order of the asked demo
        // offers.
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(prices.results[i].offerId, want[i].offerId);
            EXPECT_EQ(prices.results[i].amount, want[i].amount);
            EXPECT_TRUE(wanted.contains(prices.results[i].offerId));
        }
    }
    // The cap is derived from the number of ids asked, which is six here because the hostile one
    // counts.
    EXPECT_EQ(stats.answerCap, ratingAnswerCap(ids.size()));
    EXPECT_EQ(stats.answersTooLarge, 0);
    EXPECT_TRUE(stats.givenUpRegions.empty());
}

TEST_F(StorePricesTest, OnlyTheRegionsGivenAreAsked) {
    StorePricesStats stats;
    // Of these indexes only 1 and 5 get a request and a callback; 0, 24 and -3 are skipped, and
    // the two asked carry JP and TW as countries.
    const auto byRegion = askAll(demoOffers(2, 1), {5, 0, 24, 1, -3}, &stats);
    std::vector<int> got;
    for (const auto& [k, prices] : byRegion) {
        got.push_back(k);
    }
    EXPECT_EQ(got, (std::vector<int>{1, 5}));
    std::vector<std::string> countries;
    for (const RecordedRequest& request : ratingRequests()) {
        countries.push_back(RecordedRequest::parameter(request.query(), "country"));
    }
    std::sort(countries.begin(), countries.end());
    EXPECT_EQ(countries, (std::vector<std::string>{"JP", "TW"}));

    // Clearing the record makes the empty check below cover only the second batch, which names no
    // region.
    store->clearRequests();
    askAll(demoOffers(2, 1), {}, &stats);
    EXPECT_TRUE(ratingRequests().empty());
}

TEST_F(StorePricesTest, AFloodIsCappedOrFilteredNeverPassedOn) {
    struct Case {
        const char* name;
        int flood;
        bool refused;
    };
    // A flood of 300 stays within the cap and is read with its stray entries filtered; 20000 goes
    // past it, so every region's answer is refused as too large.
    const Case cases[] = {{"within the cap", 300, false}, {"past the cap", 20000, true}};
    const std::vector<std::string> ids = demoOffers(2, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setRatingFlood(c.flood);
        StorePricesStats stats;
        const auto byRegion = askAll(ids, allRegionIndexes(), &stats);
        ASSERT_EQ(byRegion.size(), 23u);
        EXPECT_EQ(stats.answersTooLarge, c.refused ? 23 : 0);
        EXPECT_LE(stats.largestBodyRead, stats.answerCap);
        EXPECT_EQ(stats.answerCap, ratingAnswerCap(2));
        for (const auto& [k, prices] : byRegion) {
            EXPECT_EQ(prices.tooLarge, c.refused);
            EXPECT_EQ(prices.answered, !c.refused);
            for (const RatingResult& result : prices.results) {
                EXPECT_TRUE(result.offerId == ids[0] || result.offerId == ids[1]) << result.offerId;
            }
            // A refused answer keeps no results, while an accepted one must still hold its asked
            // offers.
            EXPECT_EQ(prices.results.empty(), c.refused);
        }
        if (!c.refused) {
            // More than 300 × 100 bytes read shows the accepted flood was read through before its
            // entries were filtered.
            EXPECT_GT(stats.largestBodyRead, std::size_t{300} * 100);
        }
    }
    store->setRatingFlood(0);
}

TEST_F(StorePricesTest, AStopEndsTheBatchAndHandsEveryRegionOver) {
    // Delaying the rating answers holds the batch open so the stop below arrives while the
    // requests still wait.
    store->setRatingDelay(2000);
    std::stop_source stop;
    BatchOptions options;
    options.stop = stop.get_token();
    // Polls the store's record every 5 ms until a rating request shows up; the jthread joins when
    // the test ends, after the batch has returned.
    std::jthread stopper([&] {
        // Once the store has the requests, the caller asks to stop.
        while (ratingRequests().empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stop.request_stop();
    });
    StorePricesStats stats;
    const auto byRegion = askAll(demoOffers(1, 3), allRegionIndexes(), &stats, options);
    ASSERT_EQ(byRegion.size(), 23u);
    // Each of the 23 regions is still handed over once, marked stopped and with no results.
    for (const auto& [k, prices] : byRegion) {
        EXPECT_TRUE(prices.stopped) << k;
        EXPECT_TRUE(prices.results.empty()) << k;
    }
    store->setRatingDelay(0);
}

} // namespace
} // namespace pricewren
