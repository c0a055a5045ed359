#include "watch/watch_rules.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace pricewren {

namespace {

// Wide enough for a product of two amounts in cents, or of cents and basis points.
using Wide = __int128;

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
    return WatchPrice{entry.region,      entry.currency, entry.priceText,
                      *entry.yuanAmount, *cost,          entry.timeMs};
}

// Whether two rows of a region ask the same price: the shop's own figure, or the yuan amount for
// rows that lack it.
bool samePrice(const HistoryEntry& a, const HistoryEntry& b) {
    if (!a.priceText.empty() || !b.priceText.empty()) {
        return a.currency == b.currency && a.priceText == b.priceText;
    }
    return a.yuanAmount && b.yuanAmount && cents(*a.yuanAmount) == cents(*b.yuanAmount);
}

// Per region, whether its price in the state was received again by a check at least
// kConfirmAfterMs after the check that first brought it: only such a price is confirmed. Two
// presses of "立即检查" a minute apart see the same glitch twice and prove nothing.
struct SeenAgain {
    std::map<int, bool> confirmed;
    std::map<int, std::int64_t> firstSeenMs; // when the region's present price first came
};

// Marks the regions a check received rows for: seen again when the row asks what the region
// asked before the check, an hour or more after it first asked it. A region the check received
// nothing for keeps its mark, since the check did not see its price at all.
void markSeenAgain(SeenAgain& seen, const std::map<int, const HistoryEntry*>& before,
                   const std::map<int, const HistoryEntry*>& state) {
    for (const auto& [region, entry] : state) {
        const auto held = before.find(region);
        if (held == before.end() || !samePrice(*held->second, *entry)) {
            seen.confirmed[region] = false;
            seen.firstSeenMs[region] = entry->timeMs;
        } else if (held->second != entry) {
            const auto first = seen.firstSeenMs.find(region);
            const std::int64_t since =
                first != seen.firstSeenMs.end() ? first->second : held->second->timeMs;
            seen.confirmed[region] = entry->timeMs - since >= kConfirmAfterMs;
        }
    }
}

// The priced regions of a state at one check, each marked suspect when it is far out of line
// with the others (0 while some region still charges, or under a tenth of the median) or with
// the game's own recorded low (0 or under a tenth of it), so that a game with one usable region
// is guarded too. A price a check an hour or more later received again is confirmed and counts.
std::vector<WatchPrice> pricesOf(const std::map<int, const HistoryEntry*>& state,
                                 const SeenAgain& seen, const CostConversion& costing,
                                 const std::optional<WatchPrice>& recordedLow) {
    std::vector<WatchPrice> prices;
    for (const auto& [region, entry] : state) {
        if (std::optional<WatchPrice> price = priceOf(*entry, costing)) {
            prices.push_back(*price);
        }
    }
    if (prices.empty()) {
        return prices;
    }
    std::vector<std::int64_t> amounts;
    for (const WatchPrice& price : prices) {
        amounts.push_back(cents(price.cost));
    }
    std::sort(amounts.begin(), amounts.end());
    const std::size_t middle = amounts.size() / 2;
    // Twice the median, so that an even count needs no halving.
    const std::int64_t twiceMedian =
        amounts.size() % 2 != 0 ? 2 * amounts[middle] : amounts[middle - 1] + amounts[middle];
    const bool freeEverywhere = amounts.back() == 0;
    const std::int64_t low = recordedLow ? cents(recordedLow->cost) : 0;
    for (WatchPrice& price : prices) {
        const std::int64_t amount = cents(price.cost);
        // A game given away in several regions at once is a giveaway, not a glitch.
        const bool farBelowRecords =
            low > 0 && amount * 10 < low && !(freeEverywhere && prices.size() > 1);
        const bool outOfLine =
            (amount == 0 && !freeEverywhere) || amount * 20 < twiceMedian || farBelowRecords;
        if (!outOfLine) {
            continue;
        }
        const auto confirmed = seen.confirmed.find(price.region);
        price.suspect = confirmed == seen.confirmed.end() || !confirmed->second;
    }
    return prices;
}

