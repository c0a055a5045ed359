#pragma once
// Connects the main window's controls to the features that act on them. Each feature has its
// own wiring file; wireWindowFeatures calls them all, once, right after the window is made, and
// hands each feature the others it works with.

#include "app/csv_export_wiring.h"
#include "app/price_chart_wiring.h"
#include "app/price_history_wiring.h"
#include "app/price_query_wiring.h"
#include "app/watch_wiring.h"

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

// What goes beyond the comparison: history, chart and export, in this order. The history's notes
// wait for a running price query.
struct HistoryChartAndExport {
    PriceHistoryWiring& history;
    PriceChartWiring& chart;
};
inline HistoryChartAndExport wireHistoryChartAndExport(MainWindow& window) {
    PriceHistoryWiring& history = wirePriceHistory(window, priceQueryWiring(window));
    PriceChartWiring& chart = wirePriceChart(window, history);
    wireCsvExport(window);
    return {history, chart};
}

// The features that others reach after the wiring: the window's requests, tests, screenshots.
struct WindowFeatures {
    PriceHistoryWiring& history;
    PriceChartWiring& chart;
    // Its context-menu items come after the export's.
    WatchWiring& watchList;
};

inline WindowFeatures wireWindowFeatures(MainWindow& window) {
    wireCost(window);
    wirePriceQuery(window);
    wireRates(window);
    wireListInteraction(window);
    const HistoryChartAndExport extras = wireHistoryChartAndExport(window);
    WatchWiring& watchList = wireWatchList(window, extras.history);
    return {extras.history, extras.chart, watchList};
}

} // namespace pricewren
