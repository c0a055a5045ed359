// Arbitrary bytes as the euro reference rates file: whatever comes out is a date of at most ten
// bytes, rates that are positive finite numbers, and rates per yuan only when the yuan has one,
// each a positive number written without a locale's marks.

#include "rates/euro_reference_rates.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pricewren;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = readEuroReferenceRates(text);
    if (!read) {
        return 0;
    }
    if (read->date.size() > 10 || read->perEuro.empty()) {
        std::abort();
    }
    for (const auto& [code, rate] : read->perEuro) {
        if (code.size() != 3 || !std::isfinite(rate) || !(rate > 0)) {
            std::abort();
        }
    }
    const auto perYuan = ratesPerYuan(*read, {"USD", "EUR", "JPY", "VND", "GBP", "CNY"});
    if (perYuan.has_value() != read->perEuro.contains("CNY")) {
        std::abort();
    }
    if (perYuan) {
        for (const auto& [code, rate] : *perYuan) {
            double value = 0;
            const auto [end, error] =
                std::from_chars(rate.data(), rate.data() + rate.size(), value);
            if (error != std::errc() || end != rate.data() + rate.size() || !(value > 0)) {
                std::abort();
            }
        }
    }
    return 0;
}
