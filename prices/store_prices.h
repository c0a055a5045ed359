#pragma once
// The one way the program asks the store's rating service for prices: the price run, the query by
// store address (which ends in a price run) and the watch check all come through here. Regions,
// offers and limits are parameters; every answer is held to a cap that follows from the number of
// offers asked, and results for offers that were not asked are dropped before anyone sees them.

#include "prices/rating_answer.h"
#include "support/http/request_batch.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pricewren {

// One region's answer as read.
struct RegionPrices {
    int region = 0;        // 1..23
    int status = 0;        // the HTTP status; 0 when the exchange failed
    bool answered = false; // status 200 with a body: its results were read
    bool ratingAnswer = false; // that body was the rating service's answer, not another page
    bool tooLarge = false; // the body passed the cap and was dropped
    bool givenUp = false;  // still silent when the batch stopped waiting for it
    bool stopped = false;  // ended because the caller asked to stop
    // The results for asked offers only, in answer order, one per offer (see readRatingAnswer).
    std::vector<RatingResult> results;
};

struct StorePricesStats {
    long connections = 0;            // connections the batch had to open
    std::size_t answerCap = 0;       // the largest answer body each region was allowed
    std::size_t largestBodyRead = 0; // the longest answer body read
    int answersTooLarge = 0;         // answers refused for passing the cap
    std::vector<int> givenUpRegions; // regions given up, in the order they were given up
};

// Asks every region of `regions` (1..23; others are skipped) for the offers at once, as one
// batch under `options` (its stop token ends the batch). Each region's answer is read as soon as
// it is complete, its body let go, and handed to onRegion on the calling thread; onSettled, when
// given, follows each burst of answers that completed together. Every asked region is handed
// over exactly once.
using RegionPricesSink = std::function<void(RegionPrices&&)>;
StorePricesStats askStorePrices(const std::vector<std::string>& offerIds,
                                const std::vector<int>& regions, const BatchOptions& options,
                                const RegionPricesSink& onRegion,
                                const std::function<void()>& onSettled = {});

// All 23 regions, in table order.
std::vector<int> allRegionIndexes();

} // namespace pricewren
