#pragma once
// What a region's price says about a sale: its discount off the region's regular price.

#include <optional>
#include <string_view>

namespace pricewren {

// The discount of a price off its regular price, in whole percent (1 - price/regular, rounded
// to the nearest percent): nothing when either text is not a price (priceAmount), when the
// regular price is not above the price, or when the difference rounds to no percent at all.
// The same in every currency: converting both amounts at one rate, fee included, keeps it.
std::optional<int> discountPercent(std::string_view priceText, std::string_view regularText);

} // namespace pricewren
