/*
 * Produces the demo store's responses: exchange-rate pages in several site layouts, a euro
 * reference-rate XML file, offer prices and rating answers in XML, on-sale search pages in JSON,
 * and announcement text with a GBK converter. The rates all come from kRates, given per yuan.
 * demoRate applies a small skew for each site, sitePage wraps the result in that site's markup,
 * and euroReferenceRatesFile turns the per-yuan figures into per-euro ones. Prices and rating
 * quirks come from FNV-1a hashes of offer ids and countries, so a given offer and country get the
 * same answer on every run without any stored state.
 */
#include "tools/demo_store/demo_pages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iconv.h>

namespace pricewren {

namespace {

// perYuan is the number of units of this currency for one yuan. Other conversions divide two of
// these figures, for example one dollar in yen is 20.8311 / 0.1389.
struct CurrencyRate {
    const char* country;
    const char* currency;
    double perYuan; // plausible units per yuan
};

// Rough market figures; the demo needs plausible magnitudes, not today's rates.
constexpr std::array<CurrencyRate, 23> kRates{{
    {"TW", "TWD", 4.4321},  {"HK", "HKD", 1.0812},    {"KR", "KRW", 186.4473},
    {"SG", "SGD", 0.1867},  {"JP", "JPY", 20.8311},   {"RU", "RUB", 12.6208},
    {"TH", "THB", 4.9133},  {"US", "USD", 0.1389},    {"EU", "EUR", 0.1282},
    {"GB", "GBP", 0.1104},  {"AU", "AUD", 0.2117},    {"PL", "PLN", 0.5563},
    {"SE", "SEK", 1.4721},  {"NO", "NOK", 1.4986},    {"BR", "BRL", 0.7204},
    {"IN", "INR", 11.5637}, {"ZA", "ZAR", 2.6119},    {"CA", "CAD", 0.1902},
    {"PH", "PHP", 7.8764},  {"MY", "MYR", 0.6532},    {"AR", "ARS", 126.9541},
    {"TR", "TRY", 4.4876},  {"VN", "VND", 3456.7812},
}};

// Linear search by currency code. Unknown codes return nullptr, which callers turn into a rate of
// 0, an empty rate or a 1:1 factor.
const CurrencyRate* findCurrency(const std::string& currency) {
    for (const CurrencyRate& rate : kRates) {
        if (currency == rate.currency) {
            return &rate;
        }
    }
    return nullptr;
}

// FNV-1a: a stable hash, the same on every platform and run.
uint64_t stableHash(const std::string& text) {
    // Bytes are read as unsigned char, so non-ASCII text hashes the same whether plain char is
    // signed or not.
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Groups the whole part in threes from the right and leaves the fraction alone: "3456.7812"
// becomes "3,456.7812", and "186.4473" is unchanged.
std::string withThousands(const std::string& number) {
    size_t point = number.find('.');
    std::string whole = number.substr(0, point);
    std::string rest = point == std::string::npos ? std::string() : number.substr(point);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += whole[i];
    }
    return grouped + rest;
}

} // namespace

// Built once, in kRates order. demoCountries uses the same order, so entry i of each list belongs
// to the same kRates row.
const std::vector<std::string>& demoCurrencies() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> out;
        for (const CurrencyRate& rate : kRates) {
            out.emplace_back(rate.currency);
        }
        return out;
    }();
    return codes;
}

const std::vector<std::string>& demoCountries() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> out;
        for (const CurrencyRate& rate : kRates) {
            out.emplace_back(rate.country);
        }
        return out;
    }();
    return codes;
}

// An unknown currency gives 0. kSiteSkew is indexed by the enum's numeric value, so its five
// entries must follow RateSite's order. The result is rounded to four decimals: 0.1389 × 1.0007 =
// 0.13899723, which becomes 0.1390.
double demoRate(RateSite site, const std::string& currency) {
    const CurrencyRate* rate = findCurrency(currency);
    if (rate == nullptr) {
        return 0;
    }
    // Each site quotes a little differently, as real ones do.
    static constexpr double kSiteSkew[] = {1.0, 1.0007, 0.9994, 1.0012, 1.0};
    double value = rate->perYuan * kSiteSkew[static_cast<int>(site)];
    return std::round(value * 10000) / 10000;
}

