/*
 * Turns one price run's report into the rows the price history stores, one per offer and region,
 * with no run number set. Answers for a region number the table does not know, or whose price text
 * isReceivedPrice rejects, are dropped. Each row carries the run's time in milliseconds, the
 * region's country and currency codes, the price text, the rate text the run read for that region,
 * and the yuan amount knownYuanAmount derives from the two.
 */
#include "prices/history_entry.h"

#include "prices/price_history_amounts.h"
#include "prices/region_table.h"

#include <chrono>
#include <map>
#include <utility>

namespace pricewren {

std::vector<HistoryEntry> historyRows(const PriceRunReport& report) {
    std::vector<HistoryEntry> rows;
    // Maps an offer id and region to the index of its row, so that a second answer for the same
    // pair overwrites the earlier row in place and the row keeps its first position.
    std::map<std::pair<std::string_view, int>, std::size_t> where;
    const std::int64_t timeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(report.time.time_since_epoch())
            .count();
    for (const ReceivedPrice& received : report.received) {
        const Region* region = regionAt(received.region);
        if (region == nullptr || !isReceivedPrice(received.priceText)) {
            continue;
        }
        HistoryEntry entry;
        entry.timeMs = timeMs;
        entry.offerId = received.offerId;
        entry.region = region->index;
        entry.regionCode = std::string(region->countryCode);
        entry.currency = std::string(region->currencyCode);
        entry.priceText = received.priceText;
        entry.rateText = report.rateTexts[static_cast<std::size_t>(region->index - 1)];
        entry.yuanAmount = knownYuanAmount(entry.priceText, entry.rateText);
        // The view points into received.offerId, which lives as long as the report, and not into
        // entry, whose offerId is moved away below.
        const auto key = std::make_pair(std::string_view(received.offerId), region->index);
        const auto found = where.find(key);
        if (found != where.end()) {
            rows[found->second] = std::move(entry);
        } else {
            where.emplace(key, rows.size());
            rows.push_back(std::move(entry));
        }
    }
    return rows;
}

} // namespace pricewren
