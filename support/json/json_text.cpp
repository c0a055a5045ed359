#include "support/json/json_text.h"

#include "support/core/numbers.h"
#include "support/core/utf8.h"

namespace pricewren::json {

void splitPath(std::string_view path, std::vector<std::string_view>& parts) {
    parts.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '.') {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        } else if (path[i] == '[') {
            parts.push_back(path.substr(start, i - start));
            start = i;
        }
    }
    parts.push_back(path.substr(start));
    if (!parts.empty() && parts.front().empty()) {
        parts.erase(parts.begin());
    }
}

namespace {

// Decides the round trip for the usual forms without formatting: an optional "-", an integer
// part without leading zeros, and an optional fraction that does not end in "0". Such a text
// of at most 13 significant digits is written back digit for digit by "%.13g", unless it is
// small enough for the exponent form (below 1e-4). 1 yes, 0 no, -1 undecided.
int plainDecimalRoundTrips(std::string_view text) {
    std::size_t i = text.front() == '-' ? 1 : 0;
    const std::size_t integerStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    const std::size_t integerDigits = i - integerStart;
    if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == '0')) {
        return -1;
    }
    std::size_t fractionDigits = 0;
    std::size_t fractionZeros = 0; // leading zeros of the fraction
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fractionStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        fractionDigits = i - fractionStart;
        if (fractionDigits == 0 || text[i - 1] == '0') {
            return -1;
        }
        while (fractionZeros < fractionDigits && text[fractionStart + fractionZeros] == '0') {
            ++fractionZeros;
        }
    }
    if (i != text.size()) {
        return -1;
    }
    const bool zeroInteger = text[integerStart] == '0';
    if (zeroInteger && fractionDigits == 0) {
        return 1; // "0" and "-0"
    }
    const std::size_t significant =
        zeroInteger ? fractionDigits - fractionZeros : integerDigits + fractionDigits;
    if (significant > 13 || (zeroInteger && fractionZeros > 3)) {
        return -1;
    }
    return 1;
}

} // namespace

bool isNumberText(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const char first = text.front();
    if (!(first >= '0' && first <= '9') && first != '-' && first != '+' && first != '.') {
        // The number read from such a text is 0, written "0", which differs from the text.
        return false;
    }
    if (const int answer = plainDecimalRoundTrips(text); answer >= 0) {
        return answer == 1;
    }
    return formatNumber(leadingNumber(text)) == text;
}

namespace {

// The code unit of "\uXXXX" starting at `at` (the backslash), or -1.
long codeUnitAt(std::string_view raw, std::size_t at) {
    if (at + 6 > raw.size() || raw[at] != '\\' || raw[at + 1] != 'u') {
        return -1;
    }
    long unit = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
        const int digit = hexDigitValue(raw[k]);
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

} // namespace

std::string decodeStringValue(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            ++i;
            continue;
        }
        const char escaped = raw[i + 1];
        switch (escaped) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            const long unit = codeUnitAt(raw, i);
            if (unit < 0) {
                out += "\\u";
                break;
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const long low = codeUnitAt(raw, i + 6);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                        (static_cast<unsigned long>(low) - 0xDC00));
                    i += 12;
                    continue;
                }
                out += '?';
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                out += '?';
            } else {
                appendUtf8(out, static_cast<char32_t>(unit));
            }
            i += 6;
            continue;
        }
        default:
            out += escaped;
            break;
        }
        i += 2;
    }
    return out;
}

} // namespace pricewren::json
