/*
 * Builds a synthetic price-history load and writes it through the program's own PriceHistory. For
 * each day, loadRun makes one run report: the offers asked that day, a rate text for every region,
 * which regions answered, and a price text per game and region. Those prices come from a US dollar
 * price that the currency table turns into local money. writeLoad records one report per day,
 * flushing after each one and timing it. Every varying choice comes from mix with no clock or
 * random source, so equal HistoryLoad settings always give identical reports and files.
 */
#include "bench/history/history_load.h"

#include "prices/region_table.h"
#include "support/core/numbers.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <map>

namespace pricewren::bench {

namespace {

// 86,400,000 ms; loadRun steps the report time by one of these per day.
constexpr std::int64_t dayMs = 24LL * 60 * 60 * 1000;

// A fixed hash of a few integers: the load's only source of variety.
std::uint64_t mix(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
    std::uint64_t x = a * 0x9E3779B97F4A7C15ULL ^
                      (b + 0x632BE59BD9B14A25ULL) * 0xBF58476D1CE4E5B9ULL ^
                      (c + 0x94D049BB133111EBULL) * 0xD6E8FEB86659FD93ULL;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 29;
    return x;
}

// Units of each currency one US dollar bought around 2023, and how the store's regional price
// compares with the US price (a rough regional pricing).
struct Currency {
    double perDollar;
    double regional;
    bool whole; // priced in whole units
};

const std::map<std::string_view, Currency>& currencies() {
    static const std::map<std::string_view, Currency> table = {
        {"TWD", {31.0, 0.75, true}}, {"HKD", {7.8, 0.8, false}},  {"KRW", {1300, 0.85, true}},
        {"SGD", {1.35, 0.8, false}}, {"JPY", {140, 0.9, true}},   {"RUB", {80, 0.45, true}},
        {"THB", {35, 0.6, true}},    {"USD", {1.0, 1.0, false}},  {"EUR", {0.92, 1.05, false}},
        {"GBP", {0.8, 1.0, false}},  {"AUD", {1.5, 1.05, false}}, {"PLN", {4.1, 0.85, false}},
        {"SEK", {10.5, 1.0, true}},  {"NOK", {10.5, 1.0, true}},  {"BRL", {5.0, 0.5, false}},
        {"INR", {82, 0.4, true}},    {"ZAR", {18, 0.6, true}},    {"CAD", {1.35, 1.0, false}},
        {"PHP", {55, 0.55, true}},   {"MYR", {4.6, 0.6, false}},  {"ARS", {350, 0.3, true}},
        {"TRY", {27, 0.35, true}},   {"VND", {24000, 0.5, true}},
    };
    return table;
}

// The rates as the user last updated them (every 14 days): units per yuan, drifting a little.
std::string rateText(std::string_view currency, int day) {
    // One drift factor is compounded per 14-day update, each within 1 ± 1000/200000 (±0.5%), so
    // day 30 carries two factors and days 0–13 none. The hash reads currency[0] and currency[1],
    // which every three-letter code in the table has.
    const int update = day / 14;
    double drift = 1.0;
    for (int u = 1; u <= update; ++u) {
        drift *=
            1.0 +
            (static_cast<double>(mix(u, currency.size(), currency[0] * 256 + currency[1]) % 2001) -
             1000.0) /
                200000.0;
    }
    // at() throws for a code missing from the table. Example: TWD before any drift gives 31 / 7.1
    // ≈ 4.36620.
    const double rate = currencies().at(currency).perDollar / 7.1 * drift;
    // Six significant digits, without trailing zeros.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, rate, std::chars_format::general, 6);
    return std::string(text, end.ptr);
}

std::string priceText(double dollars, std::string_view currency) {
    const Currency& c = currencies().at(currency);
    double amount = dollars * c.perDollar * c.regional;
    if (c.whole) {
        // Whole-unit currencies round up to a step that grows with size. Example: KRW 59.99 × 1300
        // × 0.85 = 66,288.95 takes step 100, giving ceil(662.8895) × 100 = 66300.
        const double step = amount >= 10000 ? 100 : amount >= 1000 ? 10 : 1;
        return formatInteger(static_cast<long long>(std::ceil(amount / step) * step));
    }
    // Other currencies end in .99. Example: EUR 19.99 × 0.92 × 1.05 ≈ 19.31 becomes 19.99.
    amount = std::floor(amount) + 0.99;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, amount, std::chars_format::fixed, 2);
    return std::string(text, end.ptr);
}

// Game g's US price on day `day`: its list price, for some games lowered once for good, and a
// week's sale every three to six weeks.
double dollarsOn(int game, int day) {
    static const double listPrices[] = {9.99, 14.99, 19.99, 29.99, 39.99, 59.99, 69.99};
    double price = listPrices[mix(game, 1) % std::size(listPrices)];
    // About 3 games in 10 get a lasting cut from a hashed day below 730. Example: 59.99 becomes
    // floor(44.99) + 0.99 = 44.99.
    if (mix(game, 2) % 10 < 3 && day >= static_cast<int>(mix(game, 3) % 730)) {
        price = std::floor(price * 0.75) + 0.99;
    }
    // The period is 21–42 days, and the first 7 days of each are a sale. The percent (10–75 in
    // steps of 5) hashes shifted / period, so it holds for the whole sale. Example: 59.99 at 25%
    // gives round(4499.25) / 100 = 44.99.
    const int period = 21 + static_cast<int>(mix(game, 4) % 22);
    const int shifted = day + static_cast<int>(mix(game, 5) % period);
    if (shifted % period < 7) {
        const int percent = 10 + 5 * static_cast<int>(mix(game, 6, shifted / period) % 14);
        price = std::round(price * (100 - percent)) / 100.0;
    }
    return price;
}

} // namespace

