// Arbitrary bytes as a rating answer: reading them never fails badly, every result names an
// offer, and storing them keeps the price table's rules (one record per offer id, 23 slots,
// only the region's slot written).

#include "prices/rating_answer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pricewren;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::vector<RatingResult> results = readRatingAnswer(body);

    // The body counts up to its first NUL: what follows it cannot change the answer.
    const std::size_t nul = body.find('\0');
    if (nul != std::string_view::npos &&
        readRatingAnswer(body.substr(0, nul)).size() != results.size())
        std::abort();

    std::vector<PriceRecord> table;
    PriceTableWriter writer(table);
    const int region = size > 0 ? data[0] % 23 + 1 : 1;
    for (const RatingResult& result : results) {
        if (result.offerId.empty())
            std::abort();
        writer.store(region, result);
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (int k = 1; k <= 23; ++k) {
            if (k != region && !table[i].prices[static_cast<std::size_t>(k - 1)].empty())
                std::abort();
        }
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            if (table[i].offerId == table[j].offerId)
                std::abort();
        }
        if (writer.find(table[i].offerId) != &table[i])
            std::abort();
    }
    return 0;
}
