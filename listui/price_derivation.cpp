#include "listui/price_derivation.h"

#include "catalog/game_row.h"
#include "prices/price_age.h"
#include "prices/region_table.h"
#include "prices/store_prices.h"

#include <chrono>

namespace pricewren {

namespace {

const std::vector<int>& everyRegion() {
    static const std::vector<int> regions = allRegionIndexes();
    return regions;
}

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
            older[static_cast<std::size_t>(k - 1)] =
                std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch())
                    .count();
        }
    }
    return older;
}

std::string noHomeRateText(const CostSettings& cost) {
    return "本币 " + cost.homeCurrency + " 没有汇率,无法换算 ";
}

} // namespace

std::string homeMoneyName(const CostSettings& cost) {
    return currencyName(cost.homeCurrency);
}

DerivedRow deriveRow(const PriceRecord& record, const PriceInputs& inputs) {
    DerivedRow row;
    row.cells =
        inputs.cost.plainYuan()
            ? cellsOfRecord(record, everyRegion(), inputs.mode, rateNumbers(inputs.rates))
            : costCellsOfRecord(record, everyRegion(), inputs.mode, inputs.rates, inputs.cost);
    row.older = olderPricesOf(record);
    return row;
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
            cells[static_cast<std::size_t>(column - column::firstPrice)] = text;
        }
        return {inputs.mode == DisplayMode::SourceOnly
                    ? sourcePriceRankingText(cells, inputs.rates, row.older)
                    : rankingText(cells, row.older),
                {}};
    }
    const std::vector<RegionCost> costs =
        regionCosts(offerPricesOf(record->prices), inputs.rates, inputs.cost);
    const CostRanking ranking =
        costRanking(costs, inputs.cost, homeCurrencyHasRate(inputs.rates, inputs.cost));
    if (!homeCurrencyHasRate(inputs.rates, inputs.cost)) {
        return {ranking.text, ranking.breakdown};
    }
    // The amounts the line names: the usable regions it ranks, then every excluded one priced.
    std::vector<std::int64_t> named;
    int ranked = 0;
    for (const int k : rankRegions(costs)) {
        const RegionCost& cost = costs[static_cast<std::size_t>(k - 1)];
        if (cost.state != OfferState::Priced || (!cost.excluded && ranked++ >= kRankedRegions)) {
            continue;
        }
        named.push_back(row.older[static_cast<std::size_t>(k - 1)]);
    }
    return {olderPricesNote(named) + ranking.text, ranking.breakdown};
}

BasketLine deriveBasket(const std::vector<BasketEntry>& games, const PriceInputs& inputs) {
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
        basket.push_back({game.name, offerPricesOf(game.record->prices)});
        const OlderPrices older = olderPricesOf(*game.record);
        const std::vector<RegionCost> costs =
            regionCosts(basket.back().prices, inputs.rates, inputs.cost, false);
        for (const RegionCost& cost : costs) {
            if (cost.usable()) {
                counted.push_back(older[static_cast<std::size_t>(cost.region - 1)]);
            }
        }
    }
    BasketLine line =
        basketLine(rankBasket(basket, inputs.rates, inputs.cost), games.size(), inputs.cost);
    if (const std::string note = olderPricesNote(counted); !note.empty()) {
        const std::string head = "所选 " + std::to_string(games.size()) + " 个游戏合计: ";
        line.text = head + note + line.text.substr(head.size());
    }
    return line;
}

} // namespace pricewren
