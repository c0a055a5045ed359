/*
 * Works out what a buyer pays in a chosen home currency for one game's price in each shop region,
 * and ranks the regions by it. readCostSettings turns the settings file's texts into CostSettings
 * plus readable notes. regionCosts converts each received price through the yuan with the run's
 * rate texts and adds the card fee; rankRegions orders the results, costRanking and
 * costCellsOfRecord turn them into display texts, and rankBasket with basketLine sums several
 * games per region. CostConversion, filled once by costConversion, applies the same arithmetic to
 * stored history rows.
 */
#include "prices/landed_cost.h"

#include "catalog/game_row.h"
#include "prices/price_age.h"
#include "prices/price_history_amounts.h"
#include "support/core/numbers.h"
#include "support/core/remote_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pricewren {

namespace {

// Only spaces and tabs are stripped, at both ends; line breaks and other whitespace stay part of
// the text.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// ASCII letters only: bytes outside a to z, including every byte of a multibyte UTF-8 character,
// pass through unchanged.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// A value from the settings file for a note: printable and short.
std::string shown(std::string_view value) {
    return cutText(plainRemoteText(value), 24);
}

// Exact byte comparison, so callers pass a code already upper-cased; nullptr when no region
// carries it.
const Region* regionOfCountry(std::string_view country) {
    for (const Region& region : regionTable()) {
        if (region.countryCode == country) {
            return &region;
        }
    }
    return nullptr;
}

// Units of the home currency per yuan: 1 for the yuan, else its region's rate field.
std::optional<double> homeRate(const std::array<std::string, kRegionCount>& rateTexts,
                               const CostSettings& settings) {
    // The yuan needs no rate field, so a yuan buyer always has a home rate even when every rate
    // text is unusable.
    if (settings.homeCurrency == kYuanCode) {
        return 1.0;
    }
    // The first region with the home currency decides: if its rate text is unusable the result is
    // empty, without looking at later regions.
    for (const Region& region : regionTable()) {
        if (region.currencyCode == settings.homeCurrency) {
            return usableRate(rateTexts[static_cast<std::size_t>(region.index - 1)]);
        }
    }
    return std::nullopt;
}

// A recorded yuan amount that can be converted: rows written before prices and rates were
// checked may hold anything.
bool hasUsableYuan(const HistoryEntry& entry) {
    // The upper bound is the largest yuan amount a price within kMaxPriceAmount gives at the
    // smallest usable rate; NaN, infinities and negatives fail the earlier tests.
    return entry.yuanAmount && std::isfinite(*entry.yuanAmount) && *entry.yuanAmount >= 0 &&
           *entry.yuanAmount < kMaxPriceAmount / kMinUsableRate;
}

std::string percentText(double percent) {
    // The percentage is rounded half away from zero to two decimals before formatting.
    return formatNumber(roundHalfAway(percent, 2)) + "%";
}

} // namespace

std::string feeIncludedNote(double cardFeePercent) {
    // Gives an empty text for a zero or negative fee, so a caller can append the result whatever
    // the settings.
    return cardFeePercent > 0 ? "含手续费 " + percentText(cardFeePercent) : std::string();
}

// True for the yuan code and for any currency some region of the table uses; the comparison is
// exact, so the code must already be upper-case.
bool isHomeCurrency(std::string_view code) {
    if (code == kYuanCode) {
        return true;
    }
    for (const Region& region : regionTable()) {
        if (region.currencyCode == code) {
            return true;
        }
    }
    return false;
}

