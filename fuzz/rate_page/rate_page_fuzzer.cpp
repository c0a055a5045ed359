// Arbitrary bytes as a rate site's page, for each site and a few currency codes: the rate text
// is "0" or a positive number with at most two decimals, written without a locale's marks.

#include "rates/rate_sources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool isRateText(const std::string& rate) {
    if (rate == "0")
        return true;
    if (rate.empty() || rate.front() == '-' || rate.front() == '.')
        return false;
    const std::size_t dot = rate.find('.');
    if (dot != std::string::npos && (rate.size() - dot - 1 > 2 || rate.back() == '0'))
        return false;
    for (char c : rate) {
        const bool digit = c >= '0' && c <= '9';
        // Large rates may be written in exponent form ("%.13g").
        if (!digit && c != '.' && c != 'e' && c != '+')
            return false;
    }
    return true;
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
