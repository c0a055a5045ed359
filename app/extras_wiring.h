#pragma once
// The price extras on the main window: the price history kept for every run, the price chart
// window and the price export, reached from the game list's context menu after a separator
// that follows the query menu's own items.

#include <functional>
#include <string>
#include <string_view>

namespace pricewren {

class MainWindow;
class PriceChartWindow;

inline constexpr std::string_view chartItemText = "价格图表";
inline constexpr std::string_view exportItemText = "导出价格 (CSV)...";
inline constexpr std::string_view exportDialogTitle = "导出价格";
inline constexpr std::string_view nothingToExportText = "还没有已查询价格的游戏可以导出。";
inline constexpr std::string_view exportBusyText = "价格查询进行中,请在查询结束后再导出。";
inline constexpr std::string_view exportFailedText = "无法写入文件:";

// Tests answer the export's save dialog through this hook instead of a person: it receives the
// suggested path and gives the chosen one (empty: cancelled). An empty hook restores the dialog.
void setExportFileHook(std::function<std::string(const std::string& suggested)> hook);

// The chart window of a wired main window; null until the chart item was first chosen.
PriceChartWindow* priceChartWindowOf(const MainWindow& window);

} // namespace pricewren
