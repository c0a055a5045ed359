/*
 * Reads the shop's price texts and the rate texts into amounts and builds the text of one price
 * cell. priceAmount accepts only plain decimal figures, usableRate keeps rates inside the usable
 * band, and yuanAmount divides a price by its rate. priceCellText chooses between the invalid,
 * free, damaged-rate, no-rate and converted texts for the display mode.
 */
#include "prices/price_cells.h"

#include "support/core/numbers.h"

#include <charconv>
#include <cmath>

namespace pricewren {

// Spaces and tabs around the figure are trimmed first, so " 12.50 " gives 12.5, while "1,299",
// "-3" and "." give none.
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

// The rate's leading number counts only when it is finite and lies within
// kMinUsableRate..kMaxUsableRate inclusive.
std::optional<double> usableRate(std::string_view rateText) {
    const double rate = readRate(rateText);
    if (!std::isfinite(rate) || rate < kMinUsableRate || rate > kMaxUsableRate) {
        return std::nullopt;
    }
    return rate;
}

double readRate(std::string_view rateText) {
    return leadingNumber(rateText);
}

// The price's leading number is divided by the units per yuan, e.g. 9.99 / 0.11 = 90.818...,
// rounded half away from zero to 90.82 before formatting.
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

bool isFreePrice(std::string_view priceText) {
    // The bare "0" is not treated as free here; other zero figures such as "0.00" are.
    if (priceText == "0") {
        return false;
    }
    const std::optional<double> amount = priceAmount(priceText);
    return amount && *amount == 0.0;
}

std::string priceCellText(DisplayMode mode, std::string_view price, double rate) {
    // A nonempty price other than "0" that priceAmount rejects shows only invalidText, in every
    // mode.
    if (!price.empty() && price != "0" && !priceAmount(price)) {
        return std::string(invalidText);
    }
    if (isFreePrice(price)) {
        return std::string(freeText);
    }
    // A rate that is a positive number but beyond any currency's is damage, not "no rate".
    if (std::isfinite(rate) && rate > 0 && (rate < kMinUsableRate || rate > kMaxUsableRate)) {
        switch (mode) {
        case DisplayMode::SourceAndRmb:
            return std::string(price) + " (" + std::string(invalidText) + ")";
        case DisplayMode::SourceOnly:
            return std::string(price);
        case DisplayMode::RmbOnly:
            return std::string(invalidText);
        }
    }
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
    // Reached only for a mode value outside the three enumerators.
    return {};
}

} // namespace pricewren
