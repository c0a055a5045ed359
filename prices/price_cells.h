#pragma once
// The texts of the price cells: a price as the rating service gave it, converted to yuan with
// the rate of its region's currency, shown in one of the three display modes.

#include <optional>
#include <string>
#include <string_view>

namespace pricewren {

enum class DisplayMode {
    SourceAndRmb, // "sourceandrmb": the price and, in parentheses, the yuan amount
    SourceOnly,   // "sourceonly": the price as received
    RmbOnly,      // "rmbonly": the yuan amount
};

// A rate text as the run holds it: its leading number, in double precision so that a rate of
// six significant digits is used as written.
double readRate(std::string_view rateText);

// The price in yuan: the leading number of the price text divided by the rate in double
// precision, rounded to two places (halves away from zero) and written with at most 13
// significant digits. Unknown
// (nullopt) when the rate is not a positive finite number, or the quotient is not finite: a
// failed rate update leaves "0" in the field, and dividing by it would show "inf" or "nan".
std::optional<std::string> yuanAmount(std::string_view price, double rate);

// What an unknown yuan amount shows.
inline constexpr std::string_view noRateText = "无汇率";

// The cell text of a price in a display mode (see DisplayMode); an empty price shows " (0)",
// "" and "0".
std::string priceCellText(DisplayMode mode, std::string_view price, double rate);

} // namespace pricewren