std::string demoRateText(RateSite site, const std::string& currency) {
    // Always four decimals. Two of the sites also get thousands separators, so VND with a skew of
    // 1.0 reads "3,456.7812".
    std::string text = fixed(demoRate(site, currency), 4);
    if (site == RateSite::Guzhi91 || site == RateSite::Cha55) {
        text = withThousands(text);
    }
    return text;
}

// Both public page functions share this body and differ only in whether a rate is shown.
static std::string sitePage(RateSite site, const std::string& currency, bool withRate);

std::string rateSitePage(RateSite site, const std::string& currency) {
    return sitePage(site, currency, true);
}

std::string rateSitePageWithoutRate(RateSite site, const std::string& currency) {
    return sitePage(site, currency, false);
}

// Starts from yesterday in UTC and steps back over Saturdays and Sundays, so a run on a Monday
// dates the file to the previous Friday.
std::string demoEuroRatesDate() {
    std::time_t day = std::time(nullptr) - 24 * 3600;
    std::tm parts{};
    for (;;) {
        gmtime_r(&day, &parts);
        if (parts.tm_wday != 0 && parts.tm_wday != 6) {
            break;
        }
        day -= 24 * 3600;
    }
    char text[48];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday);
    return text;
}

// These currencies get no line in the euro file.
const std::vector<std::string>& demoCurrenciesWithoutEuroRate() {
    static const std::vector<std::string> missing = {"TWD", "RUB", "ARS", "VND"};
    return missing;
}

// Yuan per euro, rounded to four decimals: 10000 / 0.1282 = 78003.1…, which rounds to 78003 and
// gives 7.8003. This relies on EUR being in kRates.
double demoYuanPerEuro() {
    return std::round(10000 / findCurrency("EUR")->perYuan) / 10000;
}

std::string euroReferenceRatesFile(const std::string& date, bool withYuan) {
    std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
                       "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\">\n"
                       "\t<gesmes:subject>Reference rates</gesmes:subject>\n"
                       "\t<gesmes:Sender>\n\t\t<gesmes:name>Pricewren demo store</gesmes:name>\n"
                       "\t</gesmes:Sender>\n\t<Cube>\n\t\t<Cube time='" +
                       date + "'>\n";
    // Each line is a per-euro rate, perYuan × yuanPerEuro. For USD, 0.1389 × 7.8003 = 1.08346…,
    // which is written as "1.0835".
    const double yuanPerEuro = demoYuanPerEuro();
    const auto& missing = demoCurrenciesWithoutEuroRate();
    for (const CurrencyRate& rate : kRates) {
        const std::string code = rate.currency;
        // EUR is skipped because it is the base of the file, and so are the currencies listed as
        // having no euro rate.
        if (code == "EUR" || std::find(missing.begin(), missing.end(), code) != missing.end()) {
            continue;
        }
        file += "\t\t\t<Cube currency='" + code + "' rate='" +
                fixed(rate.perYuan * yuanPerEuro, 4) + "'/>\n";
    }
    // With withYuan false the file has no CNY line, so the yuan rate cannot be read from it.
    if (withYuan) {
        file += "\t\t\t<Cube currency='CNY' rate='" + fixed(yuanPerEuro, 4) + "'/>\n";
    }
    // Currencies of no region, as the real file has many.
    file += "\t\t\t<Cube currency='CHF' rate='0.9412'/>\n";
    file += "\t\t\t<Cube currency='ISK' rate='149.1000'/>\n";
    return file + "\t\t</Cube>\n\t</Cube>\n</gesmes:Envelope>\n";
}

