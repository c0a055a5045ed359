// The watch rules' suspect prices over histories in which some region did not answer: a price
// out of line counts only once a check after the one that brought it received it again.

#include "watch/watch_rules.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

constexpr std::int64_t day = 24LL * 3600 * 1000;
constexpr std::int64_t firstDay = 1'790'000'000'000LL;

// What one check received: region and price in yuan, in regions 2 (HKD), 7 (THB) and 9 (EUR).
using Received = std::vector<std::pair<int, double>>;

std::vector<HistoryEntry> history(const std::vector<Received>& checks) {
    std::vector<HistoryEntry> rows;
    for (std::size_t d = 0; d < checks.size(); ++d) {
        for (const auto& [region, yuan] : checks[d]) {
            HistoryEntry entry;
            entry.run = static_cast<std::int64_t>(d) + 1;
            entry.timeMs = firstDay + static_cast<std::int64_t>(d) * day;
            entry.offerId = "Origin.OFR.50.1";
            entry.region = region;
            entry.currency = region == 2 ? "HKD" : region == 7 ? "THB" : "EUR";
            entry.priceText = std::to_string(yuan);
            entry.rateText = "1";
            entry.yuanAmount = yuan;
            rows.push_back(entry);
        }
    }
    return rows;
}

TEST(WatchRuleSeenAgain, OnlyACheckThatReceivedTheSuspectPriceAgainConfirmsIt) {
    const Received sound = {{2, 100}, {7, 120}, {9, 110}};
    const Received zero = {{2, 100}, {7, 0}, {9, 110}};
    // Region 7's rating service did not answer.
    const Received withoutSeven = {{2, 100}, {9, 110}};
    struct Case {
        const char* what;
        std::vector<Received> checks; // the last one is judged
        bool suspect;                 // region 7's 0 is held back
        AlertReason alert;
    };
    const Case cases[] = {
        {"seen once", {sound, zero}, true, AlertReason::None},
        {"seen once, then its region failed", {sound, zero, withoutSeven}, true, AlertReason::None},
        {"its region failed in between, then seen again",
         {sound, zero, withoutSeven, zero},
         false,
         AlertReason::NewLow},
        {"seen twice", {sound, zero, zero}, false, AlertReason::NewLow},
        // Once confirmed it counts, also while its region does not answer.
        {"seen twice, then its region failed",
         {sound, zero, zero, withoutSeven},
         false,
         AlertReason::None},
        {"another glitch in its place",
         {sound, zero, {{2, 100}, {7, 5}, {9, 110}}},
         true,
         AlertReason::None},
        // A history that keeps only changes and the last row of a stretch: seen on days 1 and 3,
        // with a check in between that changed only another region.
        {"stretch kept as its first and last row",
         {sound, zero, {{9, 111}}, zero},
         false,
         AlertReason::NewLow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<HistoryEntry> rows = history(c.checks);
        const std::int64_t at = firstDay + static_cast<std::int64_t>(c.checks.size() - 1) * day;
        const WatchVerdict verdict = judgeWatchedGame(splitAtCheck(rows, at), {}, {});
        ASSERT_TRUE(verdict.cheapestNow);
        EXPECT_EQ(verdict.suspect(), c.suspect);
        if (c.suspect) {
            ASSERT_EQ(verdict.suspects.size(), 1u);
            EXPECT_EQ(verdict.suspects[0].region, 7);
            EXPECT_EQ(verdict.cheapestNow->region, 2);
            EXPECT_EQ(cents(verdict.historicalLow->cost), 10000);
        } else {
            EXPECT_EQ(verdict.cheapestNow->region, 7);
            EXPECT_EQ(cents(verdict.historicalLow->cost), 0);
        }
        EXPECT_EQ(verdict.alert, c.alert);
    }
}

} // namespace
} // namespace pricewren
