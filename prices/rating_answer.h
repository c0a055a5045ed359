#pragma once
// Reading the rating service's XML answer and keeping what it says in the price table.

#include "support/globals/program_globals.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pricewren {

struct RatingResult {
    std::string offerId;
    std::string amount; // finalTotalAmount as received; "0" when the result has none
    // originalUnitPrice, the offer's regular price, as received when it is a price no lower than
    // the amount (so it can say what the sale took off); empty otherwise.
    std::string regular{};
};

// The regular price worth keeping beside a final amount: `regular` when both are prices
// (priceAmount), the regular one positive and not below the final one; empty otherwise. A
// regular price the answer got wrong never hides the price itself, it only says no discount.
std::string usableRegularPrice(std::string_view regular, std::string_view amount);

// The results of an answer body, in answer order. The body counts up to its first NUL byte; a
// body that is no XML, or whose root is not offerRatingResults, gives none. A result without
// an offerId, or with an empty one, names no offer and is left out.
std::vector<RatingResult> readRatingAnswer(std::string_view body);

// As above, keeping only the results for offers in `asked`: a result for an offer nobody asked
// about has no row to show it and no place in the price table or the history. An offer the
// answer names more than once gives one result, in the place of its first mention with the
// amount of its last, so that the price table ends the same as with every mention applied.
// Whether a body is the rating service's answer at all (its root element), as opposed to a
// maintenance or error page that came with status 200.
bool isRatingAnswer(std::string_view body);
std::vector<RatingResult> readRatingAnswer(std::string_view body,
                                           const std::unordered_set<std::string>& asked);

// The largest answer body worth reading for a request that asks for `askedOffers` offers: a
// generous allowance per offer above a floor, a few MiB for the most a run asks for. A longer
// answer is refused as it arrives rather than held.
std::size_t ratingAnswerCap(std::size_t askedOffers);

// The price table with a lookup from offer id to its first record.
class PriceTableWriter {
public:
    explicit PriceTableWriter(std::vector<PriceRecord>& table);
    // Sets price slot k (1..23) of the offer's first record, appending a record with 23 empty
    // prices when the offer has none yet. Other slots are not touched.
    void store(int k, const RatingResult& result);
    // The offer's first record; nullptr when there is none.
    const PriceRecord* find(const std::string& offerId) const;

private:
    std::vector<PriceRecord>& table_;
    std::unordered_map<std::string, std::size_t> first_;
};

} // namespace pricewren
