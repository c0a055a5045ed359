#pragma once
// Reading the rating service's XML answer and keeping what it says in the price table.

#include "support/globals/program_globals.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pricewren {

struct RatingResult {
    std::string offerId;
    std::string amount; // finalTotalAmount as received; "0" when the result has none
};

// The results of an answer body, in answer order. The body counts up to its first NUL byte; a
// body that is no XML, or whose root is not offerRatingResults, gives none. A result without
// an offerId, or with an empty one, names no offer and is left out.
std::vector<RatingResult> readRatingAnswer(std::string_view body);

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
