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

// Outside data decides what is a price: a rating answer or a hand-edited settings file can hold
// "NaN", "-5", "abc" or "1e300". Such a text is no price and such a rate no rate, so that they
// never become a cell's amount, a historical low, an alert or a figure that overflows further on.
// A shop price is below this in its own currency (the dearest currencies run to a few million
// for the dearest games).
inline constexpr double kMaxPriceAmount = 1e9;
// A rate (units of a currency per yuan) lies within these bounds.
inline constexpr double kMinUsableRate = 1e-4;
inline constexpr double kMaxUsableRate = 1e6;

// The amount of a price text: a plain decimal number (digits, at most one '.', no sign, no
// exponent; spaces around it are allowed) from 0 up to kMaxPriceAmount. Nothing for any other
// text.
std::optional<double> priceAmount(std::string_view priceText);

// The rate of a rate text: its leading number when it is finite and within the usable bounds.
std::optional<double> usableRate(std::string_view rateText);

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
// What a region that does not sell the offer shows.
inline constexpr std::string_view notSoldText = "未销售";
// What a price or rate that is no sane figure shows.
inline constexpr std::string_view invalidText = "无效";
// What a price of nothing shows: the game is free there.
inline constexpr std::string_view freeText = "免费";

// Whether a price text is the price of a free game: a price (priceAmount) of zero, such as
// "0.00". The bare "0" is what a result without an amount is kept as: no price, not free.
bool isFreePrice(std::string_view priceText);

// The cell text of a price in a display mode (see DisplayMode); an empty price shows " (0)",
// "" and "0". A free game's price shows "免费" in every mode. A price text that is no price
// (priceAmount) shows "无效" in every mode, and so does the yuan amount of a rate that is
// positive but beyond any currency's (usableRate).
std::string priceCellText(DisplayMode mode, std::string_view price, double rate);

} // namespace pricewren
