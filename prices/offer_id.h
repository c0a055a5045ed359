#pragma once
// The form of the store's offer ids ("Origin.OFR.50.0001234", "OFB-EAST:109552419"): letters,
// digits and ".", ":", "-", "_", at most 128 of them. An id of any other form did not come from
// the store and is never put into a request or kept in the watch list.

#include <string_view>

namespace pricewren {

inline constexpr std::size_t kMaxOfferIdLength = 128;

constexpr bool isStoreOfferId(std::string_view id) {
    if (id.empty() || id.size() > kMaxOfferIdLength) {
        return false;
    }
    for (const char c : id) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '.' && c != ':' && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

} // namespace pricewren