std::string loadOfferId(int game) {
    return "Origin.OFR.50.000" + formatInteger(1000 + game * 37);
}

PriceRunReport loadRun(const HistoryLoad& load, int day) {
    PriceRunReport report;
    report.time = std::chrono::system_clock::time_point(
        std::chrono::milliseconds(load.firstDayMs + day * dayMs + 20 * 60 * 60 * 1000));
    report.dataRegion = "TW";
    const int spare = load.gamePool - load.games;
    // The asked window moves every 7 days. With pool 400 and games 300, day 20 starts at 14 % 100
    // = 14 and covers games 14–313. When there are no spare games it stays at 0, which also keeps
    // the modulo off zero.
    const int first = spare > 0 ? (day / 7 * 7) % spare : 0;
    for (int g = first; g < first + load.games; ++g) {
        report.askedOfferIds.push_back(loadOfferId(g));
    }
    for (const Region& region : regionTable()) {
        const auto slot = static_cast<std::size_t>(region.index - 1);
        report.rateTexts[slot] = rateText(region.currencyCode, day);
        // About one run in 300 a region gives no prices, yet its rate text is still set.
        report.regionAnswered[slot] = mix(day, region.index, 7) % 300 != 0;
        if (!report.regionAnswered[slot]) {
            continue;
        }
        for (int g = first; g < first + load.games; ++g) {
            // The day is not hashed, so a game missing from a region stays missing on every day.
            if (mix(g, region.index, 8) % 25 == 0) {
                continue; // not sold there
            }
            report.received.push_back(
                {loadOfferId(g), region.index, priceText(dollarsOn(g, day), region.currencyCode)});
        }
    }
    return report;
}

void writeLoad(const HistoryLoad& load, const std::string& folder,
               const std::function<void(int day, double ms)>& afterRun) {
    PriceHistory history(folder, nullptr);
    // This flush keeps the opening out of the first run's time, and the flush after record puts
    // the whole write inside ms.
    history.flush();
    for (int day = 0; day < load.runs; ++day) {
        const PriceRunReport report = loadRun(load, day);
        const auto start = std::chrono::steady_clock::now();
        history.record(report);
        history.flush();
        if (afterRun) {
            afterRun(day, std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start)
                              .count());
        }
    }
}

} // namespace pricewren::bench