ReadCostSettings readCostSettings(std::string_view homeCurrency, std::string_view cardFeePercent,
                                  std::string_view excludedRegions) {
    ReadCostSettings read;
    CostSettings& settings = read.settings;

    // The input is trimmed and upper-cased first, so " usd " matches a region currency "USD"; an
    // empty value leaves CostSettings' default without a note.
    const std::string home = upper(trimmed(homeCurrency));
    if (!home.empty()) {
        if (isHomeCurrency(home)) {
            settings.homeCurrency = home;
        } else {
            // The note quotes the raw setting through shown(), not the upper-cased form, so the
            // reader sees what they wrote.
            read.notes.push_back("未知的本币 \"" + shown(homeCurrency) + "\",已改用人民币");
        }
    }

    const std::string_view fee = trimmed(cardFeePercent);
    if (!fee.empty()) {
        double value = 0;
        // from_chars reads a plain decimal independent of the locale and must consume the whole
        // text: "2%" stops at '%', fails the end test and leaves the fee at its default with a
        // note; "inf" parses but fails isfinite.
        const auto [end, error] = std::from_chars(fee.data(), fee.data() + fee.size(), value);
        if (error != std::errc() || end != fee.data() + fee.size() || !std::isfinite(value)) {
            read.notes.push_back("手续费 \"" + shown(cardFeePercent) + "\" 不是数字,已按 0% 计");
        } else if (value < 0) {
            read.notes.push_back("手续费不能为负,已按 0% 计");
        } else if (value > kMaxCardFeePercent) {
            settings.cardFeePercent = kMaxCardFeePercent;
            read.notes.push_back("手续费最多 20%,已按 20% 计");
        } else {
            settings.cardFeePercent = value;
        }
    }

    std::string_view rest = excludedRegions;
    // Splits on commas: for the last part find gives npos, substr takes the rest and rest becomes
    // empty. Empty parts from ",," or a trailing comma are skipped without a note, so "us, jp,,XX"
    // excludes US and JP when the table has them and notes XX.
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view part = trimmed(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (part.empty()) {
            continue;
        }
        const std::string code = upper(part);
        if (regionOfCountry(code) != nullptr) {
            // A set, so a code given twice is stored once.
            settings.excludedCountries.insert(code);
        } else {
            read.notes.push_back("未知的区域代码已忽略: " + shown(part));
        }
    }
    return read;
}

// Writes codes in region-table order, not the set's order, and drops codes no region has; the
// comma list it gives reads back through readCostSettings to the same set.
std::string excludedRegionsText(const std::set<std::string>& countries) {
    std::string text;
    for (const Region& region : regionTable()) {
        if (countries.contains(std::string(region.countryCode))) {
            text += text.empty() ? "" : ",";
            text += region.countryCode;
        }
    }
    return text;
}

std::string currencySymbol(std::string_view code) {
    struct Symbol {
        std::string_view code;
        std::string_view symbol;
    };
    // Where two currencies share a sign (the dollars, the crowns, yen and yuan), the one read
    // by most of the program's readers keeps it bare and the others carry their country.
    static constexpr Symbol symbols[] = {
        {"CNY", "¥"},   {"TWD", "NT$"}, {"HKD", "HK$"}, {"KRW", "₩"},    {"SGD", "S$"},
        {"JPY", "JP¥"}, {"RUB", "₽"}, {"THB", "฿"},   {"USD", "US$"},  {"EUR", "€"},
        {"GBP", "£"},   {"AUD", "A$"},  {"PLN", "zł"},  {"SEK", "SEK "}, {"NOK", "NOK "},
        {"BRL", "R$"},  {"INR", "₹"},   {"ZAR", "R"},   {"CAD", "C$"},   {"PHP", "₱"},
        {"MYR", "RM"},  {"ARS", "AR$"}, {"TRY", "₺"},   {"VND", "₫"},
    };
    // Linear search over the fixed list; the SEK and NOK entries carry their own trailing space so
    // the number does not touch the letters.
    for (const Symbol& s : symbols) {
        if (s.code == code) {
            return std::string(s.symbol);
        }
    }
    // An unlisted code is written with a space, so moneyText gives "XYZ 12.00" for a code XYZ.
    return std::string(code) + " ";
}

std::string currencyName(std::string_view code) {
    for (const Region& region : regionTable()) {
        if (region.currencyCode == code) {
            return std::string(region.rateLabel);
        }
    }
    // Any code no region carries falls back to the yuan's name.
    return "人民币";
}

std::string moneyText(std::string_view code, double amount) {
    char digits[64];
    // The amount is rounded half away from zero before to_chars prints exactly two decimals, so
    // the rounding rule is roundHalfAway's; an amount whose fixed form does not fit the 64 bytes
    // prints as "?".
    const auto [end, error] = std::to_chars(digits, digits + sizeof(digits),
                                            roundHalfAway(amount, 2), std::chars_format::fixed, 2);
    const std::string number = error == std::errc() ? std::string(digits, end) : std::string("?");
    return currencySymbol(code) + number;
}

