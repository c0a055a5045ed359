/*
 * Turns a kept price record, the rates, the buyer's cost settings and the display mode into a
 * row's cells, older-price times and sale notes, a ranking line with its tool tip, a basket line
 * and a sale summary. In plain yuan mode, cells and rankings go through the yuan cell and ranking
 * functions. Otherwise regionCosts converts the offers into costs in the home currency, and
 * costRanking or basketLine words them. deriveRanking builds on deriveRow, so the row's sale notes
 * reach the tool tip through saleLines and withSales. Older-price times are collected in region
 * order and handed to olderPricesNote, which writes the prefix put before a line.
 */
#include "listui/price_derivation.h"

#include "catalog/game_row.h"
#include "prices/price_age.h"
#include "prices/price_history_amounts.h"
#include "prices/region_table.h"
#include "prices/sale.h"
#include "prices/store_prices.h"

#include <algorithm>
#include <chrono>

namespace pricewren {

namespace {

// Built on the first call and kept by the static, so later calls reuse the same vector.
const std::vector<int>& everyRegion() {
    static const std::vector<int> regions = allRegionIndexes();
    return regions;
}

// Reads each rate text with readRate, slot for slot, giving cellsOfRecord the numeric rates of
// plain yuan mode.
std::array<double, kRegionCount> rateNumbers(const std::array<std::string, kRegionCount>& rates) {
    std::array<double, kRegionCount> numbers{};
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        numbers[k] = readRate(rates[k]);
    }
    return numbers;
}

OlderPrices olderPricesOf(const PriceRecord& record) {
    OlderPrices older{};
    for (const int k : everyRegion()) {
        if (const auto at = olderPriceTime(record, k)) {
            // Region indexes start at 1, so region k fills slot k-1; a region without an older
            // price keeps 0, which stands for a current price.
            older[static_cast<std::size_t>(k - 1)] =
                std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch())
                    .count();
        }
    }
    return older;
}

// The sale notes of a record's regions: nothing to convert unless some region has a discount.
SaleNotes saleNotesOf(const PriceRecord& record, const PriceInputs& inputs) {
    SaleNotes notes{};
    bool any = false;
    for (std::size_t k = 0; k < notes.size(); ++k) {
        if (const auto percent = discountPercent(record.prices[k], record.regularPrices[k])) {
            notes[k].percent = *percent;
            any = true;
        }
    }
    if (!any) {
        return notes;
    }
    // The regular prices in the buyer's money, through the same conversion as the prices.
    std::vector<RegionCost> regularCosts;
    // Plain yuan mode converts with knownYuanAmount further down, so regionCosts is skipped and
    // regularCosts stays empty.
    if (!inputs.cost.plainYuan()) {
        regularCosts = regionCosts(offerPricesOf(record.regularPrices), inputs.rates, inputs.cost);
    }
    for (std::size_t k = 0; k < notes.size(); ++k) {
        CellSaleNote& note = notes[k];
        const Region* region = regionAt(static_cast<int>(k) + 1);
        const std::optional<double> regular = priceAmount(record.regularPrices[k]);
        // An unknown region or a regular price without an amount resets the note to empty, even
        // where a percent was found, so saleLines leaves that region out.
        if (note.percent == 0 || region == nullptr || !regular) {
            note = {};
            continue;
        }
        const std::string shop(region->currencyCode);
        note.text = "原价 " + moneyText(shop, *regular);
        std::optional<double> converted;
        std::string home = inputs.cost.homeCurrency;
        if (inputs.cost.plainYuan()) {
            converted = knownYuanAmount(record.regularPrices[k], inputs.rates[k]);
            home = std::string(kYuanCode);
        } else if (k < regularCosts.size() && regularCosts[k].state == OfferState::Priced) {
            converted = regularCosts[k].landed;
        }
        // A converted amount is added only in a currency other than the shop's: a yuan shop in
        // plain yuan mode shows just its own price.
        if (converted && home != shop) {
            note.text += " = " + moneyText(home, *converted);
        }
        note.text += "，−" + std::to_string(note.percent) + "%";
    }
    return notes;
}

// The sales among a row's regions for the ranking's tool tip, a line each after its breakdown:
// "英国: 原价 £39.99 = ¥363.55，−75%".
std::string saleLines(const DerivedRow& row) {
    std::string lines;
    for (std::size_t k = 0; k < row.sales.size(); ++k) {
        const Region* region = regionAt(static_cast<int>(k) + 1);
        if (row.sales[k].percent != 0 && region != nullptr) {
            lines += "\n" + std::string(region->priceColumnName) + ": " + row.sales[k].text;
        }
    }
    return lines;
}

DerivedRanking withSales(DerivedRanking ranking, const DerivedRow& row) {
    const std::string sales = saleLines(row);
    // Each sale line starts with a newline. With an empty tool tip, substr(1) drops that first
    // newline; otherwise the newline separates the sales from the breakdown.
    ranking.toolTip += ranking.toolTip.empty() && !sales.empty() ? sales.substr(1) : sales;
    return ranking;
}

std::string noHomeRateText(const CostSettings& cost) {
    return "本币 " + cost.homeCurrency + " 没有汇率,无法换算 ";
}

} // namespace

std::string homeMoneyName(const CostSettings& cost) {
    return currencyName(cost.homeCurrency);
}

