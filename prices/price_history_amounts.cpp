#include "prices/price_history_amounts.h"

#include "prices/price_cells.h"
#include "support/core/numbers.h"

#include <charconv>
#include <cmath>

namespace pricewren {

std::optional<double> knownYuanAmount(std::string_view priceText, std::string_view rateText) {
    const std::optional<double> rate = usableRate(rateText);
    if (!priceAmount(priceText) || !rate) {
        return std::nullopt;
    }
    // The price cells' own conversion, so that history, chart and export show what the cells
    // show; its text holds the rounded amount exactly (two decimals within 13 digits).
    const std::optional<std::string> text = yuanAmount(priceText, *rate);
    if (!text) {
        return std::nullopt;
    }
    return leadingNumber(*text);
}

std::string amountText(double amount) {
    // -0 would read "-0" and look like a formula to a spreadsheet; it is the same amount as 0.
    return formatNumber(amount == 0.0 ? 0.0 : amount);
}

bool isReceivedPrice(std::string_view priceText) {
    return !priceText.empty() && priceText != "0" && priceAmount(priceText).has_value();
}

} // namespace pricewren
