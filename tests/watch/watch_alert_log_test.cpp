// One check, one transaction, and the alert log: a check stopped before its end keeps nothing;
// a waiting alert is judged again at the next check; an amount alerted at keeps its currency.
// Against the demo store on loopback.

#include "prices/landed_cost.h"
#include "prices/price_history.h"
#include "prices/price_history_amounts.h"
#include "prices/region_table.h"
#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/temp_folder.h"
#include "tools/demo_store/demo_pages.h"
#include "watch/alert_delivery.h"
#include "watch/watch_check.h"
#include "watch/watch_store.h"

#include <charconv>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>

namespace pricewren {
namespace {

namespace fs = std::filesystem;

std::chrono::system_clock::time_point at(std::int64_t ms) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

std::string offer(int n) {
    return "Origin.OFR.50." + std::to_string(n);
}

// How many price runs the history file holds.
std::int64_t runCount(const fs::path& folder) {
    sqlite3* db = nullptr;
    std::int64_t count = -1;
    if (sqlite3_open_v2((folder / "prices.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM runs", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

class AlertLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::freshFolder("alert-log");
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
        fs::remove_all(folder);
    }

    void watch(const std::string& id) {
        WatchItem item;
        item.offerId = id;
        item.dataRegion = "TW";
        item.nameLanguage = "zh_TW";
        item.name = "游戏 " + id;
        item.addedMs = 1000;
        ASSERT_TRUE(WatchStore(folder.string()).add(item));
    }

    // The region that sells the game cheapest in yuan at the demo store's own prices.
    const Region* cheapestRegion(const std::string& id) const {
        const Region* best = nullptr;
        double bestYuan = 0;
        for (const Region& region : regionTable()) {
            const std::string country(region.countryCode);
            if (demoRatingQuirk(id, country) != RatingQuirk::None) {
                continue;
            }
            const auto yuan =
                knownYuanAmount(demoRatedPrice(id, country, std::string(region.currencyCode)),
                                rates[static_cast<std::size_t>(region.index - 1)]);
            if (yuan && *yuan > 0 && (best == nullptr || *yuan < bestYuan)) {
                best = &region;
                bestYuan = *yuan;
            }
        }
        return best;
    }

    // The game's cheapest region asks `fraction` of its own price: a real low, not a glitch.
    void lowerTo(const std::string& id, double fraction) {
        const Region* region = cheapestRegion(id);
        ASSERT_NE(region, nullptr);
        const std::string country(region->countryCode);
        const std::string price = demoRatedPrice(id, country, std::string(region->currencyCode));
        double amount = 0;
        std::from_chars(price.data(), price.data() + price.size(), amount);
        char text[40];
        const auto end =
            std::to_chars(text, text + sizeof text, amount * fraction, std::chars_format::fixed, 2)
                .ptr;
        store->setRatedPrice(id, country, std::string(text, end));
    }

    WatchCheckResult check(std::int64_t ms, const WatchCheckOptions& options = {}) {
        WatchStore list(folder.string());
        PriceHistory history(folder.string(), {});
        return checkWatchList(list, &history, rates, options, at(ms));
    }

    WatchCheckOptions inCurrency(const std::string& home) const {
        CostSettings settings;
        settings.homeCurrency = home;
        WatchCheckOptions options;
        options.rules.costing = costConversion(settings, rates);
        return options;
    }

    fs::path folder;
    std::unique_ptr<DemoStore> store;
    std::array<std::string, 23> rates;
};

AlertReason onlyAlert(const WatchCheckResult& result) {
    return result.games.size() == 1 ? result.games[0].verdict.alert : AlertReason::None;
}

// Quitting the window during a check of more than 300 games (two batches): the check ends after
// its first batch and keeps nothing of it, neither prices nor rule state nor alerts, so the next
// check finds every new low as new and alerts it.
TEST_F(AlertLogTest, ACheckStoppedAfterItsFirstBatchKeepsNothingAndTheNextOneAlerts) {
    constexpr int games = 301;
    for (int n = 1; n <= games; ++n) {
        watch(offer(n));
    }
    const WatchCheckResult first = check(1'000'000);
    ASSERT_TRUE(first.written);
    // A game some region gives away alerts at once and is no new low later.
    std::set<std::string> free;
    for (const LoggedAlert& alert : first.alerts) {
        free.insert(alert.offerId);
    }
    ASSERT_LT(free.size(), 20u);
    const std::size_t loggedBefore = WatchStore(folder.string()).alertLog().size();
    const std::int64_t runsBefore = runCount(folder);
    const std::vector<WatchItem> itemsBefore = WatchStore(folder.string()).items();
    ASSERT_EQ(itemsBefore.size(), static_cast<std::size_t>(games));

    // Every price in yuan a third lower (the yuan is worth more): a new low for every game.
    for (std::string& rate : rates) {
        double value = 0;
        std::from_chars(rate.data(), rate.data() + rate.size(), value);
        char text[40];
        rate = std::string(
            text,
            std::to_chars(text, text + sizeof text, value * 1.5, std::chars_format::fixed, 6).ptr);
    }
    std::stop_source quitting;
    WatchCheckOptions options;
    options.batch.stop = quitting.get_token();
    int batches = 0;
    options.onStage = [&](std::string_view stage) {
        if (stage == "answered" && ++batches == 1) {
            quitting.request_stop(); // the window is closed while the second batch is asked
        }
    };
    const WatchCheckResult stopped = check(2'000'000, options);
    EXPECT_EQ(batches, 1);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.written);
    EXPECT_TRUE(stopped.alerts.empty());
    EXPECT_EQ(runCount(folder), runsBefore);
    EXPECT_EQ(WatchStore(folder.string()).items(), itemsBefore);
    EXPECT_EQ(WatchStore(folder.string()).alertLog().size(), loggedBefore);

    const WatchCheckResult next = check(3'000'000);
    ASSERT_TRUE(next.written);
    ASSERT_EQ(next.games.size(), static_cast<std::size_t>(games));
    for (const CheckedGame& game : next.games) {
        if (!free.contains(game.item.offerId)) {
            EXPECT_EQ(game.verdict.alert, AlertReason::NewLow) << game.item.offerId;
        }
    }
    EXPECT_GE(next.alerts.size(), games - free.size());
    EXPECT_EQ(WatchStore(folder.string()).alertLog().size(), loggedBefore + next.alerts.size());
    EXPECT_EQ(runCount(folder), runsBefore + 2); // the two batches of the one check
}

// An alert that no service took waits in the log; the next check judges it against its own
// prices: sent when the price still holds, expired (and not sent) when it went back up.
TEST_F(AlertLogTest, AWaitingAlertIsSentOnlyWhileItsPriceHolds) {
    struct Case {
        const char* what;
        bool backUp;
        AlertDeliveryState state;
        int sent;
    };
    const Case cases[] = {
        {"price still low", false, AlertDeliveryState::Sent, 1},
        {"price back up", true, AlertDeliveryState::Expired, 0},
    };
    int n = 1;
    std::int64_t ms = 1'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = offer(n++);
        std::vector<std::string> texts;
        const auto send = [&texts](const std::string&, const std::string& text) {
            texts.push_back(text);
            return true;
        };
        const auto noService = [](const std::string&, const std::string&) { return false; };
        watch(id);
        WatchCheckOptions only;
        only.onlyOffers = {id};
        ASSERT_TRUE(check(ms += 1'000'000, only).written);
        lowerTo(id, 0.6);
        WatchCheckResult raised = check(ms += 1'000'000, only);
        ASSERT_EQ(onlyAlert(raised), AlertReason::NewLow);
        ASSERT_EQ(raised.alerts.size(), 1u);
        const LoggedAlert logged = raised.alerts[0];
        EXPECT_EQ(logged.offerId, id);
        EXPECT_EQ(logged.amountCurrency, "CNY");
        EXPECT_EQ(logged.region, cheapestRegion(id)->index);
        ASSERT_TRUE(logged.previousLow);
        EXPECT_GT(cents(*logged.previousLow), cents(logged.amount));
        {
            WatchStore list(folder.string());
            EXPECT_EQ(deliverAlerts(list, raised, noService).waiting, 1);
            ASSERT_EQ(list.pendingAlerts().size(), 1u);
        }
        if (c.backUp) {
            store->clearRatingOverrides();
        }
        WatchCheckResult next = check(ms += 1'000'000, only);
        EXPECT_EQ(onlyAlert(next), AlertReason::None); // nothing new
        {
            WatchStore list(folder.string());
            EXPECT_EQ(deliverAlerts(list, next, send).delivered, c.sent);
            // Delivered once at most: a later check has nothing left to send.
            WatchCheckResult after = check(ms += 1'000'000, only);
            EXPECT_EQ(deliverAlerts(list, after, send).delivered, 0);
            const std::vector<LoggedAlert> log = list.alertLog();
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.front().id, logged.id);
            EXPECT_EQ(log.front().state, c.state);
        }
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(c.sent));
        if (c.sent > 0) {
            EXPECT_EQ(texts[0], logged.text);
        }
        store->clearRatingOverrides();
    }
}

