/*
 * Keeps one run's price table in the order that region-order application would give, while answers
 * arrive in any order. The constructor indexes each offer id's first record. apply writes region
 * k's slot for each result and appends a record for each unseen id, remembering the earliest
 * region and answer place that named it. Records from before the run keep their places, and those
 * appended in this run are re-sorted by that origin. markAsked and markNotSold only reach records
 * the index already holds.
 */
#include "prices/run_price_table.h"

#include <algorithm>

namespace pricewren {

RunPriceTable::RunPriceTable(std::vector<PriceRecord>& table,
                             std::chrono::system_clock::time_point queryTime)
    : table_(table), queryTime_(queryTime), earlier_(table.size()) {
    for (std::size_t i = 0; i < table_.size(); ++i) {
        first_.emplace(table_[i].offerId, i); // keeps the first of equal ids
    }
}

std::vector<std::string> RunPriceTable::apply(int k, const std::vector<RatingResult>& results) {
    std::vector<std::string> madeNow;
    // A k outside the record's slot count changes nothing and reports no records made.
    if (k < 1 || k > static_cast<int>(PriceRecord{}.prices.size())) {
        return madeNow;
    }
    const auto slot = static_cast<std::size_t>(k - 1);
    bool moved = false;
    for (std::size_t place = 0; place < results.size(); ++place) {
        const RatingResult& result = results[place];
        // When the id is new, the stored index is the position that the push_back below fills.
        auto [it, added] = first_.emplace(result.offerId, table_.size());
        if (added) {
            PriceRecord record;
            record.offerId = result.offerId;
            table_.push_back(std::move(record));
            made_.emplace(result.offerId, Origin{k, place});
            madeNow.push_back(result.offerId);
        } else if (auto made = made_.find(result.offerId);
                   made != made_.end() && k < made->second.region) {
            // A region before the one that made the record names it too: in region order the
            // record would have been made here.
            made->second = Origin{k, place};
            moved = true;
        }
        PriceRecord& record = table_[it->second];
        record.prices[slot] = result.amount;
        record.regularPrices[slot] = result.regular;
        // Every slot written in one run carries the run's start time, not the time its answer
        // arrived.
        record.receivedAt[slot] = queryTime_;
    }
    // A record made now stands after those made by earlier regions, but a later region's
    // records may already be in the table.
    if (!madeNow.empty() || moved) {
        reorderMadeRecords();
    }
    return madeNow;
}

void RunPriceTable::reorderMadeRecords() {
    const auto begin = table_.begin() + static_cast<std::ptrdiff_t>(earlier_);
    // at() always finds the id: every record past earlier_ was appended by apply, which adds its
    // origin to made_ at the same time.
    const auto origin = [this](const PriceRecord& record) { return made_.at(record.offerId); };
    // When answers come in region order the range is already sorted, and both the sort and the
    // reindexing are skipped.
    if (std::is_sorted(begin, table_.end(), [&](const PriceRecord& a, const PriceRecord& b) {
            return origin(a) < origin(b);
        })) {
        return;
    }
    // Each origin names one place in one answer, so no two made records tie, and the unstable sort
    // still gives a single order.
    std::sort(begin, table_.end(),
              [&](const PriceRecord& a, const PriceRecord& b) { return origin(a) < origin(b); });
    // Only positions from earlier_ on can have moved, so only those entries are rewritten.
    for (std::size_t i = earlier_; i < table_.size(); ++i) {
        first_[table_[i].offerId] = i;
    }
}

void RunPriceTable::markAsked(const std::vector<std::string>& offerIds) {
    for (const std::string& id : offerIds) {
        if (auto it = first_.find(id); it != first_.end()) {
            // An id with no record yet is skipped, so a record that a later apply makes gets no
            // askedAt from an earlier call.
            table_[it->second].askedAt = queryTime_;
        }
    }
}

void RunPriceTable::markNotSold(int k, const std::vector<std::string>& offerIds) {
    if (k < 1 || k > static_cast<int>(PriceRecord{}.prices.size())) {
        return;
    }
    const auto slot = static_cast<std::size_t>(k - 1);
    for (const std::string& id : offerIds) {
        if (auto it = first_.find(id); it != first_.end()) {
            PriceRecord& record = table_[it->second];
            // Cleared to empty text rather than "0", and dated, so the slot reads as answered
            // without the offer rather than as never asked.
            record.prices[slot].clear();
            record.regularPrices[slot].clear();
            record.receivedAt[slot] = queryTime_; // answered now, without the offer
        }
    }
}

const PriceRecord* RunPriceTable::find(const std::string& offerId) const {
    auto it = first_.find(offerId);
    return it == first_.end() ? nullptr : &table_[it->second];
}

} // namespace pricewren
