// The watch table beside the price history, and the check against the demo store on loopback.

#include "prices/price_history.h"
#include "prices/price_history_amounts.h"
#include "prices/rating_answer.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"
#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/temp_folder.h"
#include "tools/demo_store/demo_pages.h"
#include "watch/watch_check.h"
#include "watch/watch_store.h"

#include <algorithm>
#include <charconv>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace pricewren {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

WatchItem watched(const std::string& id, std::optional<double> target = {}) {
    WatchItem item;
    item.offerId = id;
    item.dataRegion = "TW";
    item.nameLanguage = "zh_TW";
    item.name = "游戏 " + id;
    item.target = target;
    item.addedMs = 1000;
    return item;
}

PriceRunReport report(std::int64_t ms, std::vector<ReceivedPrice> received) {
    PriceRunReport made;
    made.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    made.received = std::move(received);
    made.rateTexts.fill("1");
    return made;
}

class WatchStoreTest : public ::testing::Test {
protected:
    void SetUp() override { folder = testing::freshFolder("watch"); }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(WatchStoreTest, KeepsTheListAcrossReopening) {
    {
        WatchStore store(folder.string());
        ASSERT_TRUE(store.isOpen());
        EXPECT_TRUE(store.add(watched("A", 88.5)));
        EXPECT_TRUE(store.add(watched("B")));
        EXPECT_TRUE(store.add(watched("A"))); // already watched: the first entry stays
        EXPECT_TRUE(store.setTarget("B", 12.0));
        EXPECT_TRUE(store.setTarget("A", std::nullopt));
        EXPECT_TRUE(store.recordCheck("B", 5000, 11.5));
        EXPECT_TRUE(store.recordCheck("B", 6000, std::nullopt)); // no alert keeps the last one
    }
    WatchStore store(folder.string());
    const std::vector<WatchItem> items = store.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].offerId, "A");
    EXPECT_EQ(items[0].name, "游戏 A");
    EXPECT_FALSE(items[0].target);
    EXPECT_EQ(items[1].target, 12.0);
    EXPECT_EQ(items[1].lastAlerted, 11.5);
    EXPECT_EQ(items[1].lastCheckedMs, 6000);
    EXPECT_TRUE(store.remove("A"));
    EXPECT_FALSE(store.contains("A"));
    EXPECT_TRUE(store.contains("B"));
}

// When each game was last checked is kept with the list: a check that priced it sets both
// times, one that asked and found no price only the time asked, and a game no check has
// reached has neither.
TEST_F(WatchStoreTest, TheTimeOfTheLastCheckSurvivesReopening) {
    {
        WatchStore store(folder.string());
        ASSERT_TRUE(store.add(watched("A")));
        ASSERT_TRUE(store.add(watched("B")));
        ASSERT_TRUE(store.add(watched("C")));
        ASSERT_TRUE(
            store.recordChecks({{"A", 5000, std::nullopt, true}, {"B", 5000, std::nullopt, true}}));
        // The next check asks for B again, and no region sells it then.
        ASSERT_TRUE(store.recordChecks({{"A", 7000, 9.5, true}, {"B", 7000, std::nullopt, false}}));
    }
    const std::vector<WatchItem> items = WatchStore(folder.string()).items();
    ASSERT_EQ(items.size(), 3u);
    struct Expected {
        std::optional<std::int64_t> asked;
        std::optional<std::int64_t> priced;
        std::optional<double> alerted;
    };
    const Expected expected[] = {{7000, 7000, 9.5}, {7000, 5000, {}}, {{}, {}, {}}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].offerId);
        EXPECT_EQ(items[i].lastAskedMs, expected[i].asked);
        EXPECT_EQ(items[i].lastCheckedMs, expected[i].priced);
        EXPECT_EQ(items[i].lastAlerted, expected[i].alerted);
    }
}

