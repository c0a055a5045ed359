#pragma once
// The rows the price history keeps and gives back, shared by the history's thread and opening
// rules (prices/price_history.cpp) and its tables and SQL (prices/price_history_db.cpp).

#include "prices/price_run_report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

inline constexpr std::string_view historyFileName = "prices.sqlite";
// The schema this program writes; older databases are migrated up to it on opening.
inline constexpr int historySchemaVersion = 2;

// One stored row.
struct HistoryEntry {
    std::int64_t run = 0;    // increases with every stored run
    std::int64_t timeMs = 0; // the run's time, milliseconds since 1970 (UTC)
    std::string offerId;
    int region = 0;         // 1..23, from the region code
    std::string regionCode; // the region's country code
    std::string currency;
    std::string priceText; // as received
    std::string rateText;  // the rate field as the run read it
    std::optional<double> yuanAmount;
    std::string regularText{}; // the regular price beside it when the answer gave a usable one

    bool operator==(const HistoryEntry&) const = default;
};

// The rows a report makes, without run number: one per offer and region that received a price;
// a later answer for the same offer and region replaces an earlier one of the same run.
std::vector<HistoryEntry> historyRows(const PriceRunReport& report);

} // namespace pricewren
