#pragma once
// What a watched game's price history says at a check: the cheapest amount now, the lowest ever
// recorded, the change since the previous check, the badges the watch window shows and whether
// the check should alert. Every amount is in yuan at the rates of the run that recorded it, so a
// target never changes meaning when the rates or the display mode change.
//
// The history is read with step semantics: the latest row of an offer and region at or before a
// time is that pair's price at that time. That holds whether the history stores every run or
// only the rows that changed.

#include "prices/landed_cost.h"
#include "prices/price_history.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

namespace pricewren {

inline constexpr std::string_view badgeHistoricalLow = "史低";
inline constexpr std::string_view badgeGoodPrice = "好价";
inline constexpr std::string_view badgeTargetMet = "达到目标";

// One region's price of a game in yuan, with what the shop asked for it and what the buyer
// pays for it.
struct WatchPrice {
    int region = 0; // 1..23
    std::string currency;
    std::string priceText;
    double yuan = 0;
    double cost = 0;         // landed, in the home currency, two decimals
    std::int64_t timeMs = 0; // when it was recorded
};

struct WatchRuleSettings {
    double dropAlertPercent = 10; // a drop of at least this much since the previous check alerts
    double goodPricePercent = 5;  // "好价": within this much above the historical low ...
    std::int64_t goodPriceHistoryMs = 35LL * 24 * 3600 * 1000; // ... with this much history
    CostConversion costing;
};

enum class AlertReason { None, TargetMet, NewLow, Drop };

struct WatchVerdict {
    std::string costCurrency = "CNY"; // the home currency every cost below is in
    std::optional<WatchPrice> cheapestNow;
    // The lowest amount ever recorded up to and including this check (what the window shows).
    std::optional<WatchPrice> historicalLow;
    // The cheapest cost at the previous check, and the change since then in percent.
    std::optional<double> previousCheapest;
    std::optional<double> changePercent;
    bool atHistoricalLow = false; // "史低"
    bool goodPrice = false;       // "好价" (only when not already at the low)
    bool targetMet = false;       // "达到目标"
    AlertReason alert = AlertReason::None;

    // The badges in the order the window shows them.
    std::vector<std::string> badges() const;
};

// A watched game's prices at one check: `earlier` holds every recorded row of the game from
// before the check (any order), `current` the rows the check itself received. A region the
// check received nothing for keeps its earlier price (step semantics).
struct WatchCheckPrices {
    std::vector<HistoryEntry> earlier;
    std::vector<HistoryEntry> current;
    std::int64_t checkTimeMs = 0;
};

// Splits a game's recorded rows at a check time: rows before it are earlier, rows at it are the
// check's own. Rows after it are left out.
WatchCheckPrices splitAtCheck(const std::vector<HistoryEntry>& entries, std::int64_t checkTimeMs);

// The rules, over costs in the home currency. target is in the home currency; lastAlerted is
// the cost the game last alerted at: an alert at the same cost stays quiet.
WatchVerdict judgeWatchedGame(const WatchCheckPrices& prices, std::optional<double> target,
                              std::optional<double> lastAlerted,
                              const WatchRuleSettings& settings = {});

// No usable yuan amount reaches this (the largest price over the smallest rate); whole cents
// of anything below it fit in 64 bits with room to spare.
inline constexpr double kMaxYuanAmount = 1e13;

// Whole cents, for comparing two-decimal yuan amounts exactly; amounts beyond kMaxYuanAmount
// count as that bound, and one that is not finite as 0.
std::int64_t cents(double yuan);

} // namespace pricewren
