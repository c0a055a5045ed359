// The watch rules over prepared histories: what counts as the historical low, a good price, a
// met target, and which checks alert.

#include "watch/watch_rules.h"

#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace pricewren {
namespace {

constexpr std::int64_t day = 24LL * 3600 * 1000;
constexpr std::int64_t start = 1'700'000'000'000LL;

// A recorded row: region k at day d with its yuan amount (the price text is kept readable).
HistoryEntry row(int d, int region, double yuan) {
    HistoryEntry entry;
    entry.run = d + 1;
    entry.timeMs = start + d * day;
    entry.offerId = "Origin.OFR.50.1";
    entry.region = region;
    entry.currency = region == 7 ? "THB" : "HKD";
    entry.priceText = std::to_string(yuan);
    entry.rateText = "1";
    entry.yuanAmount = yuan;
    return entry;
}

struct RuleCase {
    const char* name;
    std::vector<HistoryEntry> history; // the last day's rows are the check
    std::optional<double> target;
    std::optional<double> lastAlerted;
    double cheapestNow;
    std::vector<std::string> badges;
    AlertReason alert;
};

class WatchRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(WatchRulesTest, JudgesTheCheck) {
    const RuleCase& c = GetParam();
    std::int64_t checkTime = 0;
    for (const HistoryEntry& entry : c.history) {
        checkTime = std::max(checkTime, entry.timeMs);
    }
    const WatchVerdict verdict =
        judgeWatchedGame(splitAtCheck(c.history, checkTime), c.target,
                         WatchAlertState{!c.lastAlerted.has_value(), c.lastAlerted});
    ASSERT_TRUE(verdict.cheapestNow);
    EXPECT_EQ(cents(verdict.cheapestNow->yuan), cents(c.cheapestNow));
    EXPECT_EQ(verdict.badges(), c.badges);
    EXPECT_EQ(verdict.alert, c.alert);
}

const RuleCase ruleCases[] = {
    // Day 0: 100 in region 2, 120 in region 7. Later checks as listed.
    {"NewLowAlerts",
     {row(0, 2, 100), row(0, 7, 120), row(1, 2, 100), row(1, 7, 95)},
     {},
     {},
     95,
     {"史低"},
     AlertReason::NewLow},
    {"EqualLowIsTheLowButQuiet",
     {row(0, 2, 100), row(0, 7, 120), row(1, 2, 110), row(1, 7, 100)},
     {},
     {},
     100,
     {"史低"},
     AlertReason::None},
    {"DropOf9Point9PercentIsQuiet",
     {row(0, 2, 80), row(1, 2, 100), row(2, 2, 90.10)},
     {},
     {},
     90.10,
     {},
     AlertReason::None},
    {"DropOf10PercentAlerts",
     {row(0, 2, 80), row(1, 2, 100), row(2, 2, 90)},
     {},
     {},
     90,
     {},
     AlertReason::Drop},
    {"TargetMetAlerts",
     {row(0, 2, 80), row(1, 2, 100), row(2, 2, 99), row(2, 7, 87.40)},
     88,
     {},
     87.40,
     {"达到目标"},
     AlertReason::TargetMet},
    {"TargetAboveThePriceIsNotMet",
     {row(0, 2, 80), row(1, 2, 100), row(2, 2, 99)},
     98.99,
     {},
     99,
     {},
     AlertReason::None},
    {"SameAmountAtTheNextCheckIsQuiet",
     {row(0, 2, 100), row(1, 7, 87.40), row(2, 7, 87.40), row(2, 2, 100)},
     88,
     87.40,
     87.40,
     {"达到目标", "史低"},
     AlertReason::None},
    {"SameLowAgainAfterItAlertedIsQuiet",
     {row(0, 2, 100), row(1, 2, 60), row(2, 2, 100), row(3, 2, 60)},
     {},
     60,
     60,
     {"史低"},
     AlertReason::None},
    // After an alert only a further DropPercent below the alerted amount alerts again.
    {"ASmallerStepBelowTheAlertIsQuiet",
     {row(0, 2, 100), row(1, 7, 87.40), row(2, 7, 80)},
     88,
     87.40,
     80,
     {"达到目标", "史低"},
     AlertReason::None},
    {"AFurtherDropPercentBelowTheAlertAlertsAgain",
     {row(0, 2, 100), row(1, 7, 87.40), row(2, 7, 78.66)},
     88,
     87.40,
     78.66,
     {"达到目标", "史低"},
     AlertReason::NewLow},
    {"FiveWeeksWithin5PercentIsAGoodPrice",
     {row(0, 2, 100), row(10, 2, 110), row(35, 2, 105)},
     {},
     {},
     105,
     {"好价"},
     AlertReason::None},
    {"FourWeeksIsNoGoodPriceYet",
     {row(0, 2, 100), row(10, 2, 110), row(28, 2, 105)},
     {},
     {},
     105,
     {},
     AlertReason::None},
    {"MoreThan5PercentAboveTheLowIsNoGoodPrice",
     {row(0, 2, 100), row(10, 2, 110), row(35, 2, 105.01)},
     {},
     {},
     105.01,
     {},
     AlertReason::None},
    {"FirstCheckHasNothingToCompareWith",
     {row(0, 2, 100), row(0, 7, 87.40)},
     {},
     {},
     87.40,
     {},
     AlertReason::None},
    // A region the check received nothing for keeps its earlier price (step semantics): the
    // cheapest now is the earlier 70 of region 7, not a drop to 90 in region 2.
    {"UnansweredRegionKeepsItsPrice",
     {row(0, 2, 100), row(0, 7, 70), row(1, 2, 90)},
     {},
     {},
     70,
     {"史低"},
     AlertReason::None},
};

INSTANTIATE_TEST_SUITE_P(Table, WatchRulesTest, ::testing::ValuesIn(ruleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WatchRules, HistoricalLowNamesItsRegionAndFirstDate) {
    const std::vector<HistoryEntry> history = {row(0, 2, 100), row(3, 7, 60), row(5, 7, 60),
                                               row(6, 2, 90), row(6, 7, 75)};
    const WatchVerdict verdict =
        judgeWatchedGame(splitAtCheck(history, start + 6 * day), std::nullopt, WatchAlertState{});
    ASSERT_TRUE(verdict.historicalLow);
    EXPECT_EQ(verdict.historicalLow->region, 7);
    EXPECT_EQ(verdict.historicalLow->timeMs, start + 3 * day);
    ASSERT_TRUE(verdict.changePercent);
    EXPECT_DOUBLE_EQ(*verdict.changePercent, 25.0); // 60 at the previous check, 75 now
}

TEST(WatchRules, StepHistoryGivesTheSameVerdictAsEveryRunStored) {
    // The same prices stored at every check, or only when they change.
    const std::vector<HistoryEntry> everyRun = {row(0, 2, 100), row(0, 7, 90), row(1, 2, 100),
                                                row(1, 7, 90),  row(2, 2, 80), row(2, 7, 90)};
    const std::vector<HistoryEntry> changesOnly = {row(0, 2, 100), row(0, 7, 90), row(2, 2, 80)};
    const auto judge = [](const std::vector<HistoryEntry>& rows) {
        return judgeWatchedGame(splitAtCheck(rows, start + 2 * day), 85.0, WatchAlertState{});
    };
    const WatchVerdict a = judge(everyRun);
    const WatchVerdict b = judge(changesOnly);
    EXPECT_EQ(a.badges(), b.badges());
    EXPECT_EQ(a.alert, b.alert);
    EXPECT_EQ(a.alert, AlertReason::TargetMet);
    ASSERT_TRUE(a.changePercent && b.changePercent);
    EXPECT_DOUBLE_EQ(*a.changePercent, *b.changePercent);
}

TEST(WatchRules, RowsWithoutARateHaveNoAmount) {
    HistoryEntry noRate = row(1, 7, 10);
    noRate.yuanAmount.reset();
    const WatchVerdict verdict =
        judgeWatchedGame(splitAtCheck({row(0, 2, 100), noRate, row(1, 2, 100)}, start + day), 50.0,
                         WatchAlertState{});
    ASSERT_TRUE(verdict.cheapestNow);
    EXPECT_EQ(verdict.cheapestNow->region, 2);
    EXPECT_FALSE(verdict.targetMet);
}

// Rows written before prices were checked may hold any amount: none of them is a low, the
// cheapest or an alert, and nothing overflows on the way.
TEST(WatchRules, NonsenseAmountsInTheHistoryAreNeverJudged) {
    const double nonsense[] = {-5.0,
                               1e300,
                               -1e300,
                               1e18,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (const double amount : nonsense) {
        SCOPED_TRACE(amount);
        for (const bool earlier : {true, false}) {
            HistoryEntry bad = row(earlier ? 0 : 1, 7, 0);
            bad.yuanAmount = amount;
            const WatchVerdict verdict =
                judgeWatchedGame(splitAtCheck({row(0, 2, 100), bad, row(1, 2, 100)}, start + day),
                                 50.0, WatchAlertState{});
            ASSERT_TRUE(verdict.cheapestNow);
            EXPECT_EQ(verdict.cheapestNow->region, 2);
            ASSERT_TRUE(verdict.historicalLow);
            EXPECT_EQ(cents(verdict.historicalLow->yuan), 10000);
            EXPECT_FALSE(verdict.targetMet);
            EXPECT_EQ(verdict.alert, AlertReason::None);
        }
    }
}

// A row of a shop price asked in Hong Kong dollars on day d, recorded with a rate (units per yuan).
HistoryEntry shopRow(int d, int region, double price, double rate = 1) {
    HistoryEntry entry = row(d, region, price / rate);
    char text[32];
    entry.priceText = std::string(
        text, std::to_chars(text, text + sizeof text, price, std::chars_format::fixed, 2).ptr);
    entry.rateText = std::string(
        text, std::to_chars(text, text + sizeof text, rate, std::chars_format::fixed, 4).ptr);
    return entry;
}

// One check a day over the rows given per day, each judged from the state the one before
// left, as the watch list keeps it between checks.
std::vector<WatchVerdict> replay(const std::vector<std::vector<HistoryEntry>>& days,
                                 std::optional<double> target, WatchRuleSettings rules = {}) {
    std::vector<HistoryEntry> history;
    std::vector<WatchVerdict> verdicts;
    WatchAlertState state;
    for (std::size_t d = 0; d < days.size(); ++d) {
        history.insert(history.end(), days[d].begin(), days[d].end());
        verdicts.push_back(
            judgeWatchedGame(splitAtCheck(history, start + static_cast<std::int64_t>(d) * day),
                             target, state, rules));
        state = verdicts.back().nextState;
    }
    return verdicts;
}

std::vector<AlertReason> alertsOf(const std::vector<WatchVerdict>& verdicts) {
    std::vector<AlertReason> alerts;
    for (const WatchVerdict& verdict : verdicts) {
        alerts.push_back(verdict.alert);
    }
    return alerts;
}

// The cheapest shop price per day in region 2, with a dearer region 7 beside it.
std::vector<std::vector<HistoryEntry>> daily(const std::vector<double>& prices) {
    std::vector<std::vector<HistoryEntry>> days;
    for (std::size_t d = 0; d < prices.size(); ++d) {
        const int at = static_cast<int>(d);
        days.push_back({shopRow(at, 2, prices[d]), shopRow(at, 7, 500)});
    }
    return days;
}

TEST(WatchRuleEvents, AnUnchangedPriceUnderTheTargetAlertsOnceWhileRatesMove) {
    std::vector<std::vector<HistoryEntry>> days;
    const double rates[] = {1, 1.005, 0.995, 1.004, 0.996, 1.005, 0.995, 1.003, 0.997, 1.005};
    for (int d = 0; d < 10; ++d) {
        days.push_back({shopRow(d, 2, 90, rates[d]), shopRow(d, 7, 300, rates[d])});
    }
    const std::vector<WatchVerdict> verdicts = replay(days, 100.0);
    std::vector<AlertReason> expected(10, AlertReason::None);
    expected[0] = AlertReason::TargetMet;
    EXPECT_EQ(alertsOf(verdicts), expected);
    // The amounts did move: a cent-exact rule would have alerted again.
    EXPECT_NE(cents(verdicts[1].cheapestNow->cost), cents(verdicts[0].cheapestNow->cost));
}

TEST(WatchRuleEvents, HistoriesGiveOneAlertPerEvent) {
    using enum AlertReason;
    struct Case {
        const char* name;
        std::vector<double> prices;
        std::optional<double> target;
        std::vector<AlertReason> alerts;
    };
    const Case cases[] = {
        {"each down-crossing of the target alerts, staying under does not",
         {130, 110, 105, 130, 110, 108, 130, 100},
         120.0,
         {None, TargetMet, None, None, TargetMet, None, None, TargetMet}},
        {"a low 0.3 % better is no new low", {100, 100, 99.70}, {}, {None, None, None}},
        {"a low 2 % better is one", {100, 100, 98}, {}, {None, None, NewLow}},
        {"a drop of DropPercent from the last check alerts",
         {100, 120, 108},
         {},
         {None, None, Drop}},
        {"after an alert only a further DropPercent below it alerts",
         {100, 100, 80, 75, 73, 71.9},
         {},
         {None, None, NewLow, None, None, NewLow}},
        {"a target first met at the first check alerts", {90, 90}, 100.0, {TargetMet, None}},
        {"rising above the target re-arms it",
         {90, 101, 99.5},
         100.0,
         {TargetMet, None, TargetMet}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alertsOf(replay(daily(c.prices), c.target)), c.alerts);
    }
}

TEST(WatchRuleEvents, TheLowMarginIsASetting) {
    WatchRuleSettings rules;
    rules.lowMarginPercent = 0;
    EXPECT_EQ(alertsOf(replay(daily({100, 100, 99.70}), {}, rules)).back(), AlertReason::NewLow);
    rules.lowMarginPercent = 5;
    EXPECT_EQ(alertsOf(replay(daily({100, 100, 98}), {}, rules)).back(), AlertReason::None);
}

TEST(WatchRuleGlitches, AZeroPriceIsSuspectUntilTheNextCheckSeesItAgain) {
    const std::vector<std::vector<HistoryEntry>> days = {
        {shopRow(0, 2, 100), shopRow(0, 7, 120), shopRow(0, 9, 110)},
        {shopRow(1, 2, 100), shopRow(1, 7, 0), shopRow(1, 9, 110)},
        {shopRow(2, 2, 100), shopRow(2, 7, 0), shopRow(2, 9, 110)},
    };
    const std::vector<WatchVerdict> verdicts = replay(days, 50.0);
    const WatchVerdict& seen = verdicts[1];
    ASSERT_EQ(seen.suspects.size(), 1u);
    EXPECT_EQ(seen.suspects[0].region, 7);
    EXPECT_TRUE(seen.suspects[0].suspect);
    EXPECT_EQ(seen.cheapestNow->region, 2);
    EXPECT_EQ(cents(seen.historicalLow->cost), 10000);
    EXPECT_EQ(seen.alert, AlertReason::None);
    EXPECT_EQ(seen.badges().front(), "⚠ 可疑");
    const WatchVerdict& confirmed = verdicts[2];
    EXPECT_FALSE(confirmed.suspect());
    EXPECT_EQ(confirmed.cheapestNow->region, 7);
    EXPECT_EQ(confirmed.alert, AlertReason::TargetMet);
}

TEST(WatchRuleGlitches, ADecimalSlipIsNeverTheLowNorAnAlert) {
    const std::vector<std::vector<HistoryEntry>> days = {
        {shopRow(0, 2, 100), shopRow(0, 7, 120), shopRow(0, 9, 110)},
        {shopRow(1, 2, 100), shopRow(1, 7, 120),
         shopRow(1, 9, 9.99)}, // under a tenth of the median 100
        {shopRow(2, 2, 100), shopRow(2, 7, 120), shopRow(2, 9, 110)},
    };
    const std::vector<WatchVerdict> verdicts = replay(days, 50.0);
    EXPECT_EQ(alertsOf(verdicts),
              (std::vector<AlertReason>{AlertReason::None, AlertReason::None, AlertReason::None}));
    EXPECT_TRUE(verdicts[1].suspect());
    // Gone again: it never became the low.
    EXPECT_FALSE(verdicts[2].suspect());
    EXPECT_EQ(cents(verdicts[2].historicalLow->cost), 10000);
    EXPECT_EQ(verdicts[2].historicalLow->region, 2);
    // A price a little above a tenth of the median is no glitch.
    const std::vector<WatchVerdict> sound =
        replay({days[0], {shopRow(1, 2, 100), shopRow(1, 7, 120), shopRow(1, 9, 10.01)}}, {});
    EXPECT_FALSE(sound[1].suspect());
    EXPECT_EQ(sound[1].alert, AlertReason::NewLow);
}

TEST(WatchRuleGlitches, FreeEverywhereAlertsOnce) {
    const std::vector<std::vector<HistoryEntry>> days = {
        {shopRow(0, 2, 100), shopRow(0, 7, 120)},
        {shopRow(1, 2, 0), shopRow(1, 7, 0)},
        {shopRow(2, 2, 0), shopRow(2, 7, 0)},
    };
    for (const std::optional<double> target : {std::optional<double>{}, std::optional(50.0)}) {
        const std::vector<WatchVerdict> verdicts = replay(days, target);
        EXPECT_EQ(
            alertsOf(verdicts),
            (std::vector<AlertReason>{AlertReason::None, AlertReason::Free, AlertReason::None}));
        EXPECT_FALSE(verdicts[1].suspect());
        EXPECT_TRUE(verdicts[1].freeEverywhere);
    }
}

TEST(WatchRules, CentsStayDefinedForAnyAmount) {
    EXPECT_EQ(cents(87.4), 8740);
    EXPECT_EQ(cents(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(cents(1e300), std::llround(kMaxYuanAmount * 100));
    EXPECT_EQ(cents(-1e300), -std::llround(kMaxYuanAmount * 100));
}

} // namespace
} // namespace pricewren

namespace pricewren {
namespace {

// A buyer paying in Hong Kong dollars (1.1 per yuan) with a 2 % card fee.
CostConversion hongKongBuyer(double feePercent = 2) {
    CostConversion costing;
    costing.homeCurrency = "HKD";
    costing.cardFeePercent = feePercent;
    costing.unitsPerYuan = {{"HKD", 1.1}, {"THB", 4.5}};
    return costing;
}

TEST(CostConversion, ConvertsThroughTheYuanAndChargesTheFeeOnForeignCurrenciesOnly) {
    const CostConversion costing = hongKongBuyer();
    HistoryEntry thai = row(0, 7, 87.4);    // THB
    EXPECT_EQ(costing.costOf(thai), 98.06); // 87.40 × 1.1 = 96.14, + 2 % 1.92
    HistoryEntry hongKong = row(0, 2, 90.91);
    hongKong.priceText = "100.00"; // the shop's own figure, not the yuan amount turned back
    EXPECT_EQ(costing.costOf(hongKong), 100.0);
    // The yuan buyer without a fee reads the yuan amounts as they are.
    EXPECT_EQ(CostConversion{}.costOf(thai), 87.4);
    // No rate for the home currency: nothing foreign can be costed.
    CostConversion noRate = costing;
    noRate.unitsPerYuan.erase("HKD");
    EXPECT_FALSE(noRate.costOf(thai));
}

TEST(CostConversion, AnExcludedRegionIsNeverTheCheapestNorTheLow) {
    WatchRuleSettings rules;
    rules.costing.excludedRegions = {7};
    // Region 7 is always cheaper, and cheapest of all on day 1.
    const std::vector<HistoryEntry> history = {row(0, 2, 100), row(0, 7, 50), row(1, 2, 98),
                                               row(1, 7, 40)};
    const WatchVerdict verdict =
        judgeWatchedGame(splitAtCheck(history, start + day), 60.0, WatchAlertState{}, rules);
    ASSERT_TRUE(verdict.cheapestNow && verdict.historicalLow);
    EXPECT_EQ(verdict.cheapestNow->region, 2);
    EXPECT_EQ(verdict.historicalLow->region, 2);
    EXPECT_FALSE(verdict.targetMet);
    EXPECT_EQ(verdict.alert, AlertReason::NewLow); // 98 below 100, region 7 not counted
    // Every region excluded: nothing to judge.
    rules.costing.excludedRegions = {2, 7};
    EXPECT_FALSE(
        judgeWatchedGame(splitAtCheck(history, start + day), 60.0, WatchAlertState{}, rules)
            .cheapestNow);
}

TEST(CostConversion, ATargetKeepsItsMeaningWhenTheHomeCurrencyChanges) {
    struct Case {
        double cheapestYuan;
        bool met;
    };
    for (const Case c : {Case{100.0, true}, Case{99.99, true}, Case{100.01, false}}) {
        SCOPED_TRACE(c.cheapestYuan);
        const std::vector<HistoryEntry> history = {row(0, 7, c.cheapestYuan)};
        const auto metWith = [&](const CostConversion& costing) {
            WatchRuleSettings rules;
            rules.costing = costing;
            const std::optional<double> target = amountInHome(100.0, "CNY", costing);
            return judgeWatchedGame(splitAtCheck(history, start), target, WatchAlertState{}, rules)
                .targetMet;
        };
        const bool before = metWith(CostConversion{});
        EXPECT_EQ(before, c.met);
        EXPECT_EQ(metWith(hongKongBuyer(0)), c.met);  // ¥100 is HK$110, 100.01 HK$110.01
        EXPECT_EQ(metWith(CostConversion{}), before); // and back: as before, to the cent
    }
    // A target in a currency without a rate cannot be compared.
    EXPECT_FALSE(amountInHome(100.0, "EUR", hongKongBuyer()));
    EXPECT_EQ(amountInHome(100.0, "HKD", hongKongBuyer()), 100.0);
}

// Amounts and percentages at the edges of what is accepted: a drop or margin that rounds to no
// basis point never makes an unchanged price news, and the largest amounts compare exactly (a
// product of cents and basis points would pass 64 bits).
TEST(WatchRulesEdgeTest, TinyPercentagesAndHugeAmountsJudgeExactly) {
    struct Case {
        const char* name;
        std::vector<HistoryEntry> history;
        double dropPercent;
        double lowMarginPercent;
        AlertReason alert;
    };
    const Case cases[] = {
        {"unchanged price, DropPercent 0.001",
         {row(0, 2, 100), row(1, 2, 100)},
         0.001,
         0.001,
         AlertReason::None},
        {"unchanged price, DropPercent 0",
         {row(0, 2, 100), row(1, 2, 100)},
         0,
         0,
         AlertReason::None},
        {"a cent less, DropPercent 0.001",
         {row(0, 2, 100), row(1, 2, 99.99)},
         0.001,
         50,
         AlertReason::Drop},
        {"down from the largest amount, not below the low",
         {row(0, 2, 10), row(1, 2, 9.99e12), row(2, 2, 20)},
         10,
         1,
         AlertReason::Drop},
        {"the largest amount again",
         {row(0, 2, 9.9e12), row(1, 2, 9.9e12)},
         10,
         1,
         AlertReason::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchRuleSettings settings;
        settings.dropAlertPercent = c.dropPercent;
        settings.lowMarginPercent = c.lowMarginPercent;
        std::int64_t checkTime = 0;
        for (const HistoryEntry& entry : c.history) {
            checkTime = std::max(checkTime, entry.timeMs);
        }
        const WatchVerdict verdict =
            judgeWatchedGame(splitAtCheck(c.history, checkTime), std::nullopt, {}, settings);
        EXPECT_EQ(verdict.alert, c.alert);
    }
}

// A glitch (a 0 price, a decimal point slipped two places) in one region of several or in the
// game's only usable region is held back as suspect when a check a minute later sees it again,
// and confirmed only by one two hours later.
TEST(WatchRuleGlitchTime, AGlitchIsConfirmedOnlyAnHourOrMoreLater) {
    constexpr std::int64_t minute = 60 * 1000;
    struct Case {
        const char* name;
        bool onlyRegion;
        double glitch;
        std::int64_t after;
        bool confirmed;
    };
    const Case cases[] = {
        {"0 in one of three, 1 minute", false, 0, minute, false},
        {"0 in one of three, 2 hours", false, 0, 120 * minute, true},
        {"slip in one of three, 1 minute", false, 1.00, minute, false},
        {"slip in one of three, 2 hours", false, 1.00, 120 * minute, true},
        {"0 in the only region, 1 minute", true, 0, minute, false},
        {"0 in the only region, 2 hours", true, 0, 120 * minute, true},
        {"slip in the only region, 1 minute", true, 1.00, minute, false},
        {"slip in the only region, 2 hours", true, 1.00, 120 * minute, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = [](HistoryEntry entry, std::int64_t timeMs, std::int64_t run) {
            entry.timeMs = timeMs;
            entry.run = run;
            return entry;
        };
        std::vector<HistoryEntry> rows;
        const std::int64_t first = start + day;
        const std::int64_t second = first + c.after;
        rows.push_back(at(row(0, 2, 100), start, 1));
        rows.push_back(at(row(0, 2, c.glitch), first, 2));
        rows.push_back(at(row(0, 2, c.glitch), second, 3));
        if (!c.onlyRegion) {
            for (const auto& [t, run] : {std::pair{start, 1}, {first, 2}, {second, 3}}) {
                rows.push_back(at(row(0, 7, 120), t, run));
                rows.push_back(at(row(0, 9, 130), t, run));
            }
        }
        // The first sighting is held back in any case.
        const WatchVerdict seen = judgeWatchedGame(splitAtCheck(rows, first), std::nullopt, {});
        EXPECT_TRUE(seen.suspect());
        EXPECT_EQ(seen.alert, AlertReason::None);

        const WatchVerdict again = judgeWatchedGame(splitAtCheck(rows, second), std::nullopt, {});
        EXPECT_EQ(again.suspect(), !c.confirmed);
        if (c.confirmed) {
            ASSERT_TRUE(again.cheapestNow);
            EXPECT_EQ(cents(again.cheapestNow->yuan), cents(c.glitch));
            EXPECT_NE(again.alert, AlertReason::None);
        } else {
            EXPECT_EQ(again.alert, AlertReason::None);
            if (again.cheapestNow) {
                EXPECT_GT(cents(again.cheapestNow->yuan), cents(c.glitch));
            }
            // Never the low either.
            ASSERT_TRUE(again.historicalLow);
            EXPECT_EQ(cents(again.historicalLow->yuan), cents(100));
        }
    }
}

} // namespace
} // namespace pricewren
