/*
 * Reads numbers out of free text, rounds them and writes them, independent of the process locale.
 * leadingNumber measures a numeric prefix with numericPrefix and hands exactly that span to
 * from_chars, while leadingInteger accumulates the digits itself and clamps. The two rounding
 * functions work half away from zero, and resolveNumberCommas rewrites commas so a later read sees
 * "." decimals. A text that holds no usable number reads as 0 rather than as an error.
 */
#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace pricewren {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// The six characters isspace accepts in the C locale, tested directly so no locale applies.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Length of the numeric prefix (after white space), 0 when there is no digit in it.
std::size_t numericPrefix(std::string_view text, std::size_t start) {
    std::size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    // Fraction digits count too, so ".5" is a number while "." or "-" alone gives 0.
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    // An exponent is taken only with at least one digit: "2e" and "2e+" have length 1, "2e3" has
    // length 3.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    return i - start;
}

} // namespace

double leadingNumber(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start])) {
        ++start;
    }
    const std::size_t length = numericPrefix(text, start);
    if (length == 0) {
        return 0.0;
    }
    // from_chars reads the C locale's form whatever locale the process runs under (strtod would
    // stop at the "." under a decimal-comma locale). It takes no leading "+".
    const char* first = text.data() + start;
    const char* last = first + length;
    // The sign has already been checked to stand before a digit or point, so "+-5" never gets
    // here.
    if (*first == '+') {
        ++first;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // "1e400" and "1e-400" both read as 0.
    if (error == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is no usable number either.
        return 0.0;
    }
    if (error != std::errc() || end == first) {
        return 0.0;
    }
    return std::isfinite(value) ? value : 0.0;
}

float leadingNumberSingle(std::string_view text) {
    return static_cast<float>(leadingNumber(text));
}

// Stops at the first non-digit without rounding: "12.9" gives 12 and "-7x" gives -7.
int leadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    while (i < text.size() && isDigit(text[i])) {
        // Accumulating stops once value passes INT_MAX + 1, so the long long never overflows; that
        // bound still lets "-2147483648" reach INT_MIN exactly, while "99999999999" clamps to
        // INT_MAX.
        if (value <= static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (text[i] - '0');
        }
        ++i;
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

double roundHalfAway(double value, int decimals) {
    if (!std::isfinite(value)) {
        return value;
    }
    const double scale = std::pow(10.0, decimals);
    // Works on the magnitude so both signs round away from zero: -1.25 at 1 decimal scales to
    // 12.5, rounds to 13 and returns -1.3.
    const double magnitude = std::fabs(value) * scale + 1e-12;
    double whole = std::floor(magnitude);
    if (magnitude - whole >= 0.5) {
        whole += 1.0;
    }
    const double rounded = whole / scale;
    return value < 0 ? -rounded : rounded;
}

// Example: 0.012345 with 3 digits and minDecimals 2 has its leading digit at -2, so it rounds at 4
// decimals to 0.0123; 1234.5 gives 3-1-3 = -1, raised to 2 decimals, so it stays 1234.5.
double roundSignificant(double value, int digits, int minDecimals) {
    if (!std::isfinite(value) || value == 0.0) {
        return value;
    }
    // The place of the leading digit: 0 for 1..9.99, -1 for 0.1..0.999, 3 for 1000..9999.
    const auto leading = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    return roundHalfAway(value, std::max(minDecimals, digits - 1 - leading));
}

std::string resolveNumberCommas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool betweenDigits = c == ',' && i > 0 && isDigit(text[i - 1]) &&
                                   i + 1 < text.size() && isDigit(text[i + 1]);
        if (!betweenDigits) {
            out += c;
            continue;
        }
        // Example: "1,234,567" drops both commas, since each is followed by exactly three digits;
        // "1,5" and "1,2345" become "1.5" and "1.2345".
        const bool thousands = i + 3 < text.size() && isDigit(text[i + 2]) &&
                               isDigit(text[i + 3]) &&
                               (i + 4 == text.size() || !isDigit(text[i + 4]));
        // A thousands comma is dropped by appending nothing.
        if (!thousands) {
            out += '.';
        }
    }
    return out;
}

std::string formatNumber(double value) {
    // to_chars with a precision writes exactly what "%.13g" writes in the C locale, whatever
    // locale the process runs under.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
    return std::string(buffer, result.ptr);
}

std::string formatInteger(long long value) {
    return std::to_string(value);
}

} // namespace pricewren