// The amount a game last alerted at keeps its currency: after the home currency changes from
// yuan to yen to Hong Kong dollars, unchanged prices alert nothing and each real new low alerts.
TEST_F(AlertLogTest, AChangeOfHomeCurrencyNeitherSilencesNorFakesAnAlert) {
    const std::string id = offer(7);
    watch(id);
    struct Step {
        const char* home;
        double fraction; // of the cheapest region's own price; 1: as the store sells it
        AlertReason alert;
    };
    const Step steps[] = {
        {"CNY", 1.0, AlertReason::None},  {"CNY", 0.75, AlertReason::NewLow},
        {"JPY", 0.75, AlertReason::None}, {"JPY", 0.5, AlertReason::NewLow},
        {"HKD", 0.5, AlertReason::None},  {"HKD", 0.3, AlertReason::NewLow},
        {"HKD", 0.3, AlertReason::None},  {"CNY", 0.3, AlertReason::None},
    };
    std::int64_t ms = 1'000'000;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.home) + " " + std::to_string(step.fraction));
        store->clearRatingOverrides();
        if (step.fraction < 1) {
            lowerTo(id, step.fraction);
        }
        const WatchCheckResult result = check(ms += 1'000'000, inCurrency(step.home));
        ASSERT_TRUE(result.written);
        EXPECT_EQ(onlyAlert(result), step.alert);
        const std::vector<WatchItem> items = WatchStore(folder.string()).items();
        ASSERT_EQ(items.size(), 1u);
        if (items[0].lastAlerted) {
            EXPECT_EQ(items[0].lastAlertedCurrency, step.home);
        }
        for (const LoggedAlert& alert : result.alerts) {
            EXPECT_EQ(alert.amountCurrency, step.home);
        }
    }
}

