/*
 * Builds one rating request per known region from a single offer list, runs them all as one batch,
 * and turns each region's answer into a RegionPrices handed to the caller as it completes. The set
 * of asked offers is used twice: its size sets the body cap carried by every request, and it
 * filters the results of each answer. The stats are filled through references captured by the
 * callback, so they are complete only once runRequestBatchEach returns.
 */
#include "prices/store_prices.h"

#include "prices/rating_request.h"
#include "prices/region_table.h"

#include <algorithm>
#include <unordered_set>

namespace pricewren {

// Takes region.index from each row of regionTable, so the order is the table's order.
std::vector<int> allRegionIndexes() {
    std::vector<int> regions;
    for (const Region& region : regionTable()) {
        regions.push_back(region.index);
    }
    return regions;
}

StorePricesStats askStorePrices(const std::vector<std::string>& offerIds,
                                const std::vector<int>& regions, const BatchOptions& options,
                                const RegionPricesSink& onRegion,
                                const std::function<void()>& onSettled) {
    StorePricesStats stats;
    // Duplicate offer ids count once. Asking for "a", "a", "b" sizes the cap for two offers.
    const std::unordered_set<std::string> asked(offerIds.begin(), offerIds.end());
    stats.answerCap = ratingAnswerCap(asked.size());

    // asking runs parallel to requests. The batch reports each answer by request index i, and
    // asking[i] turns that index back into a region number; skipped regions make the two
    // numberings differ.
    std::vector<int> asking;
    std::vector<BatchRequest> requests;
    const std::string offers = offerIdList(offerIds);
    for (int k : regions) {
        if (const Region* region = regionAt(k)) {
            asking.push_back(k);
            requests.push_back(ratingRequest(*region, offers));
            requests.back().maxBodyBytes = stats.answerCap;
        }
    }
    // With no valid region, no batch runs and onSettled is never called. The stats then hold only
    // the cap.
    if (requests.empty()) {
        return stats;
    }
    BatchStats batchStats;
    runRequestBatchEach(
        requests, options,
        [&](std::size_t i, BatchAnswer&& answer) {
            RegionPrices prices;
            prices.region = asking[i];
            prices.status = answer.status;
            prices.givenUp = answer.givenUp;
            prices.stopped = answer.stopped;
            prices.tooLarge = answer.tooLarge;
            if (answer.givenUp) {
                // No word in time: nothing of it counts.
                stats.givenUpRegions.push_back(prices.region);
            } else {
                // A non-200 status or an empty body leaves answered false, yet readRatingAnswer is
                // still called on whatever body came.
                prices.answered = answer.status == 200 && !answer.body.empty();
                prices.ratingAnswer = prices.answered && isRatingAnswer(answer.body);
                stats.answersTooLarge += answer.tooLarge ? 1 : 0;
                stats.largestBodyRead = std::max(stats.largestBodyRead, answer.body.size());
                prices.results = readRatingAnswer(answer.body, asked);
            }
            // The body goes before the results travel on.
            answer = {};
            onRegion(std::move(prices));
        },
        onSettled, &batchStats);
    stats.connections = batchStats.connectionsOpened;
    return stats;
}

} // namespace pricewren