// Plain yuan mode writes the cells with numeric rates, while any other cost setting goes through
// costCellsOfRecord with the rate texts and the settings.
DerivedRow deriveRow(const PriceRecord& record, const PriceInputs& inputs) {
    DerivedRow row;
    row.cells =
        inputs.cost.plainYuan()
            ? cellsOfRecord(record, everyRegion(), inputs.mode, rateNumbers(inputs.rates))
            : costCellsOfRecord(record, everyRegion(), inputs.mode, inputs.rates, inputs.cost);
    row.older = olderPricesOf(record);
    row.sales = saleNotesOf(record, inputs);
    return row;
}

std::string saleSummary(const PriceRecord* record, const PriceInputs& inputs) {
    if (record == nullptr) {
        return {};
    }
    int regions = 0;
    int deepest = 0;
    for (std::size_t k = 0; k < record->prices.size(); ++k) {
        const Region* region = regionAt(static_cast<int>(k) + 1);
        // Regions whose country is excluded are skipped, so usable discounts of 50% and 75% give
        // "2 个可购区域在打折,最多 −75%".
        if (region == nullptr ||
            inputs.cost.excludedCountries.contains(std::string(region->countryCode))) {
            continue;
        }
        if (const auto percent = discountPercent(record->prices[k], record->regularPrices[k])) {
            ++regions;
            deepest = std::max(deepest, *percent);
        }
    }
    if (regions == 0) {
        return {};
    }
    return std::to_string(regions) + " 个可购区域在打折,最多 −" + std::to_string(deepest) + "%";
}

DerivedRanking deriveRanking(const PriceRecord* record, const PriceInputs& inputs) {
    if (record == nullptr) {
        return {std::string(noRankingText), {}};
    }
    const DerivedRow row = deriveRow(*record, inputs);
    if (inputs.cost.plainYuan()) {
        // The plain yuan comparison ranks the cells as they are written in this mode; cells of
        // source prices alone are ranked by their yuan amounts at the same rates.
        std::array<std::string, kRegionCount> cells{};
        for (const auto& [column, text] : row.cells) {
            // Each cell's column is offset from column::firstPrice to give its region slot, which
            // rebuilds the 23 texts the ranking functions take.
            cells[static_cast<std::size_t>(column - column::firstPrice)] = text;
        }
        return withSales({inputs.mode == DisplayMode::SourceOnly
                              ? sourcePriceRankingText(cells, inputs.rates, row.older)
                              : rankingText(cells, row.older),
                          {}},
                         row);
    }
    const std::vector<RegionCost> costs =
        regionCosts(offerPricesOf(record->prices), inputs.rates, inputs.cost);
    const CostRanking ranking =
        costRanking(costs, inputs.cost, homeCurrencyHasRate(inputs.rates, inputs.cost));
    // Without a home-currency rate the ranking text already says it cannot convert, so no
    // older-price note is put in front of it.
    if (!homeCurrencyHasRate(inputs.rates, inputs.cost)) {
        return withSales({ranking.text, ranking.breakdown}, row);
    }
    // The amounts the line names: the usable regions it ranks, then every excluded one priced.
    std::vector<std::int64_t> named;
    int ranked = 0;
    for (const int k : rankRegions(costs)) {
        const RegionCost& cost = costs[static_cast<std::size_t>(k - 1)];
        // Unpriced regions are skipped. Excluded priced regions are always named, and usable ones
        // only up to kRankedRegions. Because || stops at an excluded region, ranked counts only
        // the usable priced ones.
        if (cost.state != OfferState::Priced || (!cost.excluded && ranked++ >= kRankedRegions)) {
            continue;
        }
        named.push_back(row.older[static_cast<std::size_t>(k - 1)]);
    }
    return withSales({olderPricesNote(named) + ranking.text, ranking.breakdown}, row);
}

BasketLine deriveBasket(const std::vector<BasketEntry>& games, const PriceInputs& inputs) {
    // A single game is no basket, so fewer than two games give the empty line.
    if (games.size() < 2) {
        return {};
    }
    if (!homeCurrencyHasRate(inputs.rates, inputs.cost)) {
        return {"所选 " + std::to_string(games.size()) +
                    " 个游戏合计: " + noHomeRateText(inputs.cost),
                {}};
    }
    std::vector<BasketGame> basket;
    basket.reserve(games.size());
    std::vector<std::int64_t> counted;
    for (const BasketEntry& game : games) {
        // Each entry's record is dereferenced here and below, so every entry passed in must have
        // one.
        basket.push_back({game.name, offerPricesOf(game.record->prices)});
        const OlderPrices older = olderPricesOf(*game.record);
        const std::vector<RegionCost> costs =
            regionCosts(basket.back().prices, inputs.rates, inputs.cost, false);
        for (const RegionCost& cost : costs) {
            if (cost.usable()) {
                // Only usable costs contribute their older-price time; cost.region is 1-based like
                // the region indexes above.
                counted.push_back(older[static_cast<std::size_t>(cost.region - 1)]);
            }
        }
    }
    BasketLine line =
        basketLine(rankBasket(basket, inputs.rates, inputs.cost), games.size(), inputs.cost);
    if (const std::string note = olderPricesNote(counted); !note.empty()) {
        const std::string head = "所选 " + std::to_string(games.size()) + " 个游戏合计: ";
        // The note is spliced in after the head: the first head.size() characters of basketLine's
        // text are dropped, so that text must begin with this same head.
        line.text = head + note + line.text.substr(head.size());
    }
    return line;
}

} // namespace pricewren
