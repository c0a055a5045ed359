#include "rates/euro_reference_rates.h"

#include "support/core/numbers.h"
#include "support/xml/xml_document.h"

#include <charconv>
#include <cmath>

namespace pricewren {

namespace {

constexpr int rateDigits = 6;
constexpr int rateMinDecimals = 2;

// The published file writes its attributes in single quotes, which the XML reader does not
// take; inside tags they become double quotes (a value holding a double quote is no rate or
// code and is dropped whole).
std::string withDoubleQuotes(std::string_view xml) {
    std::string out;
    out.reserve(xml.size());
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
            const std::size_t end = xml.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? xml.size() : end + 1;
            out.append(xml.substr(i, stop - i));
            i = stop - 1;
        } else if (c == '\'') {
            const std::size_t end = xml.find('\'', i + 1);
            if (end == std::string_view::npos) {
                out.append(xml.substr(i));
                break;
            }
            const std::string_view value = xml.substr(i + 1, end - i - 1);
            out += '"';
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

std::string attribute(const XmlNode& node, std::string_view name) {
    for (const XmlAttribute& a : node.attributes) {
        if (a.name == name) {
            return a.value;
        }
    }
    return {};
}

} // namespace

std::optional<EuroReferenceRates> readEuroReferenceRates(std::string_view xml) {
    XmlDocument document;
    if (!document.loadBytes(withDoubleQuotes(xml))) {
        return std::nullopt;
    }
    EuroReferenceRates rates;
    XmlNode node;
    for (int n = 1; n <= document.nodeCount(); ++n) {
        if (!document.nodeAt(n, node) || node.name != "Cube") {
            continue;
        }
        if (const std::string time = attribute(node, "time"); !time.empty() && rates.date.empty()) {
            rates.date = time.substr(0, 10);
        }
        const std::string code = attribute(node, "currency");
        const std::optional<double> rate = positiveDecimal(attribute(node, "rate"));
        if (isCurrencyCode(code) && rate && !rates.perEuro.contains(code)) {
            rates.perEuro.emplace(code, *rate);
        }
    }
    if (rates.perEuro.empty()) {
        return std::nullopt;
    }
    return rates;
}

std::optional<std::map<std::string, std::string>>
ratesPerYuan(const EuroReferenceRates& rates, const std::vector<std::string>& wanted) {
    const auto yuan = rates.perEuro.find("CNY");
    if (yuan == rates.perEuro.end()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> perYuan;
    for (const std::string& code : wanted) {
        double perEuro = 0;
        if (code == "EUR") {
            perEuro = 1;
        } else if (const auto found = rates.perEuro.find(code); found != rates.perEuro.end()) {
            perEuro = found->second;
        } else {
            continue; // not carried: another source gives it
        }
        const double rounded =
            roundSignificant(perEuro / yuan->second, rateDigits, rateMinDecimals);
        if (std::isfinite(rounded) && rounded > 0) {
            perYuan.emplace(code, formatNumber(rounded));
        }
    }
    return perYuan;
}

} // namespace pricewren
