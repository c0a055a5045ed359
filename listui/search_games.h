#pragma once
// The name search: the rows whose name holds the search box's text become selected and move to
// the top, in their earlier order, and the list shows its first row.

#include "listui/sort_row_keys.h"

#include <functional>
#include <string_view>
#include <vector>

namespace pricewren {

class WindowOps;

inline constexpr std::string_view searchBoxName = "编辑框1";
// The search box's initial text, shown in grey while the box is empty and unfocused.
inline constexpr std::string_view searchHint = "输入游戏的部分名称并按下回车进行搜索";

// Whether a row's name holds the search text (normaliseForSearch, then lower-cased): first the
// name as listed, then its simplified form. The search text itself is never converted.
bool rowMatchesSearch(const RowKeys& keys, std::string_view lowerNormalisedText);

// Makes exactly the first `count` rows of the list selected, in one step. The list's owner can
// give one: selecting a few hundred rows one by one costs a selection update for each.
using SelectTopRows = std::function<void(int count)>;

// Runs the search for the search box's text.
void searchGames(WindowOps& window, RowKeyStore& keys = rowKeyStore(),
                 const SelectTopRows& selectTopRows = {});

// The search over a list for a given text: search ranks (column 30) "1" for the rows that match
// and "999" for the others, the first row made visible, the rows ordered by rank (a stable
// sort), and then the matched rows - now the first ones - selected and all others not. An empty
// text selects nothing.
void searchGameList(GameList& list, std::string_view text, RowKeyStore& keys = rowKeyStore(),
                    const SelectTopRows& selectTopRows = {});

} // namespace pricewren
