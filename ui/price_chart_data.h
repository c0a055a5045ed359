#pragma once
// What the price chart draws, worked out without widgets: the bars of the current prices and
// the lines of the price history.

#include "prices/landed_cost.h"
#include "prices/price_history.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pricewren {

// One region's bar: its yuan amount and the label beside the bar.
struct PriceBar {
    int region = 0;         // 1..23
    std::string regionName; // the price column name
    double amount = 0;
    std::string label;       // "243.64  −45%": the amount and the difference to the data region
    bool dataRegion = false; // drawn in the selection orange

    bool operator==(const PriceBar&) const = default;
};

// The regions whose received price converts into yuan with its rate text, cheapest first
// (equal amounts in region order). dataRegion is the index (1..23) of the region the catalog
// was loaded for, 0 when none; the difference is to its amount, and is left out when that
// region has no amount above 0. With a home currency, a card fee or unusable regions the bars
// are what the buyer pays, labelled with the currency, and the unusable regions come last,
// marked "不可购买".
std::vector<PriceBar> priceBars(const std::array<std::string, 23>& prices,
                                const std::array<std::string, 23>& rateTexts, int dataRegion,
                                const CostSettings& cost = {});

// The difference of amount to reference in whole percent, halves away from zero: "+8%",
// "−23%" (with a minus sign), "0%". Empty when the reference is not above 0.
std::string percentDifference(double amount, double reference);

// One region's line in the history: (time in ms since 1970, yuan amount), oldest first.
struct HistoryLine {
    int region = 0;
    std::string regionName;
    std::vector<std::pair<std::int64_t, double>> points;
    bool shownAtFirst = false;
};

// One line per region that has a yuan amount in the history, cheapest by its latest amount
// first (equal amounts in region order); the first `shown` lines are shown at first.
// With a conversion, the amounts are what the buyer pays, and unusable regions have no line.
std::vector<HistoryLine> historyLines(const std::vector<HistoryEntry>& entries, int shown = 5,
                                      const CostConversion* conversion = nullptr);

// Thins long lines to what `buckets` columns of pixels can show: the time from the first to the
// last point of all lines is cut into that many equal spans, and in each span a line keeps only
// its cheapest and its dearest point (in time order; one point when they are the same). A line
// with no more than two points a span on average is left as it is.
void thinLines(std::vector<HistoryLine>& lines, int buckets);

// The label format of the history's time axis when it shows `shownMs` of time: the date
// ("yyyy-MM-dd"), with the time of day only when less than a day is shown (with its seconds
// when less than ten minutes is shown, where whole minutes would repeat).
std::string_view historyTimeFormat(std::int64_t shownMs);

// The region index of a data region code (its country code), 0 when it is none.
int regionIndexOfCode(std::string_view countryCode);

} // namespace pricewren
