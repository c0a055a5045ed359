#pragma once
// The four orders of the game list that the sort selector offers. Each gives every row one
// prepared key and sorts the list stably on it; selection and the current row stay on their
// rows.

#include "listui/sort_row_keys.h"

#include <string_view>

namespace pricewren {

class WindowOps;

inline constexpr std::string_view sortSelectorName = "组合框1";

// The selector's handler: runs the order of its selected item (0 release date, 1 sale type,
// 2 name, 3 discount, nothing for another), then shows the list's first row.
void sortGameList(WindowOps& window, RowKeyStore& keys = rowKeyStore());

// Newest release date first; rows without a date last.
void sortByReleaseDate(GameList& list, RowKeyStore& keys = rowKeyStore());
// 订阅, 本体, 同捆包, DLC, 内购, then every other type.
void sortBySaleType(GameList& list, RowKeyStore& keys = rowKeyStore());
// By the first letter of the name (pinyin initial for Chinese): other characters first, then
// a to z, then 0 to 9.
void sortByName(GameList& list, RowKeyStore& keys = rowKeyStore());
// Offers on sale first: the order the listing leaves.
void sortByDiscount(GameList& list, RowKeyStore& keys = rowKeyStore());

} // namespace pricewren
