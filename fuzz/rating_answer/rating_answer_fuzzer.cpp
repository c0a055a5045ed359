// Arbitrary bytes as a rating answer: reading them never fails badly, every result names an
// offer, and storing them keeps the price table's rules (one record per offer id, 23 slots,
// only the region's slot written). Kept to the offers asked for, an answer gives each of them at
// most once, a regular price is kept only beside a price it is not below, and the run's table,
// fed the answer as two regions in either order, ends as the writer does in region order.

#include "prices/price_cells.h"
#include "prices/rating_answer.h"
#include "prices/run_price_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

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
        // A regular price is kept only when it can say what a sale took off.
        if (!result.regular.empty()) {
            const auto regular = priceAmount(result.regular);
            const auto amount = priceAmount(result.amount);
            if (!regular || !amount || !(*regular > 0) || *regular < *amount)
                std::abort();
        }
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

    // Asked: every other offer the answer names.
    std::unordered_set<std::string> asked;
    for (std::size_t i = 0; i < results.size(); i += 2) {
        asked.insert(results[i].offerId);
    }
    const std::vector<RatingResult> kept = readRatingAnswer(body, asked);
    std::unordered_set<std::string> seen;
    for (const RatingResult& result : kept) {
        if (!asked.contains(result.offerId) || !seen.insert(result.offerId).second)
            std::abort();
    }
    // Two regions: the answer as region 1 and its second half as region 2.
    const std::vector<RatingResult> second(
        kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2), kept.end());
    std::vector<PriceRecord> serial;
    PriceTableWriter inOrder(serial);
    for (const RatingResult& result : kept)
        inOrder.store(1, result);
    for (const RatingResult& result : second)
        inOrder.store(2, result);
    std::vector<PriceRecord> reversed;
    RunPriceTable run(reversed);
    run.apply(2, second);
    run.apply(1, kept);
    if (reversed.size() != serial.size())
        std::abort();
    for (std::size_t i = 0; i < serial.size(); ++i) {
        if (reversed[i].offerId != serial[i].offerId || reversed[i].prices != serial[i].prices)
            std::abort();
    }
    return 0;
}
