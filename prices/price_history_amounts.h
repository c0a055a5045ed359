#pragma once
// Yuan amounts as the history, the chart and the CSV export need them: the conversion of a
// received price text with a rate text, and which price texts count as a price at all.
//
// Outside data decides what is a price: a rating answer or a hand-edited settings file can hold
// "NaN", "-5", "abc" or "1e300". Such a text is no price and such a rate no rate, so that they
// never become a historical low, an alert or a figure that overflows further on.

#include <optional>
#include <string>
#include <string_view>

namespace pricewren {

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

// The price converted to yuan as the price cells convert it: price / rate in double precision,
// rounded to 2 decimals with halves away from zero. No amount when the price is no price
// (priceAmount) or the rate is not usable (usableRate; a rate field holding "0" means the
// currency has no rate).
std::optional<double> knownYuanAmount(std::string_view priceText, std::string_view rateText);

// The amount as the program writes numbers ("%.13g": 442.22, 13.3, 13, 0).
std::string amountText(double amount);

// Whether a received price text stands for a price. An empty text is nothing received, and the
// price run records "0" for a result without an amount; both are no price, and neither is a
// text that priceAmount refuses.
bool isReceivedPrice(std::string_view priceText);

} // namespace pricewren
