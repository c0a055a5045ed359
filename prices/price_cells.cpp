#include "prices/price_cells.h"

#include "support/core/numbers.h"

#include <cmath>

namespace pricewren {

double readRate(std::string_view rateText) {
    return leadingNumber(rateText);
}

std::optional<std::string> yuanAmount(std::string_view price, double rate) {
    if (!std::isfinite(rate) || !(rate > 0.0)) {
        return std::nullopt;
    }
    const double yuan = leadingNumber(price) / rate;
    if (!std::isfinite(yuan)) {
        return std::nullopt;
    }
    return formatNumber(roundHalfAway(yuan, 2));
}

std::string priceCellText(DisplayMode mode, std::string_view price, double rate) {
    // Without a usable rate an empty price still shows the texts of "no price".
    const std::optional<std::string> yuan =
        price.empty() ? std::optional<std::string>(yuanAmount(price, rate).value_or("0"))
                      : yuanAmount(price, rate);
    switch (mode) {
    case DisplayMode::SourceAndRmb:
        return std::string(price) + " (" + (yuan ? *yuan : std::string(noRateText)) + ")";
    case DisplayMode::SourceOnly:
        return std::string(price);
    case DisplayMode::RmbOnly:
        return yuan ? *yuan : std::string(noRateText);
    }
    return {};
}

} // namespace pricewren