// A file written before the time asked was kept: it opens with its rows as they were, gains
// the column, and a copy of the program that names only the older columns still adds to it.
TEST_F(WatchStoreTest, AnOlderWatchTableOpensAndGainsTheTimeAsked) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder / "prices.sqlite").string().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE watch(offer_id TEXT PRIMARY KEY,"
                               " data_region TEXT NOT NULL, name_language TEXT NOT NULL,"
                               " name TEXT NOT NULL, target_yuan REAL, added_ms INTEGER NOT NULL,"
                               " last_alerted_yuan REAL, last_checked_ms INTEGER);"
                               "INSERT INTO watch VALUES('A', 'TW', 'zh_TW', '旧游戏', 50.0, 1,"
                               " 40.0, 3000);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    {
        WatchStore store(folder.string());
        ASSERT_TRUE(store.isOpen());
        const std::vector<WatchItem> items = store.items();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].name, "旧游戏");
        EXPECT_EQ(items[0].target, 50.0);
        EXPECT_EQ(items[0].lastAlerted, 40.0);
        EXPECT_EQ(items[0].lastCheckedMs, 3000);
        EXPECT_FALSE(items[0].lastAskedMs);
        ASSERT_TRUE(store.recordChecks({{"A", 8000, std::nullopt, false}}));
    }
    {
        // An older copy of the program adds a game the way it always did.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder / "prices.sqlite").string().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "INSERT INTO watch(offer_id, data_region, name_language, name,"
                               " target_yuan, added_ms) VALUES ('B', 'TW', 'zh_TW', 'b', NULL, 2)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::vector<WatchItem> items = WatchStore(folder.string()).items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].lastAskedMs, 8000);
    EXPECT_EQ(items[0].lastCheckedMs, 3000);
    EXPECT_EQ(items[1].offerId, "B");
    EXPECT_FALSE(items[1].lastAskedMs);
}

TEST_F(WatchStoreTest, AnOfferIdIsDataNotSql) {
    WatchStore store(folder.string());
    const std::string hostile = "x'); DROP TABLE watch; --";
    // Not of the store's form, so never added; looking it up is a plain comparison.
    EXPECT_FALSE(store.add(watched(hostile)));
    ASSERT_TRUE(store.add(watched("B")));
    EXPECT_FALSE(store.contains(hostile));
    EXPECT_EQ(store.items().size(), 1u);
}

TEST_F(WatchStoreTest, AnExistingHistoryKeepsEveryRun) {
    // A history written before the watch list existed.
    {
        PriceHistory history(folder.string(), {});
        history.record(report(1000, {{"A", 1, "100"}, {"A", 2, "90"}}));
        history.record(report(2000, {{"A", 1, "95"}}));
        history.record(report(3000, {{"B", 3, "7"}}));
        history.flush();
    }
    const auto before = PriceHistory(folder.string(), {}).entriesFor("A");
    ASSERT_EQ(before.size(), 3u);
    {
        WatchStore store(folder.string());
        ASSERT_TRUE(store.isOpen());
        ASSERT_TRUE(store.add(watched("A")));
        // The history goes on being written while the watch table's connection is open.
        PriceHistory history(folder.string(), {});
        history.record(report(4000, {{"A", 1, "80"}}));
        history.flush();
        EXPECT_TRUE(history.isOpen());
    }
    PriceHistory reopened(folder.string(), {});
    std::vector<HistoryEntry> after = reopened.entriesFor("A");
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(std::vector<HistoryEntry>(after.begin(), after.begin() + 3), before);
    EXPECT_EQ(reopened.entriesFor("B").size(), 1u);
    EXPECT_EQ(WatchStore(folder.string()).items().size(), 1u);
}

TEST_F(WatchStoreTest, AWatchListMadeFirstLeavesTheHistoryUsable) {
    {
        WatchStore store(folder.string());
        ASSERT_TRUE(store.add(watched("A")));
        PriceHistory history(folder.string(), {});
        history.record(report(1000, {{"A", 1, "100"}}));
        history.flush();
        EXPECT_TRUE(history.isOpen());
        EXPECT_EQ(history.entriesFor("A").size(), 1u);
    }
    EXPECT_EQ(WatchStore(folder.string()).items().size(), 1u);
}

