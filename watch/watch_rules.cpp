#include "watch/watch_rules.h"


#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace pricewren {

namespace {

bool later(const HistoryEntry& a, const HistoryEntry& b) {
    return std::tie(a.timeMs, a.run) > std::tie(b.timeMs, b.run);
}

// Each region's latest row; a later row replaces an earlier one.
void applyRows(std::map<int, const HistoryEntry*>& state, const std::vector<HistoryEntry>& rows) {
    for (const HistoryEntry& row : rows) {
        const HistoryEntry*& held = state[row.region];
        if (held == nullptr || !later(*held, row)) {
            held = &row;
        }
    }
}

// A recorded yuan amount the rules can judge: rows written before prices and rates were checked
// may hold anything.
bool hasUsableAmount(const HistoryEntry& entry) {
    return entry.yuanAmount && std::isfinite(*entry.yuanAmount) && *entry.yuanAmount >= 0 &&
           *entry.yuanAmount < kMaxYuanAmount;
}

// The price as the rules judge it; none when it cannot count.
std::optional<WatchPrice> priceOf(const HistoryEntry& entry, const CostConversion& costing) {
    if (!hasUsableAmount(entry)) {
        return std::nullopt;
    }
    const std::optional<double> cost = costing.costOf(entry);
    if (!cost) {
        return std::nullopt;
    }
    return WatchPrice{entry.region, entry.currency, entry.priceText, *entry.yuanAmount, *cost,
                      entry.timeMs};
}

// The cheapest known cost of a state; on equal costs the region first in table order.
std::optional<WatchPrice> cheapestOf(const std::map<int, const HistoryEntry*>& state,
                                     const CostConversion& costing) {
    std::optional<WatchPrice> best;
    for (const auto& [region, entry] : state) {
        const std::optional<WatchPrice> price = priceOf(*entry, costing);
        if (price && (!best || cents(price->cost) < cents(best->cost))) {
            best = price;
        }
    }
    return best;
}

// Basis points of a percentage (10 % is 1000), so that percentages compare in whole numbers.
std::int64_t basisPoints(double percent) {
    // Settings are bounded where they are read; this only keeps a stray value from wrapping.
    if (!std::isfinite(percent)) {
        return 0;
    }
    return std::llround(std::clamp(percent, -1e6, 1e6) * 100);
}

} // namespace

std::int64_t cents(double yuan) {
    // Beyond the bound no amount is judged; clamping keeps llround defined for any input.
    if (!std::isfinite(yuan)) {
        return 0;
    }
    return std::llround(std::clamp(yuan, -kMaxYuanAmount, kMaxYuanAmount) * 100);
}

std::vector<std::string> WatchVerdict::badges() const {
    std::vector<std::string> shown;
    if (targetMet) {
        shown.emplace_back(badgeTargetMet);
    }
    if (atHistoricalLow) {
        shown.emplace_back(badgeHistoricalLow);
    } else if (goodPrice) {
        shown.emplace_back(badgeGoodPrice);
    }
    return shown;
}

WatchCheckPrices splitAtCheck(const std::vector<HistoryEntry>& entries, std::int64_t checkTimeMs) {
    WatchCheckPrices prices;
    prices.checkTimeMs = checkTimeMs;
    for (const HistoryEntry& entry : entries) {
        if (entry.timeMs < checkTimeMs) {
            prices.earlier.push_back(entry);
        } else if (entry.timeMs == checkTimeMs) {
            prices.current.push_back(entry);
        }
    }
    return prices;
}

WatchVerdict judgeWatchedGame(const WatchCheckPrices& prices, std::optional<double> target,
                              std::optional<double> lastAlerted,
                              const WatchRuleSettings& settings) {
    WatchVerdict verdict;
    verdict.costCurrency = settings.costing.homeCurrency;
    std::map<int, const HistoryEntry*> state;
    applyRows(state, prices.earlier);
    const CostConversion& costing = settings.costing;
    const std::optional<WatchPrice> previous = cheapestOf(state, costing);
    applyRows(state, prices.current);
    verdict.cheapestNow = cheapestOf(state, costing);

    // The lowest earlier amount (the first time it was reached) and how far back records go.
    std::optional<WatchPrice> earlierLow;
    std::optional<std::int64_t> firstRecorded;
    for (const HistoryEntry& entry : prices.earlier) {
        if (!firstRecorded || entry.timeMs < *firstRecorded) {
            firstRecorded = entry.timeMs;
        }
        const std::optional<WatchPrice> price = priceOf(entry, costing);
        if (!price) {
            continue;
        }
        const std::int64_t amount = cents(price->cost);
        if (!earlierLow || amount < cents(earlierLow->cost) ||
            (amount == cents(earlierLow->cost) && entry.timeMs < earlierLow->timeMs)) {
            earlierLow = price;
        }
    }

    verdict.historicalLow = earlierLow;
    if (!verdict.cheapestNow) {
        return verdict;
    }
    const std::int64_t now = cents(verdict.cheapestNow->cost);
    if (!earlierLow || now < cents(earlierLow->cost)) {
        verdict.historicalLow = verdict.cheapestNow;
    }
    if (previous) {
        verdict.previousCheapest = previous->cost;
        if (cents(previous->cost) > 0) {
            verdict.changePercent =
                (verdict.cheapestNow->cost - previous->cost) / previous->cost * 100.0;
        }
    }

    bool newLow = false;
    if (earlierLow) {
        const std::int64_t low = cents(earlierLow->cost);
        verdict.atHistoricalLow = now <= low;
        newLow = now < low;
        const bool longEnough =
            firstRecorded && prices.checkTimeMs - *firstRecorded >= settings.goodPriceHistoryMs;
        verdict.goodPrice = !verdict.atHistoricalLow && longEnough &&
                            now * 10000 <= low * (10000 + basisPoints(settings.goodPricePercent));
    }
    verdict.targetMet = target && now <= cents(*target);
    bool dropped = false;
    if (previous && cents(previous->cost) > 0) {
        const std::int64_t before = cents(previous->cost);
        dropped = (before - now) * 10000 >= basisPoints(settings.dropAlertPercent) * before;
    }

    if (lastAlerted && cents(*lastAlerted) == now) {
        return verdict; // this amount has alerted already
    }
    if (verdict.targetMet) {
        verdict.alert = AlertReason::TargetMet;
    } else if (newLow) {
        verdict.alert = AlertReason::NewLow;
    } else if (dropped) {
        verdict.alert = AlertReason::Drop;
    }
    return verdict;
}

} // namespace pricewren
