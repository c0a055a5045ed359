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
    std::string date;                      // the file's date: a real calendar day, "YYYY-MM-DD"
    std::map<std::string, double> perEuro; // ISO code to units per euro; only sound rates
};

// Why a text gave no rates.
enum class EuroFileFault {
    NotRatesFile, // no dated set of rates in it
    BadDate,      // its date is no calendar day ("2026-12\n11", "1970,01,01", "2026-02-30")
};

// Whether the text is a calendar day written "YYYY-MM-DD", no earlier than the first day the
// euro reference rates were published (1999-01-04).
bool isEuroRatesDate(std::string_view text);

// The file's date and rates, read from its first dated set (<Cube time="...">) only: a file
// that carries older days after it never lends their rates to the first day. A rate that is not
// a positive finite decimal, or a currency code that is not three capital letters, is left out.
// Nothing when the text is no such file (no dated set, or no rate in it) or its date is no
// calendar day; `fault`, when given, then says which.
std::optional<EuroReferenceRates> readEuroReferenceRates(std::string_view xml,
                                                         EuroFileFault* fault = nullptr);

// Whether a rate per yuan is one the program would use: finite and within the bounds a rate
// field's value is used within (kMinUsableRate..kMaxUsableRate).
bool isUsableRatePerYuan(double rate);

// The rates in the program's form, units per yuan (rate(X) / rate(CNY), the euro itself being
// 1), to six significant digits as every rate source gives them, for each wanted currency the
// file carries and whose rate per yuan the program would use (isUsableRatePerYuan); the wanted
// currencies the file carries at a rate outside those bounds go to `unusable` when it is given.
// Nothing when the file gives no yuan rate: without it no rate can be made.
std::optional<std::map<std::string, std::string>>
ratesPerYuan(const EuroReferenceRates& rates, const std::vector<std::string>& wanted,
             std::vector<std::string>* unusable = nullptr);

} // namespace pricewren