TEST_F(WatchStoreTest, WithoutCreatingAMissingFileStaysMissing) {
    WatchStore store(folder.string(), false);
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(store.items().empty());
    EXPECT_FALSE(fs::exists(folder / "prices.sqlite"));
}

// ---- the check against the demo store --------------------------------------------------------

class WatchCheckTest : public WatchStoreTest {
protected:
    void SetUp() override {
        WatchStoreTest::SetUp();
        DemoStoreOptions options;
        options.catalogOffers = 50;
        store = testing::startDemoStore(folder, options);
        ASSERT_TRUE(store != nullptr);
        for (const Region& region : regionTable()) {
            rates[static_cast<std::size_t>(region.index - 1)] =
                demoRateText(RateSite::Cha123, std::string(region.currencyCode));
        }
    }
    void TearDown() override {
        testing::stopDemoStore(store);
        WatchStoreTest::TearDown();
    }

    // The cheapest yuan amount the demo store's prices give an offer at these rates.
    double expectedCheapest(const std::string& id) const {
        std::optional<double> best;
        for (const Region& region : regionTable()) {
            const std::string country(region.countryCode);
            if (demoRatingQuirk(id, country) != RatingQuirk::None) {
                continue;
            }
            const std::string price = demoRatedPrice(id, country, std::string(region.currencyCode));
            const auto yuan =
                knownYuanAmount(price, rates[static_cast<std::size_t>(region.index - 1)]);
            if (yuan && (!best || *yuan < *best)) {
                best = yuan;
            }
        }
        return best.value_or(-1);
    }

    std::vector<std::string> ratingTargets() const {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : store->requests()) {
            if (request.path() == "/supercarp/rating/offers/anonymous") {
                targets.push_back(request.target);
            }
        }
        return targets;
    }

    static std::chrono::system_clock::time_point at(std::int64_t ms) {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    }

    std::unique_ptr<DemoStore> store;
    std::array<std::string, 23> rates;
};

// A check whose prices the history could not keep (a full disk, a file it cannot open) alerts
// nothing and marks nothing, so that the next check that can write decides afresh and alerts.
TEST_F(WatchCheckTest, ACheckThatCouldNotBeWrittenAlertsNothingUntilOneCan) {
    WatchStore watch(folder.string());
    const std::string a = "Origin.OFR.50.1";
    ASSERT_TRUE(watch.add(watched(a, expectedCheapest(a) + 0.01)));
    {
        const fs::path elsewhere = folder / "unwritable";
        fs::create_directories(elsewhere);
        fs::create_directories(elsewhere / "prices.sqlite"); // a folder where the file must be
        PriceHistory broken(elsewhere.string(), {});
        const WatchCheckResult failed = checkWatchList(watch, &broken, rates, {}, at(1'000'000));
        ASSERT_TRUE(failed.reached);
        EXPECT_FALSE(failed.written);
        EXPECT_FALSE(failed.anyAlert());
        ASSERT_EQ(failed.games.size(), 1u);
        EXPECT_TRUE(failed.games[0].verdict.targetMet); // it would have alerted
        EXPECT_FALSE(watch.items()[0].lastAlerted);
        EXPECT_FALSE(watch.items()[0].lastCheckedMs);
    }
    PriceHistory history(folder.string(), {});
    const WatchCheckResult next = checkWatchList(watch, &history, rates, {}, at(2'000'000));
    EXPECT_TRUE(next.written);
    ASSERT_EQ(next.games.size(), 1u);
    EXPECT_EQ(next.games[0].verdict.alert, AlertReason::TargetMet);
    EXPECT_TRUE(watch.items()[0].lastAlerted);
}

