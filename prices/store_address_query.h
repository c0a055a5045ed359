#pragma once
// Finding a game by the address of its store page: the row whose store path (column 4) is the
// part of the address after "/store/". The wiring makes that row the only selected row and the
// current row, and prices it.

#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

// The store path an address names: "/" + the text after its one "/store/", without one final
// "/". An address copied from a browser often carries a query string or a fragment
// ("?intcmp=abc", "#reviews"); they are no part of the page's path and are dropped first. Empty
// when the address does not name one: no "/store/", nothing after it, or a split at "/store/"
// that does not give exactly two pieces.
std::string storePathOfAddress(std::string_view address);

// Where the address leads in the list whose rows hold these store paths (column 4, in row
// order): the first row whose path equals the address's store path byte for byte.
struct StoreAddressMatch {
    enum Outcome {
        NoPath,   // nothing was given (the input was cancelled or left empty)
        NotStore, // the address names no store path
        NotFound, // no row has that path
        Found,
    };
    Outcome outcome = NoPath;
    int row = -1; // the row found
};
// What the wiring says to an address that names no store page.
inline constexpr std::string_view notStoreAddressText =
    "这不是 Origin 商店的游戏页面地址,请复制游戏购买页面的地址";
StoreAddressMatch matchStoreAddress(std::string_view address,
                                    const std::vector<std::string>& offerPaths);

} // namespace pricewren
