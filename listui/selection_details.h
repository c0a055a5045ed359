#pragma once
// What the window shows for the game in the list's current row: its name in the caption over
// the ranking, its regions ranked from cheapest to dearest in the ranking line, and its
// languages.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

// The status line's text for a game without known prices.
inline constexpr std::string_view noRankingText = "未查询/无价格/免费";

// The locale codes of a locale cell replaced by their Chinese names, after lower-casing the
// whole text; codes without a name stay as lower-case codes.
std::string languageNames(std::string_view locales);

// A ranking entry "name|amount" from a price cell; empty for an empty cell, "0" or " (0)". A
// cell with a yuan amount in parentheses ranks by that amount; a free game's cell ("免费") ranks
// as an amount of 0 and is shown as "免费".
std::string priceEntry(std::string_view cell, std::string_view regionName);

// The amount of an entry: the number after the first "|" (in double precision), 0 for an entry
// without "|". Unknown (nullopt) when that text does not read as a finite number, such as an
// amount that could not be converted for want of a rate: such an entry is left out of the
// ranking rather than ranked as free.
std::optional<double> entryAmount(std::string_view entry);

// The query times of the older prices among a row's 23 price cells (region order; milliseconds
// since the epoch, 0 for a current price): cells whose region did not answer the row's latest
// query.
using OlderPrices = std::array<std::int64_t, 23>;

// What a ranking or basket line starts with when amounts it names rest on older prices, from
// the query times of those amounts (0: a current one): "旧价格(查询于 12-13 19:40): " when all
// do, "含旧价格(最早查询于 12-13 19:40): " when some do (local time), nothing when none does.
std::string olderPricesNote(const std::vector<std::int64_t>& olderFromMs);

// The ranking text of the 23 price cells of a row (region order): at most the 10 cheapest
// regions as "name(amount) < ..." ending in ") ", or noRankingText. When any region it shows
// has an older price, it starts by saying so: "旧价格(查询于 12-13 19:40): " when all of them
// do, "含旧价格(最早查询于 12-13 19:40): " when some do (local time).
std::string rankingText(const std::array<std::string, 23>& priceCells,
                        const OlderPrices& olderPrices = {});

// The ranking of cells that hold source-currency prices only (display mode "sourceonly"): the
// regions are still ordered by their yuan amounts, each price converted with its region's rate
// text as the price cells convert it; each entry shows the price with its currency code, as in
// "英国(20.91 GBP)". A region without a usable rate is left out.
std::string sourcePriceRankingText(const std::array<std::string, 23>& priceCells,
                                   const std::array<std::string, 23>& rateTexts,
                                   const OlderPrices& olderPrices = {});

// What the list shows of the current offer: its cells as they are (an absent row is all empty
// cells).
struct SelectedOffer {
    std::string displayName;
    std::string locales;
    std::array<std::string, 23> priceCells; // region order
    OlderPrices olderPrices{};              // region order
};

// How the price cells are written (the display-mode choice).
enum class PriceDisplay {
    sourceAndYuan, // "590 (131.11)"
    sourceOnly,    // "590"
    yuanOnly,      // "131.11"
};

// The three texts shown for the current offer.
struct SelectionDetails {
    std::string caption;   // "当前选中游戏的价格排序 - " and the name
    std::string languages; // languageNames of the locales
    std::string ranking;   // rankingText, or sourcePriceRankingText for sourceOnly cells
};

// The texts for an offer. Cells that hold source-currency prices only are ranked with the
// rate texts (the rate fields, region order); the other modes rank the cells as they are.
SelectionDetails selectionDetails(const SelectedOffer& offer, PriceDisplay display,
                                  const std::array<std::string, 23>& rateTexts);

} // namespace pricewren
