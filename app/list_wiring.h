#pragma once
// The list in the user's hand: the search box, the sort selector and the current
// row's store page, wired to the main window. Everything here runs on the window thread
// unless it says otherwise.

#include <string_view>

namespace pricewren {

class MainWindow;
class RowKeyStore;
class WindowOps;

inline constexpr std::string_view searchBoxName = "编辑框1";
inline constexpr std::string_view sortSelectorName = "组合框1";
// The search box's initial text, shown in grey while the box is empty and unfocused.
inline constexpr std::string_view searchHint = "输入游戏的部分名称并按下回车进行搜索";

// The order chosen in the sort selector, then the list's first row shown. While the keys of
// many rows are still being made off the window thread, it runs once they are ready.
void sortGameList(MainWindow& window);

// The name search for a text: ranks, matches on top, the first row shown and exactly the
// matches selected. As sortGameList, it may run a little later.
void searchGameList(MainWindow& window, std::string_view text);

// Whether an order or a search waits for keys being made.
bool listWorkPending(MainWindow& window);

// Whether the worker is making rows' keys or ranking their names; it tells the window thread
// (an event) when it is done.
bool listKeysInTheMaking(MainWindow& window);

// The keys of the window's rows.
RowKeyStore& listKeyStore(MainWindow& window);

// Opens the current row's store page (the store's front page when there is no current row).
void openStorePage(WindowOps& window);

} // namespace pricewren
