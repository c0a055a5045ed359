/*
 * Turns a game's 23 region prices into ranked, labelled bars, and its stored price history into
 * per-region time series for a chart. priceBars uses plain yuan amounts, or hands off to costBars
 * when the cost settings are not plain yuan; both label bars with a percentage against the data
 * region's amount when that region has one. historyLines groups history entries into one line per
 * region, sorted by time. thinLines then reduces crowded lines to at most two points per time
 * bucket. The remaining helpers pick a time format for a shown span and map a country code to a
 * region index.
 */
#include "ui/price_chart_data.h"

#include "prices/price_history_amounts.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace pricewren {

namespace {

// Negative percentages use this typographic minus rather than a hyphen.
constexpr std::string_view minusSign = "\xE2\x88\x92"; // U+2212

} // namespace

std::string percentDifference(double amount, double reference) {
    // Written as !(reference > 0) so a NaN reference fails too, like zero or negative ones.
    if (!(reference > 0.0) || !std::isfinite(amount)) {
        return {};
    }
    // Rounded to whole percent: 115 against 100 gives "+15%", 87.4 gives -12.6, then -13 and the
    // minus-prefixed 13%; -0.4 rounds to -0, which equals 0.0 and yields "0%" rather than a signed
    // zero.
    const double percent = roundHalfAway((amount - reference) / reference * 100.0, 0);
    if (percent == 0.0) {
        return "0%";
    }
    const std::string digits = formatNumber(std::fabs(percent));
    return (percent > 0 ? std::string("+") : std::string(minusSign)) + digits + "%";
}

namespace {

std::vector<PriceBar> costBars(const std::array<std::string, 23>& prices,
                               const std::array<std::string, 23>& rateTexts, int dataRegion,
                               const CostSettings& cost) {
    const std::vector<RegionCost> costs = regionCosts(offerPricesOf(prices), rateTexts, cost);
    std::optional<double> reference;
    // A data region outside 1..kRegionCount, or an unusable one, leaves no reference, so no bar
    // gets a percentage.
    if (dataRegion >= 1 && dataRegion <= kRegionCount) {
        const RegionCost& own = costs[static_cast<std::size_t>(dataRegion - 1)];
        if (own.usable()) {
            reference = own.landed;
        }
    }
    std::vector<PriceBar> bars;
    // Order comes from rankRegions; only priced regions become bars, and excluded ones keep their
    // place with the note instead of a percentage.
    for (const int k : rankRegions(costs)) {
        const RegionCost& region = costs[static_cast<std::size_t>(k - 1)];
        if (region.state != OfferState::Priced) {
            continue;
        }
        PriceBar bar;
        bar.region = k;
        bar.regionName = std::string(regionAt(k)->priceColumnName);
        bar.amount = region.landed;
        bar.dataRegion = k == dataRegion;
        bar.label = moneyText(cost.homeCurrency, region.landed);
        if (region.excluded) {
            bar.label += "  不可购买";
        } else if (const std::string percent =
                       reference ? percentDifference(bar.amount, *reference) : "";
                   !percent.empty()) {
            bar.label += "  " + percent;
        }
        bars.push_back(std::move(bar));
    }
    return bars;
}

} // namespace

std::vector<PriceBar> priceBars(const std::array<std::string, 23>& prices,
                                const std::array<std::string, 23>& rateTexts, int dataRegion,
                                const CostSettings& cost) {
    if (!cost.plainYuan()) {
        return costBars(prices, rateTexts, dataRegion, cost);
    }
    std::vector<PriceBar> bars;
    std::optional<double> reference;
    // Regions without a received price or a known yuan amount are skipped.
    for (const Region& region : regionTable()) {
        const auto slot = static_cast<std::size_t>(region.index - 1);
        if (!isReceivedPrice(prices[slot])) {
            continue;
        }
        const std::optional<double> amount = knownYuanAmount(prices[slot], rateTexts[slot]);
        if (!amount) {
            continue;
        }
        PriceBar bar;
        bar.region = region.index;
        bar.regionName = std::string(region.priceColumnName);
        bar.amount = *amount;
        bar.dataRegion = region.index == dataRegion;
        // The reference exists only if the data region itself made a bar.
        if (bar.dataRegion) {
            reference = *amount;
        }
        bars.push_back(std::move(bar));
    }
    // stable_sort keeps region table order among equal amounts.
    std::stable_sort(bars.begin(), bars.end(),
                     [](const PriceBar& a, const PriceBar& b) { return a.amount < b.amount; });
    // Labels wait until the loop above has found the reference among all regions.
    for (PriceBar& bar : bars) {
        bar.label = amountText(bar.amount);
        const std::string percent = reference ? percentDifference(bar.amount, *reference) : "";
        if (!percent.empty()) {
            bar.label += "  " + percent;
        }
    }
    return bars;
}

