// Times a real price run: the offscreen main window with 300 selected offers, the demo store on
// loopback answering every rating request after 100 ms. The baseline is one rating request for
// the same 300 offers, timed in the same run on a fresh connection, as the run's first
// requests are. A 1 ms timer on the window thread measures how long its event loop ever went
// without running.
//
// The store offers HTTP/2 on its HTTPS port, so the run's 23 requests can share one connection
// and wait out their delays side by side; --http1 serves HTTP/1.1 only, for comparison (six
// connections, four rounds of delays).
//
// With --slow REGION=MS (a country code such as JP) a second run follows in a fresh window, the
// store answering that region MS milliseconds late; it is timed until every cell of the other
// 22 regions is shown.
//
// With --shots DIR it also saves pictures of a priced demo list in two display modes.
//
// Prints: RESULT name=price_run ratio=<run/one request> seconds=<run> connections=<accepted by
//         the store during the run> max_stall_ms=<longest gap of the timer probe>
//         RESULT name=price_run_slow_region ratio=<other regions' cells shown/one request>
//         seconds=<until then> max_stall_ms=<longest gap> (with --slow)
//         and, on "#" lines, the protocol the run's connections used.

#include "app/price_query_wiring.h"
#include "app/price_views.h"
#include "app/rate_wiring.h"
#include "bench/price_run/price_shots.h"
#include "prices/rating_request.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"
#include "support/globals/program_globals.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "tools/demo_store/demo_store.h"
#include "ui/list_painting.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace pricewren;

