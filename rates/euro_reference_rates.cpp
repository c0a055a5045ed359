/*
 * Reads a daily euro reference rates XML text into a date and per-euro rates, then turns those
 * into rate texts per yuan. The text first passes through withDoubleQuotes so the XML reader
 * accepts it. readEuroReferenceRates then finds the first Cube with a non-empty time, checks that
 * date, and takes the currency Cubes among that Cube's direct children. ratesPerYuan divides each
 * wanted rate by the CNY rate and rounds the quotient to six significant digits with at least two
 * decimals.
 */
#include "rates/euro_reference_rates.h"

#include "prices/price_cells.h"
#include "support/core/numbers.h"
#include "support/xml/xml_document.h"

#include <charconv>
#include <chrono>
#include <cmath>

namespace pricewren {

namespace {

// This is the same rounding extractRate applies, so page sites and the rates file give rate texts
// of one form.
constexpr int rateDigits = 6;
constexpr int rateMinDecimals = 2;

// The published file writes its attributes in single quotes, which the XML reader does not
// take; inside tags they become double quotes (a value holding a double quote is no rate or
// code and is dropped whole).
std::string withDoubleQuotes(std::string_view xml) {
    std::string out;
    out.reserve(xml.size());
    // inTag is true between '<' and '>'. Quotes outside tags, as in text content, are copied
    // untouched.
    bool inTag = false;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        const char c = xml[i];
        if (!inTag) {
            inTag = c == '<';
            out += c;
            continue;
        }
        if (c == '>') {
            inTag = false;
            out += c;
        } else if (c == '"') {
            // A double-quoted value is copied whole, so a '>' or a single quote inside it neither
            // ends the tag nor opens a value. An unclosed one runs to the end of the text.
            const std::size_t end = xml.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? xml.size() : end + 1;
            out.append(xml.substr(i, stop - i));
            i = stop - 1;
        } else if (c == '\'') {
            const std::size_t end = xml.find('\'', i + 1);
            // An unclosed single quote: the rest of the text is copied as it is and the scan
            // stops.
            if (end == std::string_view::npos) {
                out.append(xml.substr(i));
                break;
            }
            const std::string_view value = xml.substr(i + 1, end - i - 1);
            out += '"';
            // rate='1.5' becomes rate="1.5", while a='x"y' becomes a="", which keeps the quotes
            // balanced.
            if (value.find('"') == std::string_view::npos) {
                out.append(value);
            }
            out += '"';
            i = end;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<double> positiveDecimal(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    for (const char c : text) {
        // Only digits and points pass. "1.2.3" passes this loop, but from_chars stops at the
        // second point and the end check below rejects it; "." alone makes from_chars fail.
        if (!((c >= '0' && c <= '9') || c == '.')) {
            return std::nullopt; // no sign, no exponent, no "nan" or "inf"
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
        return std::nullopt;
    }
    return value;
}

bool isCurrencyCode(std::string_view code) {
    if (code.size() != 3) {
        return false;
    }
    for (const char c : code) {
        if (c < 'A' || c > 'Z') {
            return false;
        }
    }
    return true;
}

// The first attribute with that name wins. A missing one gives an empty string, which both
// isCurrencyCode and positiveDecimal reject.
std::string attribute(const XmlNode& node, std::string_view name) {
    for (const XmlAttribute& a : node.attributes) {
        if (a.name == name) {
            return a.value;
        }
    }
    return {};
}

std::optional<unsigned> digitsValue(std::string_view text) {
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// Sets *fault only when a pointer is given and always yields an empty optional, so each failing
// path in readEuroRatesAnswer is a single return.
std::optional<EuroReferenceRates> failed(EuroFileFault why, EuroFileFault* fault) {
    if (fault != nullptr) {
        *fault = why;
    }
    return std::nullopt;
}

} // namespace

bool isEuroRatesDate(std::string_view text) {
    // This checks only the shape. A month of 13 or a day past the month's end passes here and is
    // rejected later by ymd.ok().
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    const auto year = digitsValue(text.substr(0, 4));
    const auto month = digitsValue(text.substr(5, 2));
    const auto day = digitsValue(text.substr(8, 2));
    if (!year || !month || !day) {
        return false;
    }
    const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(*year)),
                                          std::chrono::month(*month), std::chrono::day(*day)};
    constexpr std::chrono::year_month_day firstPublished{std::chrono::year(1999),
                                                         std::chrono::January, std::chrono::day(4)};
    return ymd.ok() && ymd >= firstPublished;
}

std::optional<EuroReferenceRates> readEuroReferenceRates(std::string_view xml,
                                                         EuroFileFault* fault) {
    XmlDocument document;
    if (!document.loadOwnedBytes(withDoubleQuotes(xml))) {
        return failed(EuroFileFault::NotRatesFile, fault);
    }
    // The first set that names its day holds the file's rates; nothing outside it is read.
    int dated = 0;
    std::string time;
    // Node numbers start at 1. A Cube whose time attribute is present but empty is passed over,
    // and the loop stops at the first dated one.
    for (int n = 1; n <= document.nodeCount() && dated == 0; ++n) {
        if (document.nodeNameIs(n, "Cube") && document.nodeAttribute(n, "time", time) &&
            !time.empty()) {
            dated = n;
        }
    }
    if (dated == 0) {
        return failed(EuroFileFault::NotRatesFile, fault);
    }
    // A bad date fails the whole file, rates and all. It gets its own fault so callers can tell it
    // apart from text that is no rates file.
    if (!isEuroRatesDate(time)) {
        return failed(EuroFileFault::BadDate, fault);
    }
    EuroReferenceRates rates;
    rates.date = time;
    XmlNode set;
    document.nodeAt(dated, set);
    XmlNode node;
    // Only direct children of the dated Cube are read. A Cube nested anywhere else, such as in a
    // later day's set, never adds a rate.
    for (const int child : set.children) {
        if (!document.nodeAt(child, node) || node.name != "Cube") {
            continue;
        }
        const std::string code = attribute(node, "currency");
        const std::optional<double> rate = positiveDecimal(attribute(node, "rate"));
        // For a repeated currency, the first valid entry is kept. An invalid first entry does not
        // block a later valid one.
        if (isCurrencyCode(code) && rate && !rates.perEuro.contains(code)) {
            rates.perEuro.emplace(code, *rate);
        }
    }
    // A dated set with no usable rate counts as no rates file.
    if (rates.perEuro.empty()) {
        return failed(EuroFileFault::NotRatesFile, fault);
    }
    return rates;
}

bool isUsableRatePerYuan(double rate) {
    return std::isfinite(rate) && rate >= kMinUsableRate && rate <= kMaxUsableRate;
}

std::optional<std::map<std::string, std::string>>
ratesPerYuan(const EuroReferenceRates& rates, const std::vector<std::string>& wanted,
             std::vector<std::string>* unusable) {
    // Every quotient needs the CNY rate. Without it nothing is returned at all, whereas a missing
    // wanted currency is only left out.
    const auto yuan = rates.perEuro.find("CNY");
    if (yuan == rates.perEuro.end()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> perYuan;
    for (const std::string& code : wanted) {
        double perEuro = 0;
        // The file lists no EUR entry; its rate per euro is 1, so its rate per yuan is 1 / CNY.
        if (code == "EUR") {
            perEuro = 1;
        } else if (const auto found = rates.perEuro.find(code); found != rates.perEuro.end()) {
            perEuro = found->second;
        } else {
            continue; // not carried: another source gives it
        }
        // A yuan rate that is absurdly small or large makes every quotient one that no field
        // would use: such a currency is not taken, and another source is asked for it.
        const double rounded =
            roundSignificant(perEuro / yuan->second, rateDigits, rateMinDecimals);
        // For example, USD at 1.08 per euro and CNY at 7.8 per euro give 1.08 / 7.8 =
        // 0.1384615..., which rounds to 0.138462.
        if (isUsableRatePerYuan(rounded)) {
            perYuan.emplace(code, formatNumber(rounded));
        } else if (unusable != nullptr) {
            unusable->push_back(code);
        }
    }
    // The map may be present yet empty: the file had a yuan rate, but no wanted currency was
    // carried at a usable rate.
    return perYuan;
}

} // namespace pricewren
