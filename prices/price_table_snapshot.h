#pragma once
// The settled price table as readers outside the price run see it. The run owns the price table
// and is the only one to touch it; at points where the table is whole (a region's answer fully
// applied, the run's end) it publishes a copy here. Readers take the latest copy, which never
// changes while they hold it, from any thread.

#include "support/globals/program_globals.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pricewren {

struct PriceTableSnapshot {
    std::vector<PriceRecord> records;
    // Each offer id's first record (the one the price run keeps up to date), by its index.
    std::unordered_map<std::string, std::size_t> firstRecord;

    // Null when the offer has no record.
    const PriceRecord* find(std::string_view offerId) const;
};

// The latest published copy; an empty table before the first publication. Any thread.
std::shared_ptr<const PriceTableSnapshot> priceTableSnapshot();

// Publishes a copy of the table. Called by the price run on its own thread; listeners are told
// on the same thread, after the copy is in place.
void publishPriceTableSnapshot(const std::vector<PriceRecord>& table);

// Calls `listener` after every publication, on the publishing thread; it must return quickly
// (post to its own thread). Returns an id for removing it.
int addPriceTableListener(std::function<void()> listener);
void removePriceTableListener(int id);

} // namespace pricewren
