// Times the real start-up: the offscreen main window with its features wired, the demo store on
// loopback with a 12,000-offer catalog, from the answer of the region dialog to the summary
// caption. The baseline is the same catalog fetched by plain libcurl on a fresh connection,
// inflated by zlib, parsed by RapidJSON and turned into rows of strings, timed in the same run.
// The time the start-up spends waiting for the window to paint is read from its own tally.
//
// Prints, on "#" lines, the phases of the start-up (from the caption changes) and the download
// phase against curl + zlib inflating the same bytes as they arrive; then
//   RESULT name=startup seconds=<t> ratio=<t/baseline> waits_ms=<time in the waits>
//
// --runs N repeats the start-up (fresh window and program-wide state) and keeps the fastest.

#include "app/feature_wiring.h"
#include "app/program_start.h"
#include "app/startup.h"
#include "bench/listing_bench/baseline_listing.h"
#include "bench/startup/curl_baseline.h"
#include "catalog/catalog_listing.h"
#include "catalog/catalog_run.h"
#include "catalog/on_sale_list.h"
#include "platform/platform.h"
#include "support/globals/program_globals.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "tests/fakes/demo_store_session.h"
#include "ui/main_window.h"
#include "ui/region_dialog.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

using namespace pricewren;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOffers = 12000;
constexpr const char* kRegion = "美国";
constexpr const char* kRegionCode = "US";
constexpr int kBaselineSamples = 3;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

struct StartupTiming {
    bool ok = false;
    double seconds = 0;
    double waitsMs = 0;
    // Seconds from the answered dialog to the first showing of each caption.
    std::map<std::string, double> captionAt;
};

// Answers the region dialog as soon as it is open (region, then the Chinese-names button) and
// notes the moment of the answer.
void answerRegionDialog(Clock::time_point* answeredAt) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answeredAt] {
        auto* dialog = qobject_cast<RegionDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        auto* regions = dialog->findChild<QComboBox*>(QStringLiteral("组合框1"));
        regions->setCurrentIndex(regions->findText(QString::fromUtf8(kRegion)));
        *answeredAt = Clock::now();
        dialog->findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
    });
    timer->start(1);
}

