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
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

inline constexpr std::string_view badgeHistoricalLow = "史低";
inline constexpr std::string_view badgeGoodPrice = "好价";
inline constexpr std::string_view badgeTargetMet = "达到目标";
// A price far out of line with the game's others or with its own recorded low, not counted until
// a check at least kConfirmAfterMs after the one that first saw it sees it again.
inline constexpr std::string_view badgeSuspect = "⚠ 可疑";
inline constexpr std::int64_t kConfirmAfterMs = 3600LL * 1000; // an hour
inline constexpr std::string_view badgeFree = "限时免费";
// The last check asked the store for the game and no region sold it.
inline constexpr std::string_view badgeDelisted = "商店已下架";

// One region's price of a game in yuan, with what the shop asked for it and what the buyer
// pays for it.
struct WatchPrice {
    int region = 0; // 1..23
    std::string currency;
    std::string priceText;
    double yuan = 0;
    double cost = 0;         // landed, in the home currency, two decimals
    std::int64_t timeMs = 0; // when it was recorded
    // Far out of line with the game's other prices of the same check or with its recorded low,
    // and no check an hour or more after the one that brought it has received it again: it is
    // shown, but never the cheapest, the low or an alert.
    bool suspect = false;
};

struct WatchRuleSettings {
    double dropAlertPercent = 10; // a drop of at least this much since the previous check alerts
    // A new low must lie at least this much below the recorded one: a rate wiggle is no new low.
    double lowMarginPercent = 1;
    double goodPricePercent = 5; // "好价": within this much above the historical low ...
    std::int64_t goodPriceHistoryMs = 35LL * 24 * 3600 * 1000; // ... with this much history
    CostConversion costing;
};

enum class AlertReason { None, TargetMet, NewLow, Drop, Free };

// What the rules remember of a game from one check to the next; kept with the watch list, so
// the window's checks and the headless ones continue each other.
struct WatchAlertState {
    // The target alerts when the cheapest crosses it from above: armed until a target alert,
    // armed again only by a check that sees the cheapest above the target.
    bool targetArmed = true;
    // The cost of the last alert: until the target re-arms, another new low or drop alerts only
    // a further DropPercent below it.
    std::optional<double> lastAlerted;

    bool operator==(const WatchAlertState&) const = default;
};

struct WatchVerdict {
    std::string costCurrency = "CNY"; // the home currency every cost below is in
    double costFeePercent = 0;        // the card fee in the costs of other currencies
    std::optional<WatchPrice> cheapestNow;
    // The lowest amount ever recorded up to and including this check (what the window shows).
    std::optional<WatchPrice> historicalLow;
    // The cheapest cost at the previous check, and the change since then in percent.
    std::optional<double> previousCheapest;
    std::optional<double> changePercent;
    bool atHistoricalLow = false; // "史低"
    bool goodPrice = false;       // "好价" (only when not already at the low)
    bool targetMet = false;       // "达到目标"
    bool freeEverywhere = false;  // every usable region gives it away
    AlertReason alert = AlertReason::None;
    // The lowest amount recorded before this check (what a new low is lower than).
    std::optional<WatchPrice> previousLow;
    // The check's prices held back as suspect (in region order); none when all look sound.
    std::vector<WatchPrice> suspects;
    // The state the next check starts from.
    WatchAlertState nextState;
    // For a game the store withdrew (no current price, no badge): the cheapest price it had
    // before, to be shown as such ("下架前 …").
    std::optional<WatchPrice> beforeWithdrawn;

    bool suspect() const { return !suspects.empty(); }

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

// The rules, over costs in the home currency. target is in the home currency; state is what the
// previous check left (WatchVerdict::nextState).
WatchVerdict judgeWatchedGame(const WatchCheckPrices& prices, std::optional<double> target,
                              const WatchAlertState& state, const WatchRuleSettings& settings = {});

// No usable yuan amount reaches this (the largest price over the smallest rate); whole cents
// of anything below it fit in 64 bits with room to spare.
inline constexpr double kMaxYuanAmount = 1e13;

// Whole cents, for comparing two-decimal yuan amounts exactly; amounts beyond kMaxYuanAmount
// count as that bound, and one that is not finite as 0.
std::int64_t cents(double yuan);

} // namespace pricewren
