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

// At most 13 significant digits, no trailing zeros ("%.13g").
std::string formatNumber(double value);

// Plain decimal integer text.
std::string formatInteger(long long value);

} // namespace pricewren
