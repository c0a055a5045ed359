/*
 * Turns a store page address into a path and looks it up among the offers' paths.
 * storePathOfAddress drops the query and fragment and needs exactly one "/store/" marker with text
 * after it. It returns that text with one trailing slash removed and a leading slash added.
 * matchStoreAddress leaves blank input with the match as constructed, reports NotStore when no
 * path comes out, and otherwise gives the first row whose path is equal byte for byte.
 */
#include "prices/store_address_query.h"

#include <algorithm>
#include <vector>

namespace pricewren {

namespace {

constexpr std::string_view kMarker = "/store/";

// The pieces of a split at every marker: the text before the first counts even when empty,
// the remainder after the last only when it is not empty.
std::vector<std::string_view> splitAtMarker(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(kMarker, start);
        if (at == std::string_view::npos) {
            if (start < text.size() || pieces.empty()) {
                pieces.push_back(text.substr(start));
            }
            return pieces;
        }
        // Example: "a/store/b" gives "a" and "b", "a/store/" gives only "a", and "/store/" gives a
        // single empty piece.
        pieces.push_back(text.substr(start, at - start));
        start = at + kMarker.size();
    }
}

} // namespace

std::string storePathOfAddress(std::string_view address) {
    address = address.substr(0, address.find_first_of("?#"));
    if (address.empty() || address.find(kMarker) == std::string_view::npos) {
        return {};
    }
    const std::vector<std::string_view> pieces = splitAtMarker(address);
    if (pieces.size() != 2) {
        return {};
    }
    std::string_view path = pieces[1];
    // Only one trailing slash goes, so "ab//" becomes "/ab/".
    if (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    return "/" + std::string(path);
}

StoreAddressMatch matchStoreAddress(std::string_view address,
                                    const std::vector<std::string>& offerPaths) {
    StoreAddressMatch match;
    if (address.find_first_not_of(" \t") == std::string_view::npos) {
        return match; // cancelled: nothing to say
    }
    const std::string path = storePathOfAddress(address);
    if (path.empty()) {
        match.outcome = StoreAddressMatch::NotStore;
        return match;
    }
    match.outcome = StoreAddressMatch::NotFound;
    const auto found = std::find(offerPaths.begin(), offerPaths.end(), path);
    if (found != offerPaths.end()) {
        match.outcome = StoreAddressMatch::Found;
        // The row is the path's position in offerPaths, and the first equal path wins when paths
        // repeat.
        match.row = static_cast<int>(found - offerPaths.begin());
    }
    return match;
}

} // namespace pricewren
