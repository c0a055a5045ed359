#include "prices/price_history_amounts.h"

#include "prices/price_cells.h"
#include "support/core/numbers.h"

#include <charconv>
#include <cmath>

namespace pricewren {

std::optional<double> priceAmount(std::string_view priceText) {
    while (!priceText.empty() && (priceText.front() == ' ' || priceText.front() == '\t')) {
        priceText.remove_prefix(1);
    }
    while (!priceText.empty() && (priceText.back() == ' ' || priceText.back() == '\t')) {
        priceText.remove_suffix(1);
    }
    // Digits and one point only: from_chars alone would take "1e18", "inf" and "nan".
    int points = 0;
    int digits = 0;
    for (const char c : priceText) {
        if (c == '.') {
            ++points;
        } else if (c >= '0' && c <= '9') {
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || points > 1) {
        return std::nullopt;
    }
    double amount = 0;
    const auto [end, error] =
        std::from_chars(priceText.data(), priceText.data() + priceText.size(), amount);
    if (error != std::errc() || end != priceText.data() + priceText.size() ||
        !std::isfinite(amount) || amount < 0 || amount >= kMaxPriceAmount) {
        return std::nullopt;
    }
    return amount;
}

std::optional<double> usableRate(std::string_view rateText) {
    const double rate = readRate(rateText);
    if (!std::isfinite(rate) || rate < kMinUsableRate || rate > kMaxUsableRate) {
        return std::nullopt;
    }
    return rate;
}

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