bool homeCurrencyHasRate(const std::array<std::string, kRegionCount>& rateTexts,
                         const CostSettings& settings) {
    return homeRate(rateTexts, settings).has_value();
}

// An empty received text becomes an unset slot, which regionCosts treats as not sold; any other
// text is kept for it to parse.
OfferPrices offerPricesOf(const std::array<std::string, kRegionCount>& received) {
    OfferPrices prices;
    for (std::size_t slot = 0; slot < prices.size(); ++slot) {
        if (!received[slot].empty()) {
            prices[slot] = received[slot];
        }
    }
    return prices;
}

// One RegionCost per region in region-table order; callers read it as costs[k - 1] for region k,
// which holds as long as the table lists regions by index. breakdowns false skips building the
// explanation texts.
std::vector<RegionCost> regionCosts(const OfferPrices& prices,
                                    const std::array<std::string, kRegionCount>& rateTexts,
                                    const CostSettings& settings, bool breakdowns) {
    // Looked up once for every region; empty when a non-yuan home currency has no usable rate,
    // which turns every foreign shop into NoRate.
    const std::optional<double> home = homeRate(rateTexts, settings);
    const std::string& homeCode = settings.homeCurrency;
    std::vector<RegionCost> costs;
    costs.reserve(kRegionCount);
    for (const Region& region : regionTable()) {
        const auto slot = static_cast<std::size_t>(region.index - 1);
        RegionCost cost;
        cost.region = region.index;
        cost.excluded = settings.excludedCountries.contains(std::string(region.countryCode));
        const std::optional<std::string>& text = prices[slot];
        if (!text) {
            cost.state = OfferState::NotSold;
            costs.push_back(std::move(cost));
            continue;
        }
        // "0" is what a result without an amount leaves; "0.00" is a free game.
        cost.shopAmount = *text == "0" ? std::nullopt : priceAmount(*text);
        if (!cost.shopAmount) {
            cost.state = OfferState::NoPrice;
            costs.push_back(std::move(cost));
            continue;
        }
        // A shop in the home currency needs no rate at all and is priced even when every rate is
        // missing; no card fee is added to it, so fee keeps its default and landed equals
        // homeAmount.
        const bool ownCurrency = region.currencyCode == homeCode;
        const std::optional<double> own = usableRate(rateTexts[slot]);
        if (!ownCurrency && (!own || !home)) {
            cost.state = OfferState::NoRate;
            costs.push_back(std::move(cost));
            continue;
        }
        cost.state = OfferState::Priced;
        if (ownCurrency) {
            cost.homeAmount = roundHalfAway(*cost.shopAmount, 2);
            cost.landed = cost.homeAmount;
            if (breakdowns) {
                cost.breakdown = moneyText(region.currencyCode, *cost.shopAmount);
            }
            costs.push_back(std::move(cost));
            continue;
        }
        // Through the yuan: price ÷ rate(own) gives yuan, × rate(home) the home currency.
        const double yuan = *cost.shopAmount / *own;
        cost.homeAmount = roundHalfAway(homeCode == kYuanCode ? yuan : yuan * *home, 2);
        cost.fee = roundHalfAway(cost.homeAmount * settings.cardFeePercent / 100, 2);
        cost.landed = roundHalfAway(cost.homeAmount + cost.fee, 2);
        if (!breakdowns) {
            costs.push_back(std::move(cost));
            continue;
        }
        // The breakdown quotes the rate texts as read, not the parsed numbers.
        cost.breakdown = moneyText(region.currencyCode, *cost.shopAmount) + " ÷ " + rateTexts[slot];
        if (homeCode != kYuanCode) {
            // Never left null here: a non-yuan home currency only reaches this point when home has
            // a value, which homeRate gives only after finding a region with that currency.
            const Region* homeRegion = nullptr;
            for (const Region& r : regionTable()) {
                if (r.currencyCode == homeCode) {
                    homeRegion = &r;
                }
            }
            cost.breakdown += " × " + rateTexts[static_cast<std::size_t>(homeRegion->index - 1)];
        }
        cost.breakdown += " = " + moneyText(homeCode, cost.homeAmount);
        // The fee part appears only for a positive fee percent; otherwise the breakdown ends with
        // the home amount.
        if (settings.cardFeePercent > 0) {
            cost.breakdown += " + 手续费 " + percentText(settings.cardFeePercent) + " " +
                              moneyText(homeCode, cost.fee) + " = " +
                              moneyText(homeCode, cost.landed);
        }
        costs.push_back(std::move(cost));
    }
    return costs;
}

