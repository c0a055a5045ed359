#pragma once
// What a buyer really pays in each region, in the buyer's own money: the shop's price converted
// through the yuan into the home currency (the rate fields hold units per yuan), plus the card
// fee wherever the shop's currency is not the home currency. Regions the buyer cannot use still
// show their price but never lead the ranking; a region whose answer lacks the offer does not
// sell it there. Plain functions over values: the window, the chart, the export and the watch
// list all rank the same way.

#include "prices/history_entry.h"
#include "prices/price_cells.h"
#include "prices/price_run.h"
#include "prices/region_table.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

inline constexpr std::string_view kYuanCode = "CNY";
inline constexpr double kMaxCardFeePercent = 20;

struct CostSettings {
    std::string homeCurrency{kYuanCode};     // CNY or the currency of one of the 23 regions
    double cardFeePercent = 0;               // 0 to kMaxCardFeePercent
    std::set<std::string> excludedCountries; // country codes of the region table

    // The plain yuan comparison (yuan, no fee, every region usable): the cells' yuan amounts
    // are then the costs.
    bool plainYuan() const {
        return homeCurrency == kYuanCode && cardFeePercent == 0 && excludedCountries.empty();
    }
};

// The settings as Tarn.ini keeps them ([Choices] HomeCurrency, CardFeePercent, ExcludedRegions),
// with a note for each value that could not be taken as written: an unknown currency is the yuan,
// a fee that is no number is 0 and one outside 0..20 the nearer bound, unknown region codes are
// left out.
struct ReadCostSettings {
    CostSettings settings;
    std::vector<std::string> notes;
};
ReadCostSettings readCostSettings(std::string_view homeCurrency, std::string_view cardFeePercent,
                                  std::string_view excludedRegions);
// ExcludedRegions as written back: the codes in region order, joined with ",".
std::string excludedRegionsText(const std::set<std::string>& countries);
// Whether a code is one the home currency may be.
bool isHomeCurrency(std::string_view code);

// What the amounts of a currency are called on axes and headers: "人民币" for the yuan, the
// currency's Chinese name for the others ("港币").
std::string currencyName(std::string_view code);

// How an amount in a currency is written: its symbol or code, then two decimals ("HK$92.64",
// "¥90.82", "NT$1,412.90" is written without grouping: "NT$1412.90").
std::string currencySymbol(std::string_view code);
std::string moneyText(std::string_view code, double amount);

// What an amount converted from another currency says of the card fee it includes: "含手续费 2%";
// empty without a fee.
std::string feeIncludedNote(double cardFeePercent);

enum class OfferState {
    Priced,  // a price, converted
    NotSold, // the region's answer did not carry the offer
    NoPrice, // carried, but without a usable amount
    NoRate,  // a price, but its currency or the home currency has no usable rate
};

// One region's price of one offer.
struct RegionCost {
    int region = 0; // 1..23
    OfferState state = OfferState::NotSold;
    bool excluded = false;
    std::optional<double> shopAmount; // in the region's own currency
    double homeAmount = 0;            // converted, two decimals (Priced only)
    double fee = 0;                   // in the home currency, two decimals
    double landed = 0;                // homeAmount + fee
    // "£9.99 ÷ 0.11 = ¥90.82 + 手续费 2% ¥1.82 = ¥92.64" (Priced only).
    std::string breakdown;

    bool usable() const { return state == OfferState::Priced && !excluded; }
};

// One offer's answer: slot k-1 holds region k's price text, or nothing when the region's answer
// did not carry the offer.
using OfferPrices = std::array<std::optional<std::string>, kRegionCount>;

// An offer's answer from the 23 price texts a record keeps: an empty text is a region whose
// answer did not carry the offer.
OfferPrices offerPricesOf(const std::array<std::string, kRegionCount>& received);

// The landed cost in every region, in region order. rateTexts are the 23 rate fields.
// Without `breakdowns` the breakdown texts are left empty: the cells and the basket need only the
// amounts, and writing 23 breakdowns for each of hundreds of rows would hold the window.
std::vector<RegionCost> regionCosts(const OfferPrices& prices,
                                    const std::array<std::string, kRegionCount>& rateTexts,
                                    const CostSettings& settings, bool breakdowns = true);

