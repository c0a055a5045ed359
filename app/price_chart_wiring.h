#pragma once
// The price chart on the main window: its item in the game list's context menu (after a
// separator that follows the query menu's own items), and the chart window that follows the
// current row, the price table and the price history.

#include <QObject>
#include <memory>
#include <string_view>

namespace pricewren {

class MainWindow;
class PriceChartWindow;
class PriceHistory;
class PriceHistoryWiring;

inline constexpr std::string_view chartItemText = "价格图表";

// The chart item and window of one main window; a child of the window, gone with it.
class PriceChartWiring : public QObject {
public:
    PriceChartWiring(MainWindow& window, PriceHistoryWiring& history);
    ~PriceChartWiring() override;

    // The chart window; null until the chart item was first chosen.
    PriceChartWindow* chart() const { return chart_; }

private:
    void openChart();
    void followCurrentRow(bool evenWhenHidden = false);

    MainWindow& window_;
    std::shared_ptr<PriceHistory> history_;
    PriceChartWindow* chart_ = nullptr;
    int tableListener_ = 0;
};

// The chart's item on the window's context menu; the chart reads the window's history.
PriceChartWiring& wirePriceChart(MainWindow& window, PriceHistoryWiring& history);

} // namespace pricewren