// Returns the region numbers in ranking order: usable regions first, then priced regions usable()
// rejects, then all unpriced ones. The first two groups are ordered by landed amount and the last
// by region number; the stable sort keeps the input order of equal amounts, so the earlier region
// wins a tie.
std::vector<int> rankRegions(const std::vector<RegionCost>& costs) {
    std::vector<const RegionCost*> order;
    for (const RegionCost& cost : costs) {
        order.push_back(&cost);
    }
    const auto group = [](const RegionCost& c) {
        if (c.usable()) {
            return 0;
        }
        return c.state == OfferState::Priced ? 1 : 2;
    };
    std::stable_sort(order.begin(), order.end(), [&](const RegionCost* a, const RegionCost* b) {
        const int ga = group(*a);
        const int gb = group(*b);
        if (ga != gb) {
            return ga < gb;
        }
        if (ga == 2) {
            return a->region < b->region;
        }
        // Both are rounded to cents already: compared as they are, with no product that could
        // leave the integers for the dearest amounts the bounds allow.
        return a->landed < b->landed;
    });
    std::vector<int> regions;
    for (const RegionCost* cost : order) {
        regions.push_back(cost->region);
    }
    return regions;
}

CostRanking costRanking(const std::vector<RegionCost>& costs, const CostSettings& settings,
                        bool homeHasRate) {
    CostRanking ranking;
    std::string excluded;
    int ranked = 0;
    bool anyPriced = false;
    // Every region appears once in the breakdown, in ranking order, whatever its state.
    for (const int k : rankRegions(costs)) {
        const RegionCost& cost = costs[static_cast<std::size_t>(k - 1)];
        const Region* region = regionAt(k);
        const std::string name(region->priceColumnName);
        const std::string amount = name + "(" + moneyText(settings.homeCurrency, cost.landed) + ")";
        std::string line = name;
        switch (cost.state) {
        case OfferState::Priced:
            anyPriced = true;
            line += (cost.excluded ? " (不可购买): " : ": ") + cost.breakdown;
            if (cost.excluded) {
                excluded += (excluded.empty() ? "" : " < ") + amount;
            } else if (ranked < kRankedRegions) {
                ranking.text += amount + " < ";
                ++ranked;
            }
            break;
        case OfferState::NotSold:
            line += ": 未销售";
            break;
        case OfferState::NoPrice:
            line += ": 无价格";
            break;
        case OfferState::NoRate:
            line += ": 无汇率";
            break;
        }
        ranking.breakdown += (ranking.breakdown.empty() ? "" : "\n") + line;
    }
    // Without a home rate the text is replaced entirely, dropping the excluded list too; the
    // per-region breakdown built above is kept.
    if (!homeHasRate) {
        // Only the home currency's own shop could be ranked: no comparison at all.
        ranking.text = "本币 " + settings.homeCurrency + " 没有汇率,无法换算 ";
        return ranking;
    }
    if (ranked > 0) {
        // The line ends as the yuan ranking always has: the last "<" gives way to a space.
        ranking.text.resize(ranking.text.size() - 3);
        ranking.text += " ";
    } else if (anyPriced) {
        ranking.text = "没有可用的区域 ";
    } else {
        ranking.text = "未查询/无价格/免费";
    }
    if (!excluded.empty()) {
        ranking.text += "| 不可购买: " + excluded;
    }
    return ranking;
}

