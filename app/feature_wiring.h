#pragma once
// Connects the main window's controls to the features that act on them. Each feature has its
// own wiring file; wireWindowFeatures calls them all, once, right after the window is made.

namespace pricewren {

class MainWindow;

// The game list's context menu (price query, query by store address, store page) and the
// selection details shown when the current row changes.
void wirePriceQuery(MainWindow& window);
// The home currency, card fee and unusable regions (before every feature that reads them).
void wireCost(MainWindow& window);
// The rate update button and the rate fields.
void wireRates(MainWindow& window);
// Name search, the sort selector.
void wireListInteraction(MainWindow& window);
// After a search: how many games matched, in the status bar; the first match is made current.
void reportSearch(MainWindow& window);
// The price history kept for every run (before the chart, which reads it).
void wirePriceHistory(MainWindow& window);
// The price chart (after a separator in the game list's context menu).
void wirePriceChart(MainWindow& window);
// The CSV export (after the chart's item).
void wireCsvExport(MainWindow& window);

// The watch list: its context-menu items (after the export's), the ★ of watched rows, the watch
// window and the checks. Needs the history's wiring.
void wireWatchList(MainWindow& window);

// What goes beyond the comparison: history, chart and export, in this order.
inline void wireHistoryChartAndExport(MainWindow& window) {
    wirePriceHistory(window);
    wirePriceChart(window);
    wireCsvExport(window);
}

inline void wireWindowFeatures(MainWindow& window) {
    wireCost(window);
    wirePriceQuery(window);
    wireRates(window);
    wireListInteraction(window);
    wireHistoryChartAndExport(window);
    wireWatchList(window);
}

} // namespace pricewren
