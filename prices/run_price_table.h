#pragma once
// The price table as one run fills it: regions' answers are applied as they arrive, in any
// order, and the table always holds what applying the arrived regions in region order would
// have made. A region writes only its own price slot, so order shows only in where the records
// first made in this run stand: after the earlier runs' records, ordered by the first region (in
// region order) whose answer named the offer, then by its place in that answer.

#include "prices/rating_answer.h"

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

namespace pricewren {

class RunPriceTable {
public:
    // queryTime: when the run started; every price it applies is dated with it.
    explicit RunPriceTable(std::vector<PriceRecord>& table,
                           std::chrono::system_clock::time_point queryTime = {});

    // Applies region k's results (1..23), in answer order. Returns the offers whose records
    // this call made.
    std::vector<std::string> apply(int k, const std::vector<RatingResult>& results);

    // Notes that the run asked for these offers: the records they have are dated asked at the
    // run's time, so that a price the run did not bring counts as older.
    void markAsked(const std::vector<std::string>& offerIds);

    // Notes that region k (1..23) gave the rating service's answer and it did not name these
    // asked offers: the region does not sell them (now), so a price it had for them goes.
    void markNotSold(int k, const std::vector<std::string>& offerIds);

    // The offer's first record; nullptr when there is none.
    const PriceRecord* find(const std::string& offerId) const;

private:
    struct Origin {
        int region = 0;        // the first region, in region order, that named the offer
        std::size_t place = 0; // its first place in that region's answer
        bool operator<(const Origin& other) const {
            return region != other.region ? region < other.region : place < other.place;
        }
    };
    void reorderMadeRecords();

    std::vector<PriceRecord>& table_;
    std::chrono::system_clock::time_point queryTime_;
    std::size_t earlier_; // records from before this run; they keep their places
    std::unordered_map<std::string, std::size_t> first_;
    std::unordered_map<std::string, Origin> made_;
};

} // namespace pricewren