// Sums each region's landed cost over the games. A game the region cannot price adds its name to
// that region's lacking list instead, and the running total is rounded to cents after each
// addition.
std::vector<BasketRegion> rankBasket(const std::vector<BasketGame>& games,
                                     const std::array<std::string, kRegionCount>& rateTexts,
                                     const CostSettings& settings) {
    // Indexed by region number minus one while filling; after the erase below positions no longer
    // match region numbers.
    std::vector<BasketRegion> regions(kRegionCount);
    for (const Region& region : regionTable()) {
        BasketRegion& basket = regions[static_cast<std::size_t>(region.index - 1)];
        basket.region = region.index;
        basket.excluded = settings.excludedCountries.contains(std::string(region.countryCode));
    }
    for (const BasketGame& game : games) {
        const std::vector<RegionCost> costs = regionCosts(game.prices, rateTexts, settings, false);
        for (const RegionCost& cost : costs) {
            BasketRegion& basket = regions[static_cast<std::size_t>(cost.region - 1)];
            if (cost.state == OfferState::Priced) {
                basket.total = roundHalfAway(basket.total + cost.landed, 2);
                ++basket.gamesPriced;
            } else {
                basket.lacking.push_back(game.name);
            }
        }
    }
    // Regions that priced none of the games are dropped. The order puts regions that are not
    // excluded first, then those lacking fewer games, then the lower total, with ties kept in
    // region order.
    std::erase_if(regions, [](const BasketRegion& r) { return r.gamesPriced == 0; });
    std::stable_sort(regions.begin(), regions.end(),
                     [](const BasketRegion& a, const BasketRegion& b) {
                         if (a.excluded != b.excluded) {
                             return !a.excluded;
                         }
                         if (a.lacking.size() != b.lacking.size()) {
                             return a.lacking.size() < b.lacking.size();
                         }
                         return a.total < b.total;
                     });
    return regions;
}

// The yuan is fixed at 1; any other currency only has a value when costConversion stored a usable
// rate for it.
std::optional<double> CostConversion::perYuan(std::string_view currency) const {
    if (currency == "CNY") {
        return 1.0;
    }
    const auto found = unitsPerYuan.find(std::string(currency));
    if (found == unitsPerYuan.end()) {
        return std::nullopt;
    }
    return found->second;
}

// A currency equal to the home one is returned as given, unrounded; otherwise amount ÷ its rate ×
// the home rate, rounded, e.g. 100 at 7.2 to a home rate of 0.14 gives 1.94.
std::optional<double> CostConversion::toHome(double amount, std::string_view currency) const {
    if (currency == homeCurrency) {
        return amount;
    }
    const std::optional<double> from = perYuan(currency);
    const std::optional<double> to = perYuan(homeCurrency);
    if (!from || !to || *from <= 0) {
        return std::nullopt;
    }
    return roundHalfAway(amount / *from * *to, 2);
}

// Excluded regions and rows without a usable yuan amount give no cost, even when the row is
// already in the home currency. A home-currency row returns its own shop price without a card fee;
// if its price text has no amount it falls through to conversion.
std::optional<double> CostConversion::costOf(const HistoryEntry& entry) const {
    if (excludedRegions.contains(entry.region) || !hasUsableYuan(entry)) {
        return std::nullopt;
    }
    if (entry.currency == homeCurrency) {
        // The shop's own figure: converting it there and back would lose cents.
        if (const std::optional<double> amount = priceAmount(entry.priceText)) {
            return roundHalfAway(*amount, 2);
        }
    }
    const std::optional<double> to = perYuan(homeCurrency);
    if (!to) {
        return std::nullopt;
    }
    // From the shop's price and the rate it was recorded with, as the window converts a fresh
    // price; the rounded yuan amount for rows that lack either.
    const std::optional<double> amount = priceAmount(entry.priceText);
    const std::optional<double> rate = usableRate(entry.rateText);
    // The row's own recorded rate is used with today's home rate; the stored yuan amount, which
    // hasUsableYuan checked, stands in when the price or rate text cannot be read.
    const double yuan = amount && rate ? *amount / *rate : *entry.yuanAmount;
    const double home = roundHalfAway(homeCurrency == "CNY" ? yuan : yuan * *to, 2);
    const double fee = roundHalfAway(home * cardFeePercent / 100, 2);
    return roundHalfAway(home + fee, 2);
}

// A snapshot of the rates: later changes to the rate texts do not reach the returned object. Only
// usable rates are stored, and when two regions share a currency emplace keeps the first region's
// rate.
CostConversion costConversion(const CostSettings& settings,
                              const std::array<std::string, 23>& rateTexts) {
    CostConversion costing;
    costing.homeCurrency = settings.homeCurrency;
    costing.cardFeePercent = settings.cardFeePercent;
    for (const Region& region : regionTable()) {
        const auto slot = static_cast<std::size_t>(region.index - 1);
        if (settings.excludedCountries.contains(std::string(region.countryCode))) {
            costing.excludedRegions.insert(region.index);
        }
        if (const std::optional<double> rate = usableRate(rateTexts[slot])) {
            costing.unitsPerYuan.emplace(std::string(region.currencyCode), *rate);
        }
    }
    return costing;
}

