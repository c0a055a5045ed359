#pragma once
// The catalog listing: turns the catalog text into the rows of the game list, counts the listed
// offers by type, collects the offers given away, and makes the texts of the catalog summary.
// Plain work over values: the rows go to whoever asked, in a few batches as they are made.

#include "catalog/game_row.h"
#include "catalog/on_sale_list.h"
#include "support/core/large_text.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

struct CatalogOffer;

// Texts the listing reports.
inline constexpr std::string_view parsingCaption = "当前解析大量数据...请稍候!";
inline constexpr std::string_view loadingItemsCaption = "当前加载商店可购买项目...请稍候! - ";

// Listed offers per type label.
struct OfferTypeCounts {
    int baseGames = 0;
    int dlc = 0;
    int bundles = 0;
    int inGamePurchases = 0;
    int subscriptions = 0;
};

struct CatalogListing {
    // False when the catalog text does not parse: nothing was listed.
    bool parsed = false;
    // False when a stop was asked for before the listing ended.
    bool complete = false;
    // The type label of each listed row, in the order the rows were handed over.
    std::vector<std::string> labels;
    OfferTypeCounts counts;
    // "display name (item name)" of each listed offer given away, in catalog order.
    std::vector<std::string> freeGames;
};

// Where the listing's output goes, on the listing's own thread.
struct ListingSink {
    // The captions to show: the parsing caption first, then the running share of the offers.
    std::function<void(std::string caption)> caption;
    // The next batch of listed rows, in catalog order.
    std::function<void(std::vector<GameRow> rows)> rows;
};

// Parses the catalog text (emptied once parsed, to keep the peak memory down) and makes the rows
// of the listed offers: an offer whose id is in listedIds, or was listed before, is a duplicate
// and left out. A stop ends it between two offers.
CatalogListing listCatalog(LargeText&& catalogText, const OnSalePaths& onSale,
                           const std::vector<std::string>& listedIds, std::stop_token stop,
                           const ListingSink& sink);

// Whether an offer is listed: purchasable, or an item name with "ROW", or given away; never a
// trial or a demo.
bool isListedOffer(const CatalogOffer& offer);

// The type label with its flags, e.g. "本体(DGS)", "DLC", "(G)".
std::string typeLabel(const CatalogOffer& offer, const OnSalePaths& onSale);

// The display name as column 3 shows it (offerRow puts the item name there when it is empty).
std::string cleanDisplayName(std::string_view rawName);

// The listed offer's row (the search rank and price columns empty). An offer without a display
// name shows its item name in the name column too.
GameRow offerRow(const CatalogOffer& offer, const OnSalePaths& onSale);

// "当前加载商店可购买项目...请稍候! - 12.5%" for offer index i of n.
std::string progressCaption(int index, int total);

// What the summary says for the on-sale total when the store gave none.
inline constexpr std::string_view unknownOnSaleTotal = "未知";

// titleText + "  -  游戏本体:..." with the counts and the store's on-sale total (a count of
// decimal digits; anything else shows as unknownOnSaleTotal).
std::string summaryCaption(std::string_view titleText, const OfferTypeCounts& counts,
                           std::string_view onSaleTotal);

// The text of the free-games message.
std::string freeGamesMessage(const std::vector<std::string>& entries);

// The keys that put the rows on sale (an "S" in the type label) first: labels[i] is row i's
// type label; its key is 11 when it is on sale, else 0. Larger keys go first.
std::vector<std::intptr_t> saleOrderKeys(const std::vector<std::string>& labels);

} // namespace pricewren