TEST_F(WatchCheckTest, PricesEveryWatchedGameWritesHistoryAndAlertsOnce) {
    WatchStore watch(folder.string());
    PriceHistory history(folder.string(), {});
    const std::string a = "Origin.OFR.50.1";
    const std::string b = "Origin.OFR.50.2";
    ASSERT_TRUE(watch.add(watched(a, expectedCheapest(a) + 0.01))); // its target is met
    ASSERT_TRUE(watch.add(watched(b)));

    const WatchCheckResult first = checkWatchList(watch, &history, rates, {}, at(1'000'000));
    ASSERT_TRUE(first.reached);
    ASSERT_EQ(first.games.size(), 2u);
    for (const CheckedGame& game : first.games) {
        ASSERT_TRUE(game.verdict.cheapestNow) << game.item.offerId;
        EXPECT_EQ(cents(game.verdict.cheapestNow->yuan), cents(expectedCheapest(game.item.offerId)))
            << game.item.offerId;
    }
    EXPECT_EQ(first.games[0].verdict.alert, AlertReason::TargetMet);
    EXPECT_EQ(first.games[1].verdict.alert, AlertReason::None); // nothing earlier to compare
    EXPECT_TRUE(first.anyAlert());
    // One request per region for both offers together.
    EXPECT_EQ(ratingTargets().size(), 23u);

    // Written as a run writes it: every region that priced the game, at the check's time.
    const std::vector<HistoryEntry> rows = history.entriesFor(a);
    ASSERT_FALSE(rows.empty());
    for (const HistoryEntry& row : rows) {
        EXPECT_EQ(row.timeMs, 1'000'000);
    }
    EXPECT_GE(rows.size(), 20u);

    // The same prices at the next check: the met target has alerted at this amount already.
    const WatchCheckResult second = checkWatchList(watch, &history, rates, {}, at(2'000'000));
    ASSERT_EQ(second.games.size(), 2u);
    EXPECT_EQ(second.games[0].verdict.alert, AlertReason::None);
    EXPECT_TRUE(second.games[0].verdict.targetMet);
    EXPECT_TRUE(second.games[0].verdict.atHistoricalLow);
    EXPECT_FALSE(second.anyAlert());
    ASSERT_TRUE(second.games[1].verdict.changePercent);
    EXPECT_EQ(*second.games[1].verdict.changePercent, 0.0);

    const std::vector<WatchItem> items = watch.items();
    EXPECT_EQ(items[0].lastCheckedMs, 2'000'000);
    ASSERT_TRUE(items[0].lastAlerted);
    EXPECT_EQ(cents(*items[0].lastAlerted), cents(expectedCheapest(a)));

    // Between checks the window shows the state of the last one, without alerts.
    const std::vector<CheckedGame> state = watchListState(watch, &history);
    ASSERT_EQ(state.size(), 2u);
    EXPECT_EQ(state[0].verdict.badges(), (std::vector<std::string>{"达到目标", "史低"}));
    EXPECT_EQ(state[0].verdict.alert, AlertReason::None);
}

// The rates with every region's currency worth factor times as many units per yuan.
std::array<std::string, 23> scaledRates(const std::array<std::string, 23>& rates, double factor) {
    std::array<std::string, 23> scaled;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        double rate = 0;
        std::from_chars(rates[i].data(), rates[i].data() + rates[i].size(), rate);
        char text[40];
        scaled[i] = std::string(text, std::to_chars(text, text + sizeof text, rate * factor,
                                                    std::chars_format::fixed, 6)
                                          .ptr);
    }
    return scaled;
}

