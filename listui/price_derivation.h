#pragma once
// Every number the window shows of the kept prices comes from here: the price cells in each
// display mode, the ranking of the current game and the basket of the selected games, each a
// function of the kept price records, the rates in force, the buyer's cost settings and the
// display mode. Nothing is read back from what is already shown, so when any input changes
// the same functions give every view again and the views cannot disagree.

#include "listui/selection_details.h"
#include "prices/landed_cost.h"
#include "prices/price_cells.h"
#include "prices/price_run.h"

#include <array>
#include <string>
#include <vector>

namespace pricewren {

// The inputs besides the prices: the rates (units per yuan, region order, as written; empty
// where there is none), the buyer's settings and the display mode.
struct PriceInputs {
    std::array<std::string, kRegionCount> rates{};
    CostSettings cost;
    DisplayMode mode = DisplayMode::RmbOnly;
    // Whether a display mode is chosen at all: without one no cell is written.
    bool modeChosen = true;
};

// One priced row: its 23 cells (column, text) and the query time of each older price
// (milliseconds since the epoch, 0 for a current one), region order.
// A region's price that is a sale: the discount off its regular price in whole percent, and
// the words the cell's tool tip adds ("原价 £39.99 = ¥363.55，−75%": the regular price in the
// shop's money and, where it converts, in the buyer's, the same way as the price).
struct CellSaleNote {
    int percent = 0; // 0: no sale
    std::string text;
};
using SaleNotes = std::array<CellSaleNote, kRegionCount>;

struct DerivedRow {
    CellTexts cells;
    OlderPrices older{};
    SaleNotes sales{}; // region order
};
DerivedRow deriveRow(const PriceRecord& record, const PriceInputs& inputs);

// The ranking line of one game and its tool tip (the breakdown with cost settings, then a line
// for each region on sale with its regular price and discount). Without a record: the text of a
// game without prices. With older prices among the regions it names, it
// starts by saying so in every form.
struct DerivedRanking {
    std::string text;
    std::string toolTip;
};
DerivedRanking deriveRanking(const PriceRecord* record, const PriceInputs& inputs);

// The basket of the selected games that have prices (name and record each): the line under
// the ranking and its tool tip. Empty for fewer than two games. Without a rate for the home
// currency it says so as the ranking does; older prices among the games are said first.
struct BasketEntry {
    std::string name;
    const PriceRecord* record = nullptr;
};
BasketLine deriveBasket(const std::vector<BasketEntry>& games, const PriceInputs& inputs);

// How many regions the buyer can use sell the game at a discount now, and the deepest of those
// discounts: "3 个可购区域在打折,最多 −75%"; empty when none does (or without a record).
std::string saleSummary(const PriceRecord* record, const PriceInputs& inputs);

// The home currency's name where the texts would name the yuan: "人民币" for the yuan.
std::string homeMoneyName(const CostSettings& cost);

} // namespace pricewren
