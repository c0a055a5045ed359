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

WatchPrice priceOf(const HistoryEntry& entry) {
    return {entry.region, entry.currency, entry.priceText, *entry.yuanAmount, entry.timeMs};
}

// The cheapest known amount of a state; on equal amounts the region first in table order.
std::optional<WatchPrice> cheapestOf(const std::map<int, const HistoryEntry*>& state) {
    std::optional<WatchPrice> best;
    for (const auto& [region, entry] : state) {
        if (hasUsableAmount(*entry) && (!best || cents(*entry->yuanAmount) < cents(best->yuan))) {
            best = priceOf(*entry);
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
    std::map<int, const HistoryEntry*> state;
    applyRows(state, prices.earlier);
    const std::optional<WatchPrice> previous = cheapestOf(state);
    applyRows(state, prices.current);
    verdict.cheapestNow = cheapestOf(state);

    // The lowest earlier amount (the first time it was reached) and how far back records go.
    std::optional<WatchPrice> earlierLow;
    std::optional<std::int64_t> firstRecorded;
    for (const HistoryEntry& entry : prices.earlier) {
        if (!firstRecorded || entry.timeMs < *firstRecorded) {
            firstRecorded = entry.timeMs;
        }
        if (!hasUsableAmount(entry)) {
            continue;
        }
        const std::int64_t amount = cents(*entry.yuanAmount);
        if (!earlierLow || amount < cents(earlierLow->yuan) ||
            (amount == cents(earlierLow->yuan) && entry.timeMs < earlierLow->timeMs)) {
            earlierLow = priceOf(entry);
        }
    }

    verdict.historicalLow = earlierLow;
    if (!verdict.cheapestNow) {
        return verdict;
    }
    const std::int64_t now = cents(verdict.cheapestNow->yuan);
    if (!earlierLow || now < cents(earlierLow->yuan)) {
        verdict.historicalLow = verdict.cheapestNow;
    }
    if (previous) {
        verdict.previousCheapest = previous->yuan;
        if (cents(previous->yuan) > 0) {
            verdict.changePercent =
                (verdict.cheapestNow->yuan - previous->yuan) / previous->yuan * 100.0;
        }
    }

    bool newLow = false;
    if (earlierLow) {
        const std::int64_t low = cents(earlierLow->yuan);
        verdict.atHistoricalLow = now <= low;
        newLow = now < low;
        const bool longEnough =
            firstRecorded && prices.checkTimeMs - *firstRecorded >= settings.goodPriceHistoryMs;
        verdict.goodPrice = !verdict.atHistoricalLow && longEnough &&
                            now * 10000 <= low * (10000 + basisPoints(settings.goodPricePercent));
    }
    verdict.targetMet = target && now <= cents(*target);
    bool dropped = false;
    if (previous && cents(previous->yuan) > 0) {
        const std::int64_t before = cents(previous->yuan);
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