// What the rules remember is kept with the list: a program started again (or another one on
// the same data folder) goes on where the last check left, and rate moves on unchanged shop
// prices are no news.
TEST_F(WatchCheckTest, TheRulesStateSurvivesReopeningAndRateMovesAreNoNews) {
    const std::string a = "Origin.OFR.50.1";
    const double target = expectedCheapest(a) * 1.1;
    const auto check = [&](const std::array<std::string, 23>& rateTexts, std::int64_t ms) {
        WatchStore watch(folder.string());
        PriceHistory history(folder.string(), {});
        const WatchCheckResult result = checkWatchList(watch, &history, rateTexts, {}, at(ms));
        EXPECT_TRUE(result.written);
        EXPECT_EQ(result.games.size(), 1u);
        return result.games.empty() ? AlertReason::None : result.games[0].verdict.alert;
    };
    ASSERT_TRUE(WatchStore(folder.string()).add(watched(a, target)));
    EXPECT_EQ(check(rates, 1'000'000), AlertReason::TargetMet);
    EXPECT_FALSE(WatchStore(folder.string()).items()[0].targetArmed);
    // Each check a program of its own, the rates a little up and down.
    std::int64_t ms = 2'000'000;
    for (const double factor : {1.005, 0.995, 1.004, 0.996}) {
        SCOPED_TRACE(factor);
        EXPECT_EQ(check(scaledRates(rates, factor), ms += 1'000'000), AlertReason::None);
    }
    // The target lowered below the price: the next check sees it above and re-arms it.
    ASSERT_TRUE(WatchStore(folder.string()).setTarget(a, expectedCheapest(a) * 0.5));
    EXPECT_EQ(check(rates, ms += 1'000'000), AlertReason::None);
    std::vector<WatchItem> items = WatchStore(folder.string()).items();
    EXPECT_TRUE(items[0].targetArmed);
    EXPECT_FALSE(items[0].lastAlerted);
    // Raised again: a crossing, and one alert for it.
    ASSERT_TRUE(WatchStore(folder.string()).setTarget(a, target));
    EXPECT_EQ(check(rates, ms += 1'000'000), AlertReason::TargetMet);
    EXPECT_EQ(check(rates, ms += 1'000'000), AlertReason::None);
    // A real fall of every price well past the margin is a new low.
    EXPECT_EQ(check(scaledRates(rates, 1.3), ms += 1'000'000), AlertReason::NewLow);
}

TEST_F(WatchCheckTest, ManyGamesGoInBatchesOneAfterAnother) {
    WatchStore watch(folder.string());
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(watch.add(watched("Origin.OFR.50." + formatInteger(n))));
    }
    WatchCheckOptions options;
    options.offersPerRequest = 2;
    const WatchCheckResult result = checkWatchList(watch, nullptr, rates, options, at(5000));
    ASSERT_TRUE(result.reached);
    ASSERT_EQ(result.games.size(), 5u);
    for (const CheckedGame& game : result.games) {
        EXPECT_TRUE(game.verdict.cheapestNow) << game.item.offerId;
    }
    const std::vector<std::string> targets = ratingTargets();
    ASSERT_EQ(targets.size(), 3u * 23u);
    // Batches in watch-list order: each batch's 23 requests before the next batch's.
    const std::string batches[] = {"offerIds=Origin.OFR.50.1,Origin.OFR.50.2",
                                   "offerIds=Origin.OFR.50.3,Origin.OFR.50.4",
                                   "offerIds=Origin.OFR.50.5"};
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string& target = targets[i];
        const std::string& expected = batches[i / 23];
        EXPECT_EQ(target.substr(target.size() - expected.size()), expected) << target;
    }
}

// A game just added is checked on its own: only it is asked for and recorded.
TEST_F(WatchCheckTest, OnlyTheGamesNamedAreChecked) {
    WatchStore watch(folder.string());
    PriceHistory history(folder.string(), {});
    const std::string a = "Origin.OFR.50.1";
    const std::string b = "Origin.OFR.50.2";
    ASSERT_TRUE(watch.add(watched(a)));
    ASSERT_TRUE(watch.add(watched(b)));
    WatchCheckOptions options;
    options.onlyOffers = {b, "Origin.OFR.50.9"}; // a game not watched is not asked for
    const WatchCheckResult result = checkWatchList(watch, &history, rates, options, at(9000));
    ASSERT_TRUE(result.reached);
    ASSERT_EQ(result.games.size(), 1u);
    EXPECT_EQ(result.games[0].item.offerId, b);
    EXPECT_TRUE(result.games[0].verdict.cheapestNow);
    EXPECT_EQ(result.games[0].item.lastAskedMs, 9000);
    for (const std::string& target : ratingTargets()) {
        EXPECT_EQ(target.substr(target.size() - b.size() - 9), "offerIds=" + b) << target;
    }
    EXPECT_TRUE(history.entriesFor(a).empty());
    EXPECT_FALSE(history.entriesFor(b).empty());
    const std::vector<WatchItem> items = watch.items();
    EXPECT_FALSE(items[0].lastAskedMs);
    EXPECT_FALSE(items[0].lastCheckedMs);
    EXPECT_EQ(items[1].lastAskedMs, 9000);
    EXPECT_EQ(items[1].lastCheckedMs, 9000);
}