// Whether the home currency has a usable rate (the yuan always has).
bool homeCurrencyHasRate(const std::array<std::string, kRegionCount>& rateTexts,
                         const CostSettings& settings);

// The regions in ranking order: usable regions by landed cost (equal costs in region order),
// then the excluded regions with a price by landed cost, then the rest in region order.
std::vector<int> rankRegions(const std::vector<RegionCost>& costs);

// The ranking line of one game: the usable regions from cheapest to dearest, at most
// kRankedRegions of them, as "香港(HK$268.00) < 台湾(HK$496.17) < ", then the regions the
// buyer cannot use that have a price, after "不可购买: ". Without a usable price the line says
// why: no usable region, no rate for the home currency, or nothing priced. The breakdown
// holds a line per region, in ranking order: how its amount came about, "未销售" or why it has
// no amount.
inline constexpr int kRankedRegions = 10;
struct CostRanking {
    std::string text;
    std::string breakdown;
};
CostRanking costRanking(const std::vector<RegionCost>& costs, const CostSettings& settings,
                        bool homeHasRate = true);

// The whole selection in one region: what every priced game that the region sells costs there,
// and which of them it lacks.
struct BasketGame {
    std::string name;
    OfferPrices prices;
};
struct BasketRegion {
    int region = 0;
    bool excluded = false;
    double total = 0;                 // landed, home currency
    int gamesPriced = 0;              // games counted in the total
    std::vector<std::string> lacking; // names of the games it does not sell or price
};
// The regions by total landed cost: usable regions lacking nothing first, then those lacking
// games (fewest lacking first), then excluded regions; regions with no price at all are left out.
std::vector<BasketRegion> rankBasket(const std::vector<BasketGame>& games,
                                     const std::array<std::string, kRegionCount>& rateTexts,
                                     const CostSettings& settings);

// A recorded price (history, watch list) read as what the buyer pays: from the shop's price and
// the rate it was recorded with into the home currency at today's rate of the home currency (a
// price in the home currency itself as the shop asked it), with the card fee on every other
// currency; regions the buyer cannot use count for nothing. The defaults read the yuan amounts
// as they are.
struct CostConversion {
    std::string homeCurrency = "CNY";
    double cardFeePercent = 0;
    std::set<int> excludedRegions;              // 1..23
    std::map<std::string, double> unitsPerYuan; // usable rates by currency; the yuan is 1

    std::optional<double> perYuan(std::string_view currency) const;
    // An amount of a currency in the home currency, two decimals; none without a rate.
    std::optional<double> toHome(double amount, std::string_view currency) const;
    // What the buyer pays for a recorded price; none when it cannot count (excluded region,
    // no usable amount or no rate).
    std::optional<double> costOf(const HistoryEntry& entry) const;
};

// The conversion of the settings at the rates of the 23 rate texts (region order).
CostConversion costConversion(const CostSettings& settings,
                              const std::array<std::string, kRegionCount>& rateTexts);
// An amount set in a currency (a watch target) in the home currency; none without an amount
// or a rate.
std::optional<double> amountInHome(const std::optional<double>& amount, std::string_view currency,
                                   const CostConversion& conversion);

// The basket as one line under the ranking: "所选 2 个游戏合计: 美元区(¥129.52) < ...", the
// usable regions that sell every game (at most kRankedRegions), then how many regions lack
// some; details holds a line per region with its total and the games it lacks. Empty for
// fewer than two games.
struct BasketLine {
    std::string text;
    std::string details;
};
BasketLine basketLine(const std::vector<BasketRegion>& regions, std::size_t games,
                      const CostSettings& settings);

// The price cells of a record for a buyer with a home currency, a card fee or unusable regions:
// the converted modes give what the buyer pays, with the home currency's sign ("HK$96.14",
// "590 (HK$96.14)"); the shop's own price stays as it is; a region that does not sell the offer
// says "未销售", and the texts of no price, no rate and no sane figure are those of the plain
// cells.
CellTexts costCellsOfRecord(const PriceRecord& record, const std::vector<int>& regions,
                            DisplayMode mode,
                            const std::array<std::string, kRegionCount>& rateTexts,
                            const CostSettings& settings);

} // namespace pricewren
