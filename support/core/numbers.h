#pragma once
// Number conventions: how the program reads numbers out of texts, rounds and writes them.

#include <string>
#include <string_view>

namespace pricewren {

// The leading decimal number of a text: optional white space, an optional sign, digits with an
// optional decimal point, an optional exponent. 0 when the text does not start with one.
double leadingNumber(std::string_view text);

// The same, held in single precision as rates and amounts are.
float leadingNumberSingle(std::string_view text);

// The leading integer (optional white space and sign, then digits); 0 when there is none.
// Values beyond the 32-bit range are clamped.
int leadingInteger(std::string_view text);

// Rounds to `decimals` places, halves away from zero; 1e-12 is added to the scaled magnitude
// before the half test so that a value a hair below the half, from binary representation,
// still rounds up.
double roundHalfAway(double value, int decimals);

// Rounds half away from zero at the `digits`-th significant digit, but never at a place coarser
// than `minDecimals` decimals (so large values keep that many decimals). Values that are zero or
// not finite come back unchanged.
double roundSignificant(double value, int digits, int minDecimals);

// The commas of a number text as a reader means them: a comma that separates thousands (a digit
// before it, exactly three digits after it, then no further digit) is deleted; any other comma
// between two digits is a decimal comma and becomes "."; other commas stay.
std::string resolveNumberCommas(std::string_view text);

// At most 13 significant digits, no trailing zeros ("%.13g").
std::string formatNumber(double value);

// Plain decimal integer text.
std::string formatInteger(long long value);

} // namespace pricewren