TEST_F(WatchCheckTest, AtMost300OffersGoInOneRequest) {
    WatchStore watch(folder.string());
    for (int n = 1; n <= 301; ++n) {
        ASSERT_TRUE(watch.add(watched("Origin.OFR.50." + formatInteger(n))));
    }
    const WatchCheckResult result = checkWatchList(watch, nullptr, rates, {}, at(5000));
    ASSERT_TRUE(result.reached);
    const std::vector<std::string> targets = ratingTargets();
    ASSERT_EQ(targets.size(), 2u * 23u);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string list = targets[i].substr(targets[i].find("offerIds=") + 9);
        EXPECT_EQ(std::count(list.begin(), list.end(), ','), i < 23 ? 299 : 0) << i;
    }
}

// The first column of a query's one row; -1 when it cannot be read.
int countOf(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        count = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return count;
}

// The watch check goes through the store's one price path: an answer that names offers nobody
// asked for has them dropped before the history, and a flooding answer is refused at its cap
// rather than held.
TEST_F(WatchCheckTest, AFloodOfUnaskedOffersIsCappedAndNeverRecorded) {
    struct Case {
        const char* name;
        int flood;    // results for made-up offers in every answer
        bool refused; // the answers pass the cap
    };
    const Case cases[] = {
        {"unasked offers within the cap", 300, false},
        {"a flood past the cap", 40000, true},
    };
    const std::string a = "Origin.OFR.50.11";
    const std::string b = "Origin.OFR.50.12";
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path place = folder / std::to_string(++round);
        fs::create_directories(place);
        store->setRatingFlood(c.flood);
        {
            WatchStore watch(place.string());
            PriceHistory history(place.string(), {});
            ASSERT_TRUE(watch.add(watched(a)));
            ASSERT_TRUE(watch.add(watched(b)));

            const WatchCheckResult result =
                checkWatchList(watch, &history, rates, {}, at(9000 + round));
            history.flush();

            // Memory stays bounded: no answer longer than the cap for two offers was read.
            EXPECT_EQ(result.largestAnswerCap, ratingAnswerCap(2));
            EXPECT_LE(result.largestBodyRead, result.largestAnswerCap);
            EXPECT_EQ(result.answersTooLarge, c.refused ? 23 : 0);
            if (c.refused) {
                EXPECT_TRUE(history.entriesFor(a).empty());
            } else {
                // The flood was read (far longer than two results) and only the asked kept.
                EXPECT_GT(result.largestBodyRead, std::size_t{300} * 100);
                EXPECT_TRUE(result.reached);
                EXPECT_FALSE(history.entriesFor(a).empty());
                EXPECT_FALSE(history.entriesFor(b).empty());
                for (const HistoryEntry& row : history.entriesFor(a)) {
                    EXPECT_EQ(row.priceText,
                              demoRatingQuirk(a, row.regionCode) == RatingQuirk::WithoutFinalAmount
                                  ? "0"
                                  : demoRatedPrice(a, row.regionCode, row.currency));
                }
            }
            for (int n : {1, 2, c.flood / 2, c.flood}) {
                EXPECT_TRUE(history.entriesFor(demoFloodOfferId(n)).empty()) << n;
            }
        }
        // Nothing of the flood in the file either.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((place / "prices.sqlite").string().c_str(), &db,
                                  SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(
            countOf(db, "SELECT COUNT(*) FROM offers WHERE offer_id LIKE 'Origin.OFR.FLOOD.%'"), 0);
        EXPECT_LE(countOf(db, "SELECT COUNT(*) FROM offers"), 2);
        sqlite3_close(db);
    }
    store->setRatingFlood(0);
}