// An empty amount stays empty; otherwise the result is CostConversion::toHome's.
std::optional<double> amountInHome(const std::optional<double>& amount, std::string_view currency,
                                   const CostConversion& conversion) {
    if (!amount) {
        return std::nullopt;
    }
    return conversion.toHome(*amount, currency);
}

// Fewer than two games give an empty text and empty details. The text names, in the given order,
// up to kRankedRegions regions that are not excluded and lack no game; details get one line per
// region.
BasketLine basketLine(const std::vector<BasketRegion>& regions, std::size_t games,
                      const CostSettings& settings) {
    BasketLine line;
    if (games < 2) {
        return line;
    }
    line.text = "所选 " + std::to_string(games) + " 个游戏合计: ";
    int named = 0;
    int lacking = 0;
    for (const BasketRegion& region : regions) {
        const std::string name(regionAt(region.region)->priceColumnName);
        std::string detail = name + ": " + moneyText(settings.homeCurrency, region.total);
        if (region.excluded) {
            detail += " (不可购买)";
        }
        if (!region.lacking.empty()) {
            ++lacking;
            detail += ",缺 " + std::to_string(region.lacking.size()) + " 个: ";
            for (std::size_t i = 0; i < region.lacking.size(); ++i) {
                // Each missing game's name passes through plainRemoteText and is cut to 40 before
                // being joined.
                detail += (i ? "、" : "") + cutText(plainRemoteText(region.lacking[i]), 40);
            }
        } else if (!region.excluded && named < kRankedRegions) {
            line.text += (named ? " < " : "") + name + "(" +
                         moneyText(settings.homeCurrency, region.total) + ")";
            ++named;
        }
        line.details += (line.details.empty() ? "" : "\n") + detail;
    }
    // No region both usable and complete was named, though the details may still list every
    // region.
    if (named == 0) {
        line.text += "没有可用的区域售有全部游戏";
    }
    if (lacking > 0) {
        line.text += " | " + std::to_string(lacking) + " 个区域缺少部分游戏";
    }
    return line;
}

// Gives one cell per requested region, at column firstPrice + k - 1, skipping numbers outside 1 to
// kRegionCount. The checks run in order: not sold first, then a missing rate unless the mode shows
// source prices only, then unpriced, free or source-only cells through priceCellText, and only
// then converted amounts.
CellTexts costCellsOfRecord(const PriceRecord& record, const std::vector<int>& regions,
                            DisplayMode mode,
                            const std::array<std::string, kRegionCount>& rateTexts,
                            const CostSettings& settings) {
    const std::vector<RegionCost> costs =
        regionCosts(offerPricesOf(record.prices), rateTexts, settings, false);
    CellTexts cells;
    cells.reserve(regions.size());
    for (const int k : regions) {
        if (k < 1 || k > kRegionCount) {
            continue;
        }
        const auto slot = static_cast<std::size_t>(k - 1);
        const RegionCost& cost = costs[slot];
        const std::string& price = record.prices[slot];
        std::string text;
        if (isNotSold(record, k)) {
            text = notSoldText;
        } else if (cost.state == OfferState::NoRate && mode != DisplayMode::SourceOnly) {
            // Its own currency or the home currency has no usable rate: nothing to convert.
            text = mode == DisplayMode::RmbOnly ? std::string(noRateText)
                                                : price + " (" + std::string(noRateText) + ")";
        } else if (cost.state != OfferState::Priced || isFreePrice(price) ||
                   mode == DisplayMode::SourceOnly) {
            text = priceCellText(mode, price, readRate(rateTexts[slot]));
        } else if (mode == DisplayMode::RmbOnly) {
            // The converted amount is the landed home-currency cost including the card fee, in
            // whatever home currency the settings name, not necessarily yuan.
            text = moneyText(settings.homeCurrency, cost.landed);
        } else {
            text = price + " (" + moneyText(settings.homeCurrency, cost.landed) + ")";
        }
        cells.emplace_back(column::firstPrice + k - 1, std::move(text));
    }
    return cells;
}

} // namespace pricewren