std::vector<HistoryLine> historyLines(const std::vector<HistoryEntry>& entries, int shown,
                                      const CostConversion* conversion) {
    // Keyed by region, so lines enter the final stable sort in region order, which breaks ties
    // there.
    std::map<int, HistoryLine> byRegion;
    for (const HistoryEntry& entry : entries) {
        const Region* region = regionAt(entry.region);
        if (region == nullptr || !entry.yuanAmount) {
            continue;
        }
        std::optional<double> amount = entry.yuanAmount;
        // With a conversion, its cost replaces the yuan amount and entries it cannot cost are
        // dropped.
        if (conversion != nullptr) {
            amount = conversion->costOf(entry);
            if (!amount) {
                continue;
            }
        }
        // A line is only created with a point, so every line has at least one and back() below is
        // valid.
        HistoryLine& line = byRegion[entry.region];
        line.region = entry.region;
        line.regionName = std::string(region->priceColumnName);
        line.points.emplace_back(entry.timeMs, *amount);
    }
    std::vector<HistoryLine> lines;
    for (auto& [region, line] : byRegion) {
        std::stable_sort(line.points.begin(), line.points.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        lines.push_back(std::move(line));
    }
    // Orders lines by their latest amount, cheapest first; the first `shown` are marked visible.
    std::stable_sort(lines.begin(), lines.end(), [](const HistoryLine& a, const HistoryLine& b) {
        return a.points.back().second < b.points.back().second;
    });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i].shownAtFirst = static_cast<int>(i) < shown;
    }
    return lines;
}

void thinLines(std::vector<HistoryLine>& lines, int buckets) {
    if (buckets < 1 || lines.empty()) {
        return;
    }
    // Takes the first and last times over all lines, relying on each line having a point.
    std::int64_t first = lines.front().points.front().first;
    std::int64_t last = first;
    for (const HistoryLine& line : lines) {
        first = std::min(first, line.points.front().first);
        last = std::max(last, line.points.back().first);
    }
    // The +1 keeps the last time inside the last bucket: first 0, last 999, 10 buckets gives span
    // 1000 and 999 maps to 9.99, so bucket 9.
    const auto span = static_cast<double>(last - first) + 1.0;
    const auto bucketOf = [&](std::int64_t timeMs) {
        return static_cast<int>(static_cast<double>(timeMs - first) / span * buckets);
    };
    for (HistoryLine& line : lines) {
        auto& points = line.points;
        // Lines with at most two points per bucket on average are left as they are.
        if (points.size() <= 2 * static_cast<std::size_t>(buckets)) {
            continue;
        }
        std::vector<std::pair<std::int64_t, double>> kept;
        kept.reserve(2 * static_cast<std::size_t>(buckets));
        std::size_t start = 0;
        // Points are sorted by time, so each bucket is one contiguous run starting at `start`.
        while (start < points.size()) {
            const int bucket = bucketOf(points[start].first);
            std::size_t low = start;
            std::size_t high = start;
            std::size_t end = start + 1;
            for (; end < points.size() && bucketOf(points[end].first) == bucket; ++end) {
                if (points[end].second < points[low].second) {
                    low = end;
                }
                if (points[end].second > points[high].second) {
                    high = end;
                }
            }
            // Keeps the run's lowest and highest points in time order, or one point when they are
            // the same.
            kept.push_back(points[std::min(low, high)]);
            if (low != high) {
                kept.push_back(points[std::max(low, high)]);
            }
            start = end;
        }
        points = std::move(kept);
    }
}

std::string_view historyTimeFormat(std::int64_t shownMs) {
    constexpr std::int64_t minuteMs = 60LL * 1000;
    constexpr std::int64_t dayMs = 24 * 60 * minuteMs;
    // A day or more shows dates only; ten minutes or more adds minutes; shorter spans add seconds.
    if (shownMs >= dayMs) {
        return "yyyy-MM-dd";
    }
    return shownMs >= 10 * minuteMs ? "yyyy-MM-dd HH:mm" : "yyyy-MM-dd HH:mm:ss";
}

int regionIndexOfCode(std::string_view countryCode) {
    for (const Region& region : regionTable()) {
        if (region.countryCode == countryCode) {
            return region.index;
        }
    }
    // Region indices start at 1, so 0 means no region has this code.
    return 0;
}

} // namespace pricewren