TEST_F(WatchCheckTest, AnUnreachableStoreChecksNothing) {
    WatchStore watch(folder.string());
    ASSERT_TRUE(watch.add(watched("Origin.OFR.50.1", 1000.0)));
    testing::stopDemoStore(store);
    // The endpoints still name the stopped store's port: nobody answers there now.
    DemoStore stopped;
    ASSERT_TRUE(stopped.start((folder / "ca2.pem").string()));
    stopped.pointEndpointsHere();
    stopped.stop();
    WatchCheckOptions options;
    options.batch.connectTimeoutMs = 2000;
    const WatchCheckResult result = checkWatchList(watch, nullptr, rates, options, at(7000));
    EXPECT_FALSE(result.reached);
    EXPECT_TRUE(result.games.empty());
    EXPECT_FALSE(watch.items()[0].lastCheckedMs);
    EXPECT_FALSE(watch.items()[0].lastAskedMs);
}

// "商店已下架" only after a check that asked for the game and got no price for it.
TEST(WatchAlertText, AGameTheStoreNoLongerSellsIsToldAfterACheckAskedForIt) {
    struct Case {
        std::optional<std::int64_t> asked;
        std::optional<std::int64_t> priced;
        bool dropped;
    };
    const Case cases[] = {
        {{}, {}, false},
        {5000, 5000, false},
        {7000, 5000, true},
        {7000, {}, true},
        // A copy of the program that keeps no time asked priced it later.
        {5000, 7000, false},
    };
    for (const Case& c : cases) {
        WatchItem item;
        item.lastAskedMs = c.asked;
        item.lastCheckedMs = c.priced;
        EXPECT_EQ(droppedByStore(item), c.dropped)
            << c.asked.value_or(-1) << " " << c.priced.value_or(-1);
    }
}

TEST(WatchAlertText, NamesTheGameRegionPricesAndReason) {
    CheckedGame game;
    game.item.name = "特价游戏";
    game.item.target = 100;
    game.verdict.cheapestNow = WatchPrice{10, "GBP", "9.99", 90.82, 90.82, 0};
    // Noon, so that the date is the same in every time zone the test may run in.
    const std::int64_t noon = 1'793'620'800'000LL; // 2026-11-02 12:00 UTC
    game.verdict.previousLow = WatchPrice{6, "RUB", "1299.00", 129.9, 129.9, noon};
    game.verdict.previousCheapest = 100.91;
    struct Case {
        AlertReason reason;
        std::string_view home;
        const char* text;
    };
    const Case cases[] = {
        {AlertReason::NewLow, "CNY",
         "特价游戏: 新史低 英国 £9.99 = ¥90.82，比此前最低 ¥129.90（俄罗斯，2026-11-02）低 30%"},
        {AlertReason::Drop, "CNY", "特价游戏: 降价 英国 £9.99 = ¥90.82，比上次 ¥100.91 低 10%"},
        {AlertReason::TargetMet, "CNY", "特价游戏: 达到目标 英国 £9.99 = ¥90.82，目标 ¥100.00"},
        {AlertReason::Free, "CNY", "特价游戏: 限时免费 英国 £9.99 = ¥90.82"},
        {AlertReason::None, "CNY", "特价游戏: 英国 £9.99 = ¥90.82"},
        // In the shop's own currency the price is said once.
        {AlertReason::None, "GBP", "特价游戏: 英国 £90.82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        game.verdict.alert = c.reason;
        game.verdict.costCurrency = std::string(c.home);
        EXPECT_EQ(alertText(game), c.text);
    }
}

} // namespace
} // namespace pricewren