// The cheapest price that counts; on equal costs the region first in table order.
std::optional<WatchPrice> cheapestOf(const std::vector<WatchPrice>& prices) {
    std::optional<WatchPrice> best;
    for (const WatchPrice& price : prices) {
        if (!price.suspect && (!best || cents(price.cost) < cents(best->cost))) {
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
    if (!suspects.empty()) {
        shown.emplace_back(badgeSuspect);
    }
    if (freeEverywhere) {
        shown.emplace_back(badgeFree);
    }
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
                              const WatchAlertState& state, const WatchRuleSettings& settings) {
    WatchVerdict verdict;
    verdict.costCurrency = settings.costing.homeCurrency;
    verdict.costFeePercent = settings.costing.cardFeePercent;
    verdict.nextState = state;
    const CostConversion& costing = settings.costing;

    // The earlier checks replayed in order: each one's prices, judged against the check before,
    // give the recorded low (the first time it was reached) and the previous check's cheapest.
    std::vector<const HistoryEntry*> earlier;
    for (const HistoryEntry& entry : prices.earlier) {
        earlier.push_back(&entry);
    }
    std::sort(earlier.begin(), earlier.end(), [](const HistoryEntry* a, const HistoryEntry* b) {
        return std::tie(a->timeMs, a->run) < std::tie(b->timeMs, b->run);
    });
    std::map<int, const HistoryEntry*> regions;
    SeenAgain seenAgain;
    std::optional<WatchPrice> previous;
    std::optional<WatchPrice> earlierLow;
    for (std::size_t first = 0; first < earlier.size();) {
        std::size_t last = first;
        const std::map<int, const HistoryEntry*> before = regions;
        while (last < earlier.size() && earlier[last]->timeMs == earlier[first]->timeMs) {
            const HistoryEntry*& held = regions[earlier[last]->region];
            if (held == nullptr || !later(*held, *earlier[last])) {
                held = earlier[last];
            }
            ++last;
        }
        markSeenAgain(seenAgain, before, regions);
        previous = cheapestOf(pricesOf(regions, seenAgain, costing, earlierLow));
        if (previous && (!earlierLow || cents(previous->cost) < cents(earlierLow->cost))) {
            earlierLow = previous;
        }
        first = last;
    }
    const std::map<int, const HistoryEntry*> before = regions;
    applyRows(regions, prices.current);
    markSeenAgain(seenAgain, before, regions);
    const std::vector<WatchPrice> checked = pricesOf(regions, seenAgain, costing, earlierLow);
    for (const WatchPrice& price : checked) {
        if (price.suspect) {
            verdict.suspects.push_back(price);
        }
    }
    verdict.cheapestNow = cheapestOf(checked);
    verdict.previousLow = earlierLow;
    verdict.historicalLow = earlierLow;
    if (!verdict.cheapestNow) {
        return verdict;
    }
    const std::int64_t now = cents(verdict.cheapestNow->cost);
    verdict.freeEverywhere = std::all_of(checked.begin(), checked.end(),
                                         [](const WatchPrice& p) { return cents(p.cost) == 0; });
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
    // Products of cents and basis points pass 64 bits for the largest amounts (a hostile
    // answer in a currency of many units per yuan): they are formed in 128 bits.
    const auto farBelow = [now](std::int64_t reference, double percent) {
        return reference > 0 && now < reference &&
               Wide(reference - now) * 10000 >= Wide(basisPoints(percent)) * reference;
    };

    bool newLow = false;
    if (earlierLow) {
        const std::int64_t low = cents(earlierLow->cost);
        verdict.atHistoricalLow = now <= low;
        newLow = now < low && farBelow(low, settings.lowMarginPercent);
        std::int64_t firstRecorded = earlier.front()->timeMs;
        const bool longEnough = prices.checkTimeMs - firstRecorded >= settings.goodPriceHistoryMs;
        verdict.goodPrice =
            !verdict.atHistoricalLow && longEnough &&
            Wide(now) * 10000 <= Wide(low) * (10000 + basisPoints(settings.goodPricePercent));
    }
    verdict.targetMet = target && now <= cents(*target);
    const bool dropped = previous && farBelow(cents(previous->cost), settings.dropAlertPercent);

    WatchAlertState& next = verdict.nextState;
    if (target && !verdict.targetMet && !next.targetArmed) {
        // Back above the target: the next crossing is news again, whatever alerted before.
        next.targetArmed = true;
        next.lastAlerted.reset();
    }
    const bool crossing = verdict.targetMet && next.targetArmed;
    const bool further =
        !next.lastAlerted || farBelow(cents(*next.lastAlerted), settings.dropAlertPercent);
    if (verdict.freeEverywhere && (crossing || further)) {
        verdict.alert = AlertReason::Free;
    } else if (crossing) {
        verdict.alert = AlertReason::TargetMet;
    } else if (further && newLow) {
        verdict.alert = AlertReason::NewLow;
    } else if (further && dropped) {
        verdict.alert = AlertReason::Drop;
    }
    if (verdict.targetMet) {
        next.targetArmed = false;
    }
    if (verdict.alert != AlertReason::None) {
        next.lastAlerted = verdict.cheapestNow->cost;
    }
    return verdict;
}

} // namespace pricewren