// When withRate is false or the currency is unknown, each site gets its "not found" variant; for
// one site that is simply a page with no result paragraph. The euro case ignores the currency and
// only chooses whether the yuan line is included.
static std::string sitePage(RateSite site, const std::string& currency, bool withRate) {
    bool known = withRate && findCurrency(currency) != nullptr;
    std::string code = escapeMarkup(currency);
    std::string rate = known ? demoRateText(site, currency) : std::string();
    switch (site) {
    case RateSite::Cha123: {
        std::string page = "<html><head><meta charset=\"utf-8\"><title>汇率换算 - 123cha</title>"
                           "</head><body><h1>人民币兑换" +
                           code +
                           "</h1>\n<table>\n"
                           "<tr><th>人民币</th><th>" +
                           code + "</th><th>时间</th></tr>\n";
        if (known) {
            page += "<tr><td>1</td><td>" + rate + " " + code + "</td><td>今日</td></tr>\n";
            // The 100-unit row uses the already rounded four-decimal rate times 100, written with
            // two decimals.
            page += "<tr><td>100</td><td>" + fixed(demoRate(site, currency) * 100, 2) + " " + code +
                    "</td><td>今日</td></tr>\n";
        } else {
            page += "<tr><td colspan=\"3\">没有找到该货币</td></tr>\n";
        }
        return page + "</table></body></html>\n";
    }
    case RateSite::Ip138: {
        std::string page = "<html><head><title>汇率查询 ip138</title></head><body>\n"
                           "<table><tr><td><p>人民币<p></td><td><p>" +
                           code + "</p></td><td><p>说明</p></td></tr>\n";
        if (known) {
            page += "<tr><td><p>1<p></td><td><p>" + rate + " " + code +
                    "</p></td><td><p>即时汇率</p></td></tr>\n";
            page += "<tr><td><p>10<p></td><td><p>" + fixed(demoRate(site, currency) * 10, 4) + " " +
                    code + "</p></td><td><p>即时汇率</p></td></tr>\n";
        } else {
            page += "<tr><td><p>没有该货币</p></td></tr>\n";
        }
        return page + "</table></body></html>\n";
    }
    case RateSite::Guzhi91: {
        std::string page = "<html><head><meta charset=\"utf-8\"><title>91guzhi 汇率</title>"
                           "</head><body>\n";
        if (known) {
            page += "<div class=\"result\"><span>1 CNY = <strong>" + rate + " " + code +
                    "</strong> </span></div>\n";
        } else {
            page += "<div class=\"result\"><span>不支持的货币</span></div>\n";
        }
        return page + "</body></html>\n";
    }
    case RateSite::Cha55: {
        std::string page = "<html><head><meta charset=\"utf-8\"><title>55cha 汇率换算</title>"
                           "</head><body>\n<form method=\"post\" action=\"/\">"
                           "<input name=\"num\" value=\"1\"></form>\n";
        if (known) {
            page += "<p><span class=\"gray\">1</span>CNY<span class=\"gray\">=</span>"
                    "<span class=\"pink\">" +
                    rate + "</span>" + code + "</p>\n";
        }
        return page + "</body></html>\n";
    }
    case RateSite::Ecb:
        return withRate ? euroReferenceRatesFile(demoEuroRatesDate())
                        : euroReferenceRatesFile(demoEuroRatesDate(), false);
    }
    return {};
}

// The base price is 4.99 + (hash % 56), so 4.99..59.99 per offer, the same in every country. A
// second hash gives a factor of 0.85..1.15 per offer and country. The amount is then converted by
// the ratio of per-yuan rates. An unknown currency uses a factor of 1, so its amount stays in
// dollar terms.
std::string demoPrice(const std::string& offerId, const std::string& country,
                      const std::string& currency) {
    const CurrencyRate* rate = findCurrency(currency);
    const CurrencyRate* dollar = findCurrency("USD");
    uint64_t base = stableHash(offerId);
    double dollars = 4.99 + static_cast<double>(base % 56);
    double variance = 0.85 + static_cast<double>(stableHash(offerId + "/" + country) % 31) / 100;
    double perDollar = rate != nullptr ? rate->perYuan / dollar->perYuan : 1.0;
    double amount = dollars * perDollar * variance;
    // Currencies without minor units come as whole amounts, still written with two decimals.
    if (currency == "JPY" || currency == "KRW" || currency == "VND") {
        // Rounded to whole units but still printed with two decimals, for example "1500.00".
        amount = std::round(amount);
    }
    return fixed(amount, 2);
}

// Free is decided by the offer alone, so a free offer is free in every country. The other quirks
// use a hash of offer and country: values divisible by 13 are Missing, and values leaving 1 modulo
// 97 lose the final amount. Missing is checked first.
RatingQuirk demoRatingQuirk(const std::string& offerId, const std::string& country) {
    if (stableHash("free:" + offerId) % 37 == 0) {
        return RatingQuirk::Free;
    }
    const uint64_t regional = stableHash("rating:" + offerId + "@" + country);
    if (regional % 13 == 0) {
        return RatingQuirk::Missing;
    }
    if (regional % 97 == 1) {
        return RatingQuirk::WithoutFinalAmount;
    }
    return RatingQuirk::None;
}

std::string demoRatedPrice(const std::string& offerId, const std::string& country,
                           const std::string& currency) {
    if (demoRatingQuirk(offerId, country) == RatingQuirk::Free) {
        return "0.00";
    }
    return demoPrice(offerId, country, currency);
}

