#include "app/price_chart_wiring.h"

#include "app/background_work.h"
#include "app/cost_wiring.h"
#include "app/price_history_wiring.h"
#include "app/rate_wiring.h"
#include "prices/price_history.h"
#include "prices/price_table_snapshot.h"
#include "prices/region_table.h"
#include "support/globals/program_globals.h"
#include "ui/main_window.h"
#include "ui/price_chart_window.h"
#include "ui/qt_text.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTimer>
#include <QTreeView>
#include <memory>

namespace pricewren {

PriceChartWiring::PriceChartWiring(MainWindow& window, PriceHistoryWiring& history)
    : QObject(&window), window_(window), history_(history.history()) {
    setObjectName(QStringLiteral("priceChart"));
    QMenu* menu = window_.queryMenu();
    menu->addSeparator();
    QAction* chartItem = menu->addAction(qtText(chartItemText));
    connect(chartItem, &QAction::triggered, this, [this] { openChart(); });
    if (QItemSelectionModel* selection = window_.gameListView()->selectionModel()) {
        connect(selection, &QItemSelectionModel::currentRowChanged, this,
                [this] { followCurrentRow(); });
    }
    // Each settled copy of the price table (a region's answers applied, a run's end) is
    // drawn if the chart is open.
    // The listener is called on the price run's thread and never after it is removed (the
    // destructor below), so this wiring is there while it posts.
    tableListener_ = addPriceTableListener([this] {
        postTo(this, [this] {
            if (chart_ != nullptr && chart_->isVisible()) {
                chart_->refreshPrices();
            }
        });
    });
    connect(&history, &PriceHistoryWiring::historyWritten, this, [this] {
        if (chart_ != nullptr && chart_->isVisible()) {
            chart_->refreshHistory();
        }
    });
}

PriceChartWiring::~PriceChartWiring() {
    removePriceTableListener(tableListener_);
}

void PriceChartWiring::openChart() {
    if (chart_ == nullptr) {
        PriceChartSources sources;
        // Only settled copies are read here: the price run owns the table itself.
        sources.prices =
            [](const std::string& offerId) -> std::optional<std::array<std::string, 23>> {
            const std::shared_ptr<const PriceTableSnapshot> table = priceTableSnapshot();
            if (const PriceRecord* record = table->find(offerId)) {
                return record->prices;
            }
            return std::nullopt;
        };
        sources.rateTexts = [this] { return ratesOf(window_); };
        sources.cost = [this] { return costSettingsOf(window_); };
        const std::shared_ptr<PriceHistory> history = history_;
        MainWindow* const home = &window_;
        sources.history = [history, home](const std::string& offerId,
                                          PriceChartSources::HistoryShape shape,
                                          PriceChartSources::HistoryDone done) {
            if (!history) {
                done(shape({}));
                return;
            }
            // Read and shaped on the history's thread; the answer goes to the window, and
            // with it when the window goes first. The window outlives the history (its
            // holders are the window's children), so the history's thread is gone by then.
            history->queryEntries(offerId, [home, shape = std::move(shape), done = std::move(done)](
                                               std::vector<HistoryEntry> entries) {
                postTo(home, [done, answer = shape(std::move(entries))]() mutable {
                    done(std::move(answer));
                });
            });
        };
        sources.dataRegion = [] { return regionIndexOfCode(globals().dataRegionCode); };
        chart_ = new PriceChartWindow(std::move(sources), &window_);
    }
    if (!chart_->isVisible()) {
        chart_->placeBeside(window_); // where the user looks, and all of it on the screen
    }
    chart_->show();
    chart_->raise();
    chart_->activateWindow();
    // The game's chart is built on the next turn of the event loop: making the window and
    // building a chart each hold the window thread several milliseconds, and in one go they
    // held it for longer than a frame.
    QTimer::singleShot(0, chart_, [this] { followCurrentRow(true); });
}

void PriceChartWiring::followCurrentRow(bool evenWhenHidden) {
    if (chart_ == nullptr || (!evenWhenHidden && !chart_->isVisible())) {
        return;
    }
    GameList& list = window_.gameList();
    const int row = list.currentRow();
    if (row < 0) {
        chart_->showGame({}, {});
        return;
    }
    chart_->showGame(list.cell(row, column::offerId), list.cell(row, column::displayName));
}

PriceChartWiring& wirePriceChart(MainWindow& window, PriceHistoryWiring& history) {
    return *new PriceChartWiring(window, history);
}

} // namespace pricewren