// A game the store withdrew shows no current price and no badge (its target, met before, is
// no buy now), only the price it had before; an alert of it still waiting expires.
TEST_F(AlertLogTest, AWithdrawnGameShowsNoPriceNoBadgeAndItsWaitingAlertExpires) {
    const std::string id = offer(9);
    watch(id);
    ASSERT_TRUE(WatchStore(folder.string()).setTarget(id, 99999.0));
    const WatchCheckResult met = check(1'000'000);
    ASSERT_EQ(onlyAlert(met), AlertReason::TargetMet);
    ASSERT_EQ(WatchStore(folder.string()).pendingAlerts().size(), 1u);

    store->setWithdrawn(id, true);
    const WatchCheckResult gone = check(2'000'000);
    ASSERT_TRUE(gone.written);
    ASSERT_EQ(gone.games.size(), 1u);
    const WatchVerdict& verdict = gone.games[0].verdict;
    EXPECT_TRUE(droppedByStore(gone.games[0].item));
    EXPECT_FALSE(verdict.cheapestNow);
    EXPECT_TRUE(verdict.badges().empty());
    EXPECT_FALSE(verdict.changePercent);
    ASSERT_TRUE(verdict.beforeWithdrawn);
    EXPECT_EQ(verdict.alert, AlertReason::None);
    EXPECT_TRUE(verdict.historicalLow); // its history stays
    // Between checks the window sees the same.
    WatchStore list(folder.string());
    PriceHistory history(folder.string(), {});
    const std::vector<CheckedGame> state = watchListState(list, &history);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_FALSE(state[0].verdict.cheapestNow);
    EXPECT_TRUE(state[0].verdict.badges().empty());
    EXPECT_TRUE(list.pendingAlerts().empty());
    ASSERT_EQ(list.alertLog().size(), 1u);
    EXPECT_EQ(list.alertLog()[0].state, AlertDeliveryState::Expired);
}

} // namespace
} // namespace pricewren