StartupTiming runStartup() {
    StartupTiming run;
    setUpGlobals();
    MainWindow window;
    ui::setMainWindow(&window);
    wireWindowFeatures(window);

    Clock::time_point answeredAt{};
    std::vector<std::pair<std::string, Clock::time_point>> captions;
    QObject::connect(&window, &QWidget::windowTitleChanged, [&](const QString& title) {
        captions.emplace_back(title.toStdString(), Clock::now());
    });

    answerRegionDialog(&answeredAt);
    const double waitsBefore = paintWaitTotalMs();
    // The window shows once the steps before it are done (the demo store's announcement comes
    // back through the event loop below).
    installStartup(window, makeStartupHooks(window), [&window] { window.showAndActivate(); });
    const std::string summaryHead = globals().titleText + "  -  游戏本体:";

    // The window thread waits in its event loop (a busy loop would take a core from the
    // catalog thread); a short timer looks for the end.
    const auto bound = Clock::now() + std::chrono::minutes(5);
    bool ended = false;
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            ended = window.caption().rfind(summaryHead, 0) == 0 && window.isEnabled();
            if (ended || Clock::now() > bound) {
                loop.quit();
            }
        });
        poll.start(2);
        loop.exec();
    }
    if (!ended) {
        std::fprintf(stderr, "start-up did not end within the bound\n");
        ui::setMainWindow(nullptr);
        return run;
    }
    run.waitsMs = paintWaitTotalMs() - waitsBefore;
    for (const auto& [caption, at] : captions) {
        std::string key = caption.rfind(summaryHead, 0) == 0 ? std::string("summary") : caption;
        if (key.rfind(std::string(loadingItemsCaption), 0) == 0) {
            key = "items";
        } else if (key.rfind(std::string(downloadCaption), 0) == 0) {
            key = "download";
        }
        run.captionAt.try_emplace(key, secondsBetween(answeredAt, at));
    }
    run.seconds = run.captionAt.count("summary") ? run.captionAt["summary"] : 0;
    run.ok = run.seconds > 0 && window.gameList().rowCount() > 0;

    // The start-up's workers (the kept catalog's write after the listing) end with the window;
    // the next run starts without them.
    ui::setMainWindow(nullptr);
    tearDownGlobals();
    return run;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double phase(const StartupTiming& run, const std::string& from, const std::string& to) {
    const auto a = run.captionAt.find(from);
    const auto b = run.captionAt.find(to);
    return a == run.captionAt.end() || b == run.captionAt.end() ? -1 : b->second - a->second;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    setUpApplication();
    initHttp();

    char folderTemplate[] = "/tmp/pricewren-startup-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    platform::setDataFolderOverride(folder.string());
    ui::setMessageHook([](const ui::MessageRecord&) {});

    DemoStoreOptions options;
    options.catalogOffers = kOffers;
    std::unique_ptr<DemoStore> store = testing::startDemoStore(folder, options);
    if (!store) {
        std::fprintf(stderr, "the demo store did not start\n");
        return 1;
    }
    const std::string url =
        endpoint(Service::StoreApi).url(DemoStore::catalogPath(kRegionCode, true));
    std::string onSale;
    for (const auto& path : store->onSalePaths()) {
        onSale += path + "\r\n";
    }

    // The baselines: the store compresses its catalog at the first request, so a warm-up first.
    if (!bench::curlFetch(url, store->caFile(), bench::Inflate::No).ok) {
        std::fprintf(stderr, "the baseline fetch failed\n");
        return 1;
    }
    double fetchInflateSeconds = 1e9;
    double fetchDropSeconds = 1e9;
    std::vector<double> dropSamples;
    double baselineSeconds = 1e9;
    std::size_t gzipBytes = 0;
    std::size_t baselineRows = 0;
    auto sampleBaselines = [&] {
        for (int s = 0; s < kBaselineSamples; ++s) {
            const bench::CurlFetch streamed =
                bench::curlFetch(url, store->caFile(), bench::Inflate::KeepText);
            if (streamed.ok) {
                fetchInflateSeconds = std::min(fetchInflateSeconds, streamed.seconds);
            }
            const bench::CurlFetch dropped =
                bench::curlFetch(url, store->caFile(), bench::Inflate::DropText);
            if (dropped.ok) {
                fetchDropSeconds = std::min(fetchDropSeconds, dropped.seconds);
                dropSamples.push_back(dropped.seconds);
            }
            const auto start = Clock::now();
            bench::CurlFetch fetched = bench::curlFetch(url, store->caFile(), bench::Inflate::No);
            const auto rows = bench::baselineRows(fetched.body, onSale);
            if (fetched.ok && !rows.empty()) {
                baselineSeconds = std::min(baselineSeconds, secondsBetween(start, Clock::now()));
                gzipBytes = fetched.body.size();
                baselineRows = rows.size();
            }
        }
    };
    sampleBaselines();

    StartupTiming best;
    std::vector<double> downloads; // every run's download phase
    for (int r = 0; r < runs; ++r) {
        const StartupTiming run = runStartup();
        if (!run.ok) {
            return 1;
        }
        downloads.push_back(phase(run, "download", std::string(loadingCaption)));
        if (!best.ok || run.seconds < best.seconds) {
            best = run;
        }
    }
    sampleBaselines(); // the same load on both sides of the start-up

    std::printf("# offers=%d gzip_mb=%.2f baseline_rows=%zu runs=%d\n", kOffers,
                static_cast<double>(gzipBytes) / (1024.0 * 1024.0), baselineRows, runs);
    std::printf("# phases_s: on_sale=%.3f download=%.3f loading=%.3f parsing=%.3f "
                "listing=%.3f\n",
                best.captionAt.count(std::string(onSaleCaption))
                    ? best.captionAt[std::string(onSaleCaption)]
                    : -1.0,
                phase(best, "download", std::string(loadingCaption)),
                phase(best, std::string(loadingCaption), std::string(parsingCaption)),
                phase(best, std::string(parsingCaption), "items"), phase(best, "items", "summary"));
    const double downloadSeconds = phase(best, "download", std::string(loadingCaption));
    std::printf("# download_seconds=%.4f curl_zlib_seconds=%.4f download_ratio=%.2f "
                "(the text kept in memory)\n",
                downloadSeconds, fetchInflateSeconds, downloadSeconds / fetchInflateSeconds);
    std::printf("# curl_zlib_window_only_seconds=%.4f download_ratio_to_it=%.2f (the text "
                "inflated into a small window and dropped)\n",
                fetchDropSeconds, downloadSeconds / fetchDropSeconds);
    // The best run's download says little on its own: the run is chosen by its total, and
    // the machine's other work stretches single phases. Each side's best and median, then.
    const double downloadBest = *std::min_element(downloads.begin(), downloads.end());
    const double downloadMedian = median(downloads);
    const double dropMedian = median(dropSamples);
    std::printf("# download over %zu runs: best=%.4f median=%.4f; curl + zlib window only over "
                "%zu samples: best=%.4f median=%.4f; ratio best=%.2f median=%.2f\n",
                downloads.size(), downloadBest, downloadMedian, dropSamples.size(),
                fetchDropSeconds, dropMedian, downloadBest / fetchDropSeconds,
                downloadMedian / dropMedian);
    std::printf("# baseline_seconds=%.4f (curl + zlib + RapidJSON to rows)\n", baselineSeconds);
    std::printf("RESULT name=startup seconds=%.4f ratio=%.2f waits_ms=%.0f\n", best.seconds,
                best.seconds / baselineSeconds, best.waitsMs);

    testing::stopDemoStore(store);
    platform::setDataFolderOverride({});
    std::filesystem::remove_all(folder);
    return 0;
}
