// How long the window thread is held by the price chart and the CSV export over a heavy price
// history: the same two years of daily 300-game runs that history_bench times
// (history_load.h), written through the program's own writer and kept in --folder between runs
// of the benchmark (made again when absent).
//
// The main window is shown offscreen with every feature that reads the history wired; the price
// table holds 30,000 priced games, the first 400 of them the games of the history. A hold is one
// event the window thread delivered (paint, posted answer, timer, input) or one direct call of
// the benchmark into the window (choosing the chart item, setting the current row, choosing the
// export item), timed from its start to its end; a 1 ms timer also records the longest gap of
// the event loop, which includes the machine's scheduling delays.
//
// Prints: RESULT name=chart_open held_ms=<worst hold from choosing the item until the history
//         is drawn>
//         RESULT name=chart_row_change held_ms=<worst hold over 50 current-row changes, each
//         until its history is drawn>
//         RESULT name=csv_export held_ms=<worst hold exporting 30,000 priced rows>
//         and "#" lines with the gaps, the answer times, the worst hold's kind, the most CPU
//         time the window thread spent in one hold (the part of a hold that the machine's load
//         does not stretch) and the history's size.

#include "app/csv_export_wiring.h"
#include "app/feature_wiring.h"
#include "app/price_chart_wiring.h"
#include "app/rate_wiring.h"
#include "bench/history/history_load.h"
#include "platform/platform.h"
#include "prices/price_history.h"
#include "prices/price_table_snapshot.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"
#include "support/globals/program_globals.h"
#include "tests/ui/query_menu_item.h"
#include "ui/main_window.h"
#include "ui/price_chart_window.h"
#include "ui/rate_field.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <time.h>

using namespace pricewren;

namespace {

namespace fs = std::filesystem;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Times every event the window thread delivers at the outermost level.
class TimingApp : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool done = QApplication::notify(receiver, event);
            --depth_;
            return done;
        }
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        const char* receiverClass = receiver->metaObject()->className();
        const int type = static_cast<int>(event->type());
        const bool done = QApplication::notify(receiver, event);
        note(static_cast<double>(timer.nsecsElapsed()) / 1e6,
             std::string(receiverClass) + " event " + std::to_string(type),
             threadCpuMs() - cpuStart);
        --depth_;
        return done;
    }

    void note(double ms, std::string what, double cpuMs) {
        if (ms > worst_) {
            worst_ = ms;
            worstWhat_ = std::move(what);
        }
        worstCpu_ = std::max(worstCpu_, cpuMs);
    }
    double takeWorst() {
        const double w = worst_;
        worst_ = 0;
        return w;
    }
    // The most CPU time the window thread spent in one hold since the last call.
    double takeWorstCpu() {
        const double w = worstCpu_;
        worstCpu_ = 0;
        return w;
    }
    // What the worst hold since the last takeWorst was.
    const std::string& worstWhat() const { return worstWhat_; }

private:
    int depth_ = 0;
    double worst_ = 0;
    std::string worstWhat_;
    double worstCpu_ = 0;
};

// The longest the event loop went without running a 1 ms timer.
class GapProbe {
public:
    GapProbe() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0) {
                worst_ = std::max(worst_, static_cast<double>(now - last_) / 1e6);
            }
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    double takeWorst() {
        const double w = worst_;
        worst_ = 0;
        last_ = -1;
        return w;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    double worst_ = 0;
};