std::string demoSlippedPrice(const std::string& offerId, const std::string& country,
                             const std::string& currency) {
    // The demo price divided by 100, as if the decimal point had moved two places: "12.99" becomes
    // "0.13".
    return fixed(std::strtod(demoPrice(offerId, country, currency).c_str(), nullptr) / 100, 2);
}

std::string demoFloodOfferId(int n) {
    return "Origin.OFR.FLOOD." + std::to_string(n);
}

// Withdrawn ids are dropped entirely. A hand-set price cancels any quirk, Missing included;
// without one, a Missing quirk drops the offer. The regular price defaults to the final price.
// Flood offers 1..floodOffers follow the requested ones, with a fixed 9.99 and no
// originalUnitPrice.
std::string ratingAnswer(const std::vector<std::string>& offerIds, const std::string& country,
                         const std::string& currency, int floodOffers,
                         const RatingOverrides& overrides) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                      "<offerRatingResults>";
    for (const std::string& id : offerIds) {
        if (overrides.withdrawn.count(id) != 0) {
            continue;
        }
        const auto set = overrides.prices.find({id, country});
        RatingQuirk quirk = demoRatingQuirk(id, country);
        if (set != overrides.prices.end()) {
            quirk = RatingQuirk::None;
        } else if (quirk == RatingQuirk::Missing) {
            continue;
        }
        // A price set by hand is written as given, escaped: it may be any text.
        const std::string price = escapeMarkup(
            set != overrides.prices.end() ? set->second : demoRatedPrice(id, country, currency));
        const auto regular = overrides.regulars.find({id, country});
        const std::string regularText =
            regular != overrides.regulars.end() ? escapeMarkup(regular->second) : price;
        xml += "<offerRatingResult><offerId>" + escapeMarkup(id) +
               "</offerId><rating><originalUnitPrice>" + regularText + "</originalUnitPrice>";
        if (quirk != RatingQuirk::WithoutFinalAmount) {
            xml += "<finalTotalAmount>" + price + "</finalTotalAmount>";
        }
        xml += "<currency>" + escapeMarkup(currency) + "</currency></rating></offerRatingResult>";
    }
    for (int n = 1; n <= floodOffers; ++n) {
        xml += "<offerRatingResult><offerId>" + demoFloodOfferId(n) +
               "</offerId><rating><finalTotalAmount>9.99</finalTotalAmount><currency>" +
               escapeMarkup(currency) + "</currency></rating></offerRatingResult>";
    }
    return xml + "</offerRatingResults>";
}

// A negative start is treated as 0 and negative rows as 0. Given 25 paths, start 20 and rows 10,
// items 20..24 are returned with numVisible 5. A start past the end gives an empty game array,
// while numFound stays the total.
std::string onSaleSearchPage(const std::vector<std::string>& paths, int start, int rows) {
    int total = static_cast<int>(paths.size());
    int first = std::max(0, start);
    int last = std::min(total, first + std::max(0, rows));
    int visible = std::max(0, last - first);
    std::string json = "{\"games\":{\"numFound\":" + std::to_string(total) +
                       ",\"numVisible\":" + std::to_string(visible) + ",\"game\":[";
    for (int i = first; i < last; ++i) {
        if (i > first) {
            json += ',';
        }
        // The paths are kept as the catalog's JSON writes them, escapes included.
        json += "{\"path\":\"" + paths[static_cast<size_t>(i)] + "\"}";
    }
    return json + "]}}";
}

std::string announcementText() {
    return "Pricewren 演示服务器公告\r\n最新版本: 1.4.1\r\n本公告来自本机演示商店,"
           "用于试用更新提示。\r\n";
}

// Returns the input unchanged if the converter cannot be opened. The output buffer starts at twice
// the input size plus 16. When a conversion fails and room remains, one input byte is replaced by
// '?' and skipped; conversion stops once the buffer is full, and the final resize trims the unused
// tail.
std::string toGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK//TRANSLIT", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return utf8;
    }
    std::string input = utf8;
    std::string out(input.size() * 2 + 16, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            if (outLeft == 0) {
                break;
            }
            *outPtr++ = '?';
            --outLeft;
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Escapes &, <, > and the double quote. Single quotes pass through unchanged, so the result fits
// element text and double-quoted attributes.
std::string escapeMarkup(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace pricewren
