// Arbitrary bytes as a rate site's page, for each site and a few currency codes: the rate text
// is "0" or a positive number of at most six significant digits (or at most two decimals, for a
// figure of a thousand or more), written without a locale's marks.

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
    // ... with no trailing zero after its point, unless "%.13g" chose exponent form for a huge
    // figure ...
    if (rate.find('e') != std::string::npos)
        return true;
    const std::size_t dot = rate.find('.');
    if (dot == std::string::npos)
        return true;
    if (rate.back() == '0')
        return false;
    // ... and kept to six significant digits, or to two decimals where that keeps more.
    const std::size_t decimals = rate.size() - dot - 1;
    std::size_t significant = 0;
    bool leading = true;
    for (char c : rate) {
        if (c == '.' || (leading && c == '0'))
            continue;
        leading = false;
        ++significant;
    }
    return significant <= 6 || decimals <= 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pricewren;
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    for (RateSource source : kRatePageSites) {
        for (std::string_view code : {"USD", "VND", "JPY"}) {
            const std::string rate = extractRate(source, page, code);
            if (!isRateText(rate))
                std::abort();
        }
    }
    return 0;
}
