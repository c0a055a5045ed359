#pragma once
// How old a kept price is next to the latest query of its offer. A query whose region did not
// answer (the store unreachable, the region given up, the query cancelled) leaves that region's
// earlier price in place; it is still shown, but as an older price with the time of its query.

#include "support/globals/program_globals.h"

#include <chrono>
#include <optional>

namespace pricewren {

// When region k's (1..23) price of the record was received, if it is older than the latest
// query that asked for the offer; nothing for a current price, an empty slot or another k.
inline std::optional<std::chrono::system_clock::time_point>
olderPriceTime(const PriceRecord& record, int k) {
    if (k < 1 || k > static_cast<int>(record.prices.size())) {
        return std::nullopt;
    }
    const auto slot = static_cast<std::size_t>(k - 1);
    if (record.prices[slot].empty() || record.receivedAt[slot] >= record.askedAt) {
        return std::nullopt;
    }
    return record.receivedAt[slot];
}

// Whether region k (1..23) answered a query of the record's offer without naming it, and no
// later answer of the region named it: the region does not sell the offer. A later query that
// the region did not answer leaves it so.
inline bool isNotSold(const PriceRecord& record, int k) {
    if (k < 1 || k > static_cast<int>(record.prices.size())) {
        return false;
    }
    const auto slot = static_cast<std::size_t>(k - 1);
    return record.prices[slot].empty() &&
           record.receivedAt[slot] != std::chrono::system_clock::time_point{};
}

} // namespace pricewren
