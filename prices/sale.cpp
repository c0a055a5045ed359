#include "prices/sale.h"

#include "prices/price_cells.h"

#include <cmath>

namespace pricewren {

std::optional<int> discountPercent(std::string_view priceText, std::string_view regularText) {
    const std::optional<double> price = priceAmount(priceText);
    const std::optional<double> regular = priceAmount(regularText);
    if (!price || !regular || !(*regular > *price)) {
        return std::nullopt;
    }
    // Both are at most kMaxPriceAmount and the regular one is positive: the ratio is finite.
    const int percent = static_cast<int>(std::lround((1.0 - *price / *regular) * 100.0));
    if (percent < 1) {
        return std::nullopt;
    }
    return percent;
}

} // namespace pricewren
