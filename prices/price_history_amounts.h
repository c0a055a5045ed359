#pragma once
// Yuan amounts as the history, the chart and the CSV export need them: the conversion of a
// received price text with a rate text, and which price texts count as a price at all.
//
// What counts as a price and as a rate at all is in prices/price_cells.h (priceAmount,
// usableRate).

#include "prices/price_cells.h"

#include <optional>
#include <string>
#include <string_view>

namespace pricewren {

// The price converted to yuan as the price cells convert it: price / rate in double precision,
// rounded to 2 decimals with halves away from zero. No amount when the price is no price
// (priceAmount) or the rate is not usable (usableRate; a rate field holding "0" means the
// currency has no rate).
std::optional<double> knownYuanAmount(std::string_view priceText, std::string_view rateText);

// The amount as the program writes numbers ("%.13g": 442.22, 13.3, 13, 0).
std::string amountText(double amount);

// Whether a received price text stands for a price. An empty text is nothing received, and the
// price run records "0" for a result without an amount; both are no price, and neither is a
// text that priceAmount refuses.
bool isReceivedPrice(std::string_view priceText);

} // namespace pricewren
