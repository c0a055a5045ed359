#pragma once
// The catalog listing: turns the catalog text (program globals) into the rows of the game list,
// counts the listed offers by type, collects the offers given away, puts the offers on sale
// first and shows the catalog summary. Runs on the catalog thread while the window is disabled.

#include "platform/game_list.h"
#include "support/core/substring_index.h"

#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

class WindowOps;
struct CatalogOffer;
struct OfferTypeCounts;

// Texts the listing shows.
inline constexpr std::string_view parsingCaption = "当前解析大量数据...请稍候!";
inline constexpr std::string_view loadingItemsCaption = "当前加载商店可购买项目...请稍候! - ";
inline constexpr std::string_view parseFailedText = "数据解析失败!";
inline constexpr std::string_view parseFailedTitle = "发生错误";
inline constexpr std::string_view freeGamesTitle = "本店招待 [限时免费]";

// The whole run: wait, parse and fill, wait, sale-first order, row 0 current, summary caption,
// window enabled, the free-games message. Ends the program when the catalog does not parse.
void listCatalog(WindowOps& window);

// Parses the catalog text and appends the listed offers to the game list in a few batches.
// Returns the type labels of every row of the list afterwards, in row order.
std::vector<std::string> fillGameList(WindowOps& window);

// Whether an offer is listed: purchasable, or an item name with "ROW", or given away; never a
// trial or a demo.
bool isListedOffer(const CatalogOffer& offer);

// The type label with its flags, e.g. "本体(DGS)", "DLC", "(G)".
std::string typeLabel(const CatalogOffer& offer, const SubstringIndex& onSalePaths);

// The display name as column 3 shows it (offerRow puts the item name there when it is empty).
std::string cleanDisplayName(std::string_view rawName);

// The listed offer's row (the search rank and price columns empty). An offer without a display
// name shows its item name in the name column too.
GameRow offerRow(const CatalogOffer& offer, const SubstringIndex& onSalePaths);

// "当前加载商店可购买项目...请稍候! - 12.5%" for offer index i of n.
std::string progressCaption(int index, int total);

// titleText + "  -  游戏本体:..." with the counts and the store's on-sale total.
std::string summaryCaption(std::string_view titleText, const OfferTypeCounts& counts,
                           std::string_view onSaleTotal);

// The text of the free-games message.
std::string freeGamesMessage(const std::vector<std::string>& entries);

// Orders the list with the offers on sale (an "S" in the type label) first, keeping the order
// among equal rows. labels[i] is row i's type label; rows beyond it are read from the list.
void orderBySale(GameList& list, const std::vector<std::string>& labels);

} // namespace pricewren
