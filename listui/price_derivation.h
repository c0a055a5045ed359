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
struct DerivedRow {
    CellTexts cells;
    OlderPrices older{};
};
DerivedRow deriveRow(const PriceRecord& record, const PriceInputs& inputs);

// The ranking line of one game and its tool tip (the breakdown with cost settings). Without a
// record: the text of a game without prices. With older prices among the regions it names, it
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

// The home currency's name where the texts would name the yuan: "人民币" for the yuan.
std::string homeMoneyName(const CostSettings& cost);

} // namespace pricewren
