// Arbitrary bytes as the euro reference rates file. Whatever comes out keeps the reader's
// promises: a date that is a real calendar day, rates per euro that are positive finite numbers,
// rates per yuan only when the yuan has one, each a plain decimal that a rate field would use,
// and every wanted currency the file carries either given or named as unusable.

#include "rates/euro_reference_rates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pricewren;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pricewren::EuroFileFault fault = EuroFileFault::NotRatesFile;
    const auto read = readEuroReferenceRates(text, &fault);
    if (!read) {
        return 0;
    }
    require(isEuroRatesDate(read->date) && !read->perEuro.empty());
    for (const auto& [code, rate] : read->perEuro) {
        require(code.size() == 3 && std::isfinite(rate) && rate > 0);
    }
    const std::vector<std::string> wanted = {"USD", "EUR", "JPY", "VND", "GBP", "CNY"};
    std::vector<std::string> unusable;
    const auto perYuan = ratesPerYuan(*read, wanted, &unusable);
    require(perYuan.has_value() == read->perEuro.contains("CNY"));
    if (!perYuan) {
        return 0;
    }
    for (const auto& [code, rate] : *perYuan) {
        require(std::find(unusable.begin(), unusable.end(), code) == unusable.end());
        for (const char c : rate) {
            require((c >= '0' && c <= '9') || c == '.');
        }
        double value = 0;
        const auto [end, error] = std::from_chars(rate.data(), rate.data() + rate.size(), value);
        require(error == std::errc() && end == rate.data() + rate.size());
        require(isUsableRatePerYuan(value));
    }
    for (const std::string& code : wanted) {
        const bool carried = code == "EUR" || read->perEuro.contains(code);
        const bool named = std::find(unusable.begin(), unusable.end(), code) != unusable.end();
        require(carried == (perYuan->contains(code) || named));
    }
    return 0;
}
