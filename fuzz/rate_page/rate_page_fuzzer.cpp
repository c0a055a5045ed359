// Arbitrary bytes as a rate site's page, for each site and a few currency codes: the rate text
// is "0" or a positive number with at most two decimals, written without a locale's marks.

#include "rates/rate_sources.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool isRateText(const std::string& rate) {
    if (rate == "0")
        return true;
    // A positive number in the C locale's form ...
    double value = 0;
    const auto [end, error] = std::from_chars(rate.data(), rate.data() + rate.size(), value);
    if (error != std::errc() || end != rate.data() + rate.size() || !(value > 0))
        return false;
    // ... with at most two decimals and no trailing zero, unless "%.13g" chose exponent form
    // for a huge figure.
    if (rate.find('e') != std::string::npos)
        return true;
    const std::size_t dot = rate.find('.');
    return dot == std::string::npos || (rate.size() - dot - 1 <= 2 && rate.back() != '0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pricewren;
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    for (RateSource source : kRateSources) {
        for (std::string_view code : {"USD", "VND", "JPY"}) {
            const std::string rate = extractRate(source, page, code);
            if (!isRateText(rate))
                std::abort();
        }
    }
    return 0;
}