namespace {

constexpr int kOffers = 300;
constexpr int kDelayMs = 100;
constexpr int kSamples = 3;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One rating request as the serial run makes it, on a worker thread while the window thread
// waits (the window thread never waits on the network).
double oneRequestSeconds(const std::string& offers) {
    double seconds = 0;
    std::thread worker([&] {
        const BatchRequest request = ratingRequest(*regionAt(1), offers);
        HttpRequest http;
        const auto start = std::chrono::steady_clock::now();
        http.open("GET", request.address);
        for (const auto& [name, value] : request.headers) {
            http.setRequestHeader(name, value);
        }
        http.send();
        seconds = secondsSince(start);
        if (http.status() != 200 || http.responseBody().empty()) {
            seconds = -1;
        }
    });
    worker.join();
    return seconds;
}

struct TimedRun {
    double seconds = 0;            // until the run ended
    double othersShownSeconds = 0; // until every cell outside the slow column was shown
    qint64 maxStallMs = 0;
    int priced = 0; // rows with a price in the second region
};

// Whether every selected row shows a text in every price column but the slow one (0: none).
// Cells only ever fill during a run, so the scan resumes where it last found an empty one.
class ShownCells {
public:
    ShownCells(GameList& list, int rows, int slowColumn)
        : list_(list), rows_(rows), slowColumn_(slowColumn) {}
    bool allShown() {
        for (; column_ <= column::lastPrice; ++column_, row_ = 0) {
            if (column_ == slowColumn_) {
                continue;
            }
            for (; row_ < rows_; ++row_) {
                if (list_.cell(row_, column_).empty()) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    GameList& list_;
    int rows_;
    int slowColumn_;
    int column_ = column::firstPrice;
    int row_ = 0;
};

// One run in a fresh window over a fresh price table, with 300 selected rows. The list paints
// its rows as the program's does (its own selection colours and cell drawing).
TimedRun timedRun(const std::vector<std::string>& ids, int slowColumn) {
    globals().priceTable.clear();
    MainWindow window;
    installListPainting(*window.gameListView(), QColor(255, 255, 255), QColor(235, 106, 56), false);
    window.show();
    std::vector<GameRow> rows(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        rows[i][column::offerId] = ids[i];
    }
    window.gameList().appendRows(std::move(rows));
    const int count = static_cast<int>(ids.size());
    for (int i = 0; i < count; ++i) {
        window.gameList().selectRow(i);
    }
    window.gameList().setCurrentRow(0);
    for (const Region& region : regionTable()) {
        rateUpdaterOf(window).setRate(static_cast<std::size_t>(region.index - 1), "4.5");
    }
    QApplication::processEvents();

    // The probe: a 1 ms timer on the window thread; a long gap between two of its runs is a
    // stall of the event loop.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 maxGap = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        maxGap = std::max(maxGap, now - lastTick);
        lastTick = now;
    });

    TimedRun run;
    ShownCells shown(window.gameList(), count, slowColumn);
    bool othersShown = false;
    clock.start();
    probe.start();
    const auto start = std::chrono::steady_clock::now();
    queryPrices(window);
    QEventLoop loop;
    while (priceQueryRunning()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!othersShown) {
            // The scan is the benchmark's own work on the window thread: it does not count as
            // a stall of the program's.
            const qint64 scanStart = clock.elapsed();
            othersShown = shown.allShown();
            if (othersShown) {
                run.othersShownSeconds = secondsSince(start);
            }
            lastTick += clock.elapsed() - scanStart;
        }
    }
    run.seconds = secondsSince(start);
    probe.stop();
    QApplication::processEvents();
    if (!othersShown && shown.allShown()) {
        run.othersShownSeconds = run.seconds;
    }
    run.maxStallMs = maxGap;
    for (int i = 0; i < count; ++i) {
        run.priced += window.gameList().cell(i, column::firstPrice + 1).empty() ? 0 : 1;
    }
    return run;
}

std::string formatFixed(double value) {
    // Two decimals without the locale: round, then write through the program's own formatter.
    return formatNumber(roundHalfAway(value, 2));
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    setUpGlobals();
    initHttp();

    bool http1Only = false;
    std::string shots;
    std::string slowCountry;
    int slowMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--http1") {
            http1Only = true;
        } else if (arg == "--shots" && i + 1 < argc) {
            shots = argv[++i];
        } else if (arg == "--slow" && i + 1 < argc) {
            const std::string value = argv[++i];
            const std::size_t equals = value.find('=');
            slowCountry = value.substr(0, equals);
            if (equals != std::string::npos) {
                std::from_chars(value.data() + equals + 1, value.data() + value.size(), slowMs);
            }
        }
    }
    int slowColumn = 0;
    for (const Region& region : regionTable()) {
        if (region.countryCode == slowCountry) {
            slowColumn = region.priceColumn;
        }
    }
    if (!slowCountry.empty() && (slowColumn == 0 || slowMs <= 0)) {
        std::fprintf(stderr, "price_run: --slow takes a region's country code and milliseconds, "
                             "e.g. --slow JP=5000\n");
        return 2;
    }

    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("pricewren-price-run-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    DemoStoreOptions options;
    options.catalogOffers = 50;
    options.ratingDelayMs = kDelayMs;
    options.http2 = !http1Only;
    DemoStore store(options);
    if (!store.start((folder / "ca.pem").string())) {
        std::fprintf(stderr, "price_run: the demo store did not start\n");
        return 1;
    }
    store.pointEndpointsHere();

    std::vector<std::string> ids;
    for (int i = 0; i < kOffers; ++i) {
        ids.push_back("Origin.OFR.50." + formatInteger(1000 + i));
    }

    double oneRequest = 1e9;
    for (int i = 0; i < kSamples; ++i) {
        const double seconds = oneRequestSeconds(offerIdList(ids));
        if (seconds < 0) {
            std::fprintf(stderr, "price_run: the baseline request failed\n");
            return 1;
        }
        oneRequest = std::min(oneRequest, seconds);
    }

    const int connectionsBefore = store.connectionCount();
    const int http2Before = store.http2ConnectionCount();
    const TimedRun run = timedRun(ids, 0);
    const int connections = store.connectionCount() - connectionsBefore;
    const int http2Connections = store.http2ConnectionCount() - http2Before;

    std::optional<TimedRun> slowRun;
    if (slowColumn > 0) {
        store.setRegionDelay(slowCountry, slowMs);
        slowRun = timedRun(ids, slowColumn);
        store.setRegionDelay(slowCountry, 0);
    }

    const bool shotsSaved = shots.empty() || savePricedListShots(store, shots);
    store.stop();
    std::filesystem::remove_all(folder);
    if (!shotsSaved) {
        return 1;
    }
    const TimedRun* const runs[] = {&run, slowRun ? &*slowRun : nullptr};
    for (const TimedRun* each : runs) {
        if (each != nullptr && each->priced != kOffers) {
            std::fprintf(stderr, "price_run: only %d of %d rows were priced\n", each->priced,
                         kOffers);
            return 1;
        }
    }

    std::printf("RESULT name=price_run ratio=%s seconds=%s connections=%d max_stall_ms=%lld\n",
                formatFixed(run.seconds / oneRequest).c_str(), formatFixed(run.seconds).c_str(),
                connections, static_cast<long long>(run.maxStallMs));
    if (slowRun) {
        std::printf("RESULT name=price_run_slow_region ratio=%s seconds=%s max_stall_ms=%lld\n",
                    formatFixed(slowRun->othersShownSeconds / oneRequest).c_str(),
                    formatFixed(slowRun->othersShownSeconds).c_str(),
                    static_cast<long long>(slowRun->maxStallMs));
        std::printf("# slow region %s answered %d ms late; the whole run took %s s\n",
                    slowCountry.c_str(), slowMs, formatFixed(slowRun->seconds).c_str());
    }
    std::printf("# one rating request: %s ms, rows priced: %d\n",
                formatFixed(oneRequest * 1000).c_str(), run.priced);
    std::printf("# protocol: %s (store offers HTTP/2: %s; %d of %d connections chose HTTP/2)\n",
                http2Connections == connections && connections > 0 ? "HTTP/2"
                : http2Connections == 0                            ? "HTTP/1.1"
                                                                   : "mixed",
                http1Only ? "no" : "yes", http2Connections, connections);
    return 0;
}
