#pragma once
// Pricing a game from the address of its store page: the row whose store path (column 4) is
// the part of the address after "/store/" becomes the only selected row and the current row, and
// is priced.

#include <string>
#include <string_view>

namespace pricewren {

class WindowOps;

// The store path an address names: "/" + the text after its one "/store/", without one final
// "/". Empty when the address does not name one: no "/store/", nothing after it, or a split at
// "/store/" that does not give exactly two pieces.
std::string storePathOfAddress(std::string_view address);

// The context-menu command "输入网址查询". GUI thread.
void queryByStoreAddress(WindowOps& window);

} // namespace pricewren
