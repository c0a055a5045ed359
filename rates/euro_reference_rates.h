#pragma once
// The euro reference rates file that the European Central Bank publishes each working day
// (eurofxref-daily.xml): one <Cube time="YYYY-MM-DD"> holding a <Cube currency=".." rate=".."/>
// per currency, each rate in units per euro. Reading it needs no network, so it stands apart and
// is fuzzed alone.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

struct EuroReferenceRates {
    std::string date; // the file's date, "YYYY-MM-DD"; empty when it names none
    std::map<std::string, double> perEuro; // ISO code to units per euro; only sound rates
};

// The file's date and rates. A rate that is not a positive finite decimal, or a currency code
// that is not three capital letters, is left out. Nothing when the text is no such file (no
// rate at all).
std::optional<EuroReferenceRates> readEuroReferenceRates(std::string_view xml);

// The rates in the program's form, units per yuan (rate(X) / rate(CNY), the euro itself being
// 1), to six significant digits as every rate source gives them, for each wanted currency the
// file carries. Nothing when the file gives no yuan rate: without it no rate can be made.
std::optional<std::map<std::string, std::string>>
ratesPerYuan(const EuroReferenceRates& rates, const std::vector<std::string>& wanted);

} // namespace pricewren
