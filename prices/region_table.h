#pragma once
// The 23 price regions of the store, in the fixed order that every region list of the program
// follows: price query requests, price columns, rate fields, the data-region selector and the
// price ranking.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

struct Region {
    int index;                        // 1..23
    std::string_view priceColumnName; // header of the price column, name in the price ranking
    std::string_view dataRegionName;  // item of the data-region selector
    std::string_view countryCode;     // "country" of the rating request, catalog region code
    std::string_view currencyCode;    // "currency" of the rating request, key of the rate
    std::string_view rateLabel;       // the currency's Chinese name, beside its rate field
    int priceColumn;                  // game-list column: index + 5
};

inline constexpr int kRegionCount = 23;

const std::array<Region, kRegionCount>& regionTable();

// The data-region names in table order, as the data-region selector lists them.
std::vector<std::string> dataRegionNames();

// Region k (1-based); nullptr outside 1..23.
const Region* regionAt(int k);

// Country code of the first region whose data-region name equals `name` byte for byte; "TW"
// when none does. Price column names are not data-region names ("美元区" gives "TW").
std::string countryForDataRegion(std::string_view name);

} // namespace pricewren