template <typename Fn> double timed(Fn&& fn) {
    QElapsedTimer timer;
    timer.start();
    fn();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// A direct call into the window: its wall time as a hold, its CPU time beside it.
template <typename Fn> void holdOf(TimingApp& app, const char* what, Fn&& fn) {
    const double cpuStart = threadCpuMs();
    const double ms = timed(fn);
    app.note(ms, what, threadCpuMs() - cpuStart);
}

template <typename Done> bool pumpUntil(Done done, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The game's list price in region k before any sale, a stable figure per game and region.
double basePrice(int offer, int k) {
    return 20.0 + static_cast<double>((offer * 37 + k * 101) % 400) + 0.99;
}

std::string priceText(double value) {
    return formatNumber(roundHalfAway(value, 2));
}

std::string fixed(double value) {
    return formatNumber(roundHalfAway(value, 1));
}

} // namespace

int main(int argc, char** argv) {
    bench::HistoryLoad load;
    int exportRows = 30000;
    int rowChanges = 50;
    fs::path folder = fs::temp_directory_path() / "pricewren-chart-export-bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs") {
            load.runs = std::clamp(std::atoi(argv[i + 1]), 1, 100000);
        } else if (option == "--rows") {
            exportRows = std::atoi(argv[i + 1]);
        } else if (option == "--folder") {
            folder = argv[i + 1];
        } else {
            std::fprintf(stderr,
                         "usage: chart_export_bench [--runs N] [--rows N] [--folder DIR]\n");
            return 2;
        }
    }
    exportRows = std::clamp(exportRows, load.gamePool, 1000000);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TimingApp app(argc, argv);
    setUpGlobals();

    // The history is made again when its size or the writer's format differs from the kept one.
    const fs::path made = folder / ("made-" + std::to_string(load.runs) + "-v" +
                                    std::to_string(historySchemaVersion));
    if (!fs::exists(made)) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        const double ms = timed([&] {
            bench::writeLoad(load, folder.string(), [&](int day, double) {
                if (day % 50 == 49) {
                    std::fprintf(stderr, "# history: %d of %d runs\n", day + 1, load.runs);
                }
            });
        });
        std::ofstream(made) << "made\n";
        std::printf("# history made in %s s\n", fixed(ms / 1000).c_str());
    }
    std::printf("# history: %d runs x %d of %d games x 23 regions, %s MB\n", load.runs, load.games,
                load.gamePool,
                fixed(static_cast<double>(fs::file_size(folder / historyFileName)) / 1e6).c_str());
    fs::remove(folder / "export.csv");
    platform::setDataFolderOverride(folder.string());
    globals().dataRegionCode = "TW";

    auto window = std::make_unique<MainWindow>();
    const PriceChartWiring& chartWiring = wireHistoryChartAndExport(*window).chart;
    for (const Region& region : regionTable()) {
        rateUpdaterOf(*window).setRate(static_cast<std::size_t>(region.index - 1), "1");
    }
    std::vector<GameRow> rows;
    rows.reserve(static_cast<std::size_t>(exportRows));
    globals().priceTable.clear();
    for (int i = 0; i < exportRows; ++i) {
        GameRow row;
        row[column::offerId] = bench::loadOfferId(i);
        row[column::typeLabel] = "本体";
        row[column::itemName] = "Game " + std::to_string(i);
        row[column::displayName] = "游戏 " + std::to_string(i);
        row[column::offerPath] = "/game/" + std::to_string(i);
        rows.push_back(std::move(row));
        PriceRecord record;
        record.offerId = bench::loadOfferId(i);
        for (int k = 1; k <= 23; ++k) {
            record.prices[static_cast<std::size_t>(k - 1)] = priceText(basePrice(i, k));
        }
        globals().priceTable.push_back(std::move(record));
    }
    publishPriceTableSnapshot(globals().priceTable);
    window->gameList().appendRows(std::move(rows));
    window->gameList().setCurrentRow(0);
    window->show();
    pumpFor(300);
    GapProbe gaps;
    app.takeWorst(); // the set-up's holds do not count
    app.takeWorstCpu();

    // Opening the chart, until the first game's history is drawn.
    QAction* chartItem = testing::queryMenuItem(*window, chartItemText);
    QAction* exportItem = testing::queryMenuItem(*window, exportItemText);
    if (chartItem == nullptr || exportItem == nullptr) {
        std::fprintf(stderr, "menu items missing\n");
        return 1;
    }
    QElapsedTimer answer;
    answer.start();
    holdOf(app, "choosing the chart item", [&] { chartItem->trigger(); });
    PriceChartWindow* chart = chartWiring.chart();
    const bool opened = pumpUntil([&] { return chart->historyChart() != nullptr; });
    const double openAnswerMs = static_cast<double>(answer.nsecsElapsed()) / 1e6;
    pumpFor(100);
    const std::string openHeldWhat = app.worstWhat();
    const double openHeld = app.takeWorst();
    const double openCpu = app.takeWorstCpu();
    const double openGap = gaps.takeWorst();

    // Row changes: each waits for its history before the next.
    double slowestAnswer = 0;
    bool allDrawn = opened;
    for (int change = 1; change <= rowChanges; ++change) {
        const int row = (change * 7) % load.gamePool; // a game of the history
        answer.restart();
        holdOf(app, "setting the current row", [&] { window->gameList().setCurrentRow(row); });
        const std::string id = bench::loadOfferId(row);
        allDrawn =
            pumpUntil([&] { return chart->offerId() == id && chart->historyChart() != nullptr; }) &&
            allDrawn;
        slowestAnswer = std::max(slowestAnswer, static_cast<double>(answer.nsecsElapsed()) / 1e6);
        pumpFor(20);
    }
    const std::string rowHeldWhat = app.worstWhat();
    const double rowHeld = app.takeWorst();
    const double rowCpu = app.takeWorstCpu();
    const double rowGap = gaps.takeWorst();

    // The export of every priced row.
    const fs::path csv = folder / "export.csv";
    setExportFileHook([&](const std::string&) { return csv.string(); });
    answer.restart();
    holdOf(app, "choosing the export item", [&] { exportItem->trigger(); });
    const bool exported =
        pumpUntil([&] { return window->controlText("status").starts_with("已导出 "); });
    const double exportMs = static_cast<double>(answer.nsecsElapsed()) / 1e6;
    pumpFor(50);
    const std::string exportHeldWhat = app.worstWhat();
    const double exportHeld = app.takeWorst();
    const double exportCpu = app.takeWorstCpu();
    const double exportGap = gaps.takeWorst();
    setExportFileHook({});

    if (!allDrawn || !exported) {
        std::fprintf(stderr, "chart drawn: %d, exported: %d\n", allDrawn ? 1 : 0, exported ? 1 : 0);
        return 1;
    }
    std::printf("# chart_open: history drawn after %s ms, longest loop gap %s ms, worst hold: %s,"
                " most CPU in one hold %s ms\n",
                fixed(openAnswerMs).c_str(), fixed(openGap).c_str(), openHeldWhat.c_str(),
                fixed(openCpu).c_str());
    std::printf("# chart_row_change: slowest history drawn after %s ms, longest loop gap %s ms,"
                " worst hold: %s, most CPU in one hold %s ms\n",
                fixed(slowestAnswer).c_str(), fixed(rowGap).c_str(), rowHeldWhat.c_str(),
                fixed(rowCpu).c_str());
    std::printf("# csv_export: %d rows written in %s ms (%s MB), longest loop gap %s ms,"
                " worst hold: %s, most CPU in one hold %s ms\n",
                exportRows, fixed(exportMs).c_str(),
                fixed(static_cast<double>(fs::file_size(csv)) / 1e6).c_str(),
                fixed(exportGap).c_str(), exportHeldWhat.c_str(), fixed(exportCpu).c_str());
    std::printf("RESULT name=chart_open held_ms=%s\n", fixed(openHeld).c_str());
    std::printf("RESULT name=chart_row_change held_ms=%s\n", fixed(rowHeld).c_str());
    std::printf("RESULT name=csv_export held_ms=%s\n", fixed(exportHeld).c_str());
    std::fflush(stdout);
    window.reset();
    platform::setDataFolderOverride({});
    tearDownGlobals();
    return 0;
}
