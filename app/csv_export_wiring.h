#pragma once
// The CSV export on the main window: its item in the game list's context menu (after the
// chart's), the save dialog and the file written.

#include <functional>
#include <string>
#include <string_view>

namespace pricewren {

class MainWindow;

inline constexpr std::string_view exportItemText = "导出价格 (CSV)...";
inline constexpr std::string_view exportDialogTitle = "导出价格";
inline constexpr std::string_view nothingToExportText = "还没有已查询价格的游戏可以导出。";
inline constexpr std::string_view exportBusyText = "价格查询进行中,请在查询结束后再导出。";
inline constexpr std::string_view exportFailedText = "无法写入文件:";

// Tests answer the export's save dialog through this hook instead of a person: it receives the
// suggested path and gives the chosen one (empty: cancelled). An empty hook restores the dialog.
void setExportFileHook(std::function<std::string(const std::string& suggested)> hook);

// The export's item on the window's context menu (after the chart's).
void wireCsvExport(MainWindow& window);

} // namespace pricewren
