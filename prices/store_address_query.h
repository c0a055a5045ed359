#pragma once
// Finding a game by the address of its store page: the row whose store path (column 4) is the
// part of the address after "/store/". The wiring makes that row the only selected row and the
// current row, and prices it.

#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

// The store path an address names: "/" + the text after its one "/store/", without one final
// "/". Empty when the address does not name one: no "/store/", nothing after it, or a split at
// "/store/" that does not give exactly two pieces.
std::string storePathOfAddress(std::string_view address);

// Where the address leads in the list whose rows hold these store paths (column 4, in row
// order): the first row whose path equals the address's store path byte for byte.
struct StoreAddressMatch {
    enum Outcome {
        NoPath,   // the address names no store path (or the input was cancelled)
        NotFound, // no row has that path
        Found,
    };
    Outcome outcome = NoPath;
    int row = -1; // the row found
};
StoreAddressMatch matchStoreAddress(std::string_view address,
                                    const std::vector<std::string>& offerPaths);

} // namespace pricewren
