#pragma once
// The price chart on the main window: its item in the game list's context menu (after a
// separator that follows the query menu's own items), and the chart window that follows the
// current row, the price table and the price history.

#include <string_view>

namespace pricewren {

class MainWindow;
class PriceChartWindow;

inline constexpr std::string_view chartItemText = "价格图表";

// The chart window of a wired main window; null until the chart item was first chosen.
PriceChartWindow* priceChartWindowOf(const MainWindow& window);

} // namespace pricewren
