// Importing watch-list files through the watch window of the real main window (offscreen): one
// of nearly 4 MB (over 100,000 short lines), the largest file an import takes (kMaxImportedGames
// games) with a bad line in its middle, and the same without it. For each, the longest the
// window thread goes without running a 1 ms timer, from the click on the import button until
// the window says what came of it and has shown it. The baseline is the largest file merged
// into a list on the calling thread, as an import on the window thread would hold it.
//
// Prints: RESULT name=watch_import held_ms=<longest gap of the window thread> games=<n>
//                file_mb=<size> baseline_ms=<the merge on the calling thread>
//         info file=<what> held_ms=<> until_said_ms=<> after_ms=<> note=<what was said>
// Options: --games N (5000, the most one file may bring).

#include "app/feature_wiring.h"
#include "app/watch_wiring.h"
#include "platform/platform.h"
#include "support/globals/program_globals.h"
#include "ui/main_window.h"
#include "ui/watch_window.h"
#include "watch/watch_csv.h"
#include "watch/watch_store.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace pricewren;
namespace fs = std::filesystem;

namespace {

// A file of `games` lines of about `bytes` in all; `badLine` (0: none) holds a target of
// nothing.
std::string listFile(int games, int badLine, std::size_t bytes) {
    std::string text = "offer_id,name,target,target_currency\r\n";
    const std::size_t perLine = bytes / static_cast<std::size_t>(games);
    for (int i = 1; i <= games; ++i) {
        std::string line = "Origin.OFR.50." + std::to_string(1000000 + i) + ",";
        const std::string tail = i + 1 == badLine ? ",0,CNY\r\n" : ",12.50,HKD\r\n";
        const std::size_t room =
            perLine > line.size() + tail.size() + 8 ? perLine - line.size() - tail.size() : 8;
        std::string name = "游戏 " + std::to_string(i) + " ";
        while (name.size() < room) {
            name += "名";
        }
        text += line + name + tail;
    }
    return text;
}

// The longest the event loop went without running a 1 ms timer while `done` was false.
template <typename Done> double longestGap(Done done, int boundMs = 120000) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start();
    QDeadlineTimer deadline(boundMs);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    tick.stop();
    return static_cast<double>(std::max(worst, clock.elapsed() - last));
}

} // namespace

int main(int argc, char** argv) {
    int games = static_cast<int>(kMaxImportedGames);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--games") == 0) {
            games = std::atoi(argv[i + 1]);
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    setUpGlobals();
    const fs::path folder =
        fs::temp_directory_path() / ("pricewren-import-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "list");
    fs::create_directories(folder / "baseline");
    platform::setDataFolderOverride((folder / "list").string());
    globals().dataRegionCode = "TW";
    globals().nameLanguage = "zh_TW";

    // The file of the report: just under 4 MB of short lines, far more games than one file may
    // bring. Then the largest file an import takes, with names of a store's length.
    const std::size_t bytes = std::size_t{4} * 1024 * 1024 - 4096;
    std::string many = "offer_id,name,target,target_currency\r\n";
    for (int i = 1; many.size() + 40 < bytes; ++i) {
        many += "Origin.OFR.50." + std::to_string(1000000 + i) + ",g,,\r\n";
    }
    const std::size_t takenBytes = static_cast<std::size_t>(games) * 90;
    const std::string good = listFile(games, 0, takenBytes);
    const std::string bad = listFile(games, games / 2, takenBytes);

    // The baseline: the whole merge on this thread.
    QElapsedTimer clock;
    clock.start();
    {
        WatchStore store((folder / "baseline").string());
        importWatchList(store, good, WatchItem{});
    }
    const double baselineMs = static_cast<double>(clock.elapsed());

    double held = 0;
    {
        MainWindow window;
        PriceHistoryWiring& history = wireHistoryChartAndExport(window).history;
        WatchWiring* wiring = &wireWatchList(window, history);
        window.show();
        wiring->openAction()->trigger();
        WatchWindow* shown = wiring->watchWindow();
        auto* importButton = shown->findChild<QPushButton*>(QStringLiteral("importWatchList"));
        if (importButton == nullptr) {
            std::fprintf(stderr, "no import button\n");
            return 1;
        }
        const fs::path file = folder / "import.csv";
        const struct {
            const char* what;
            const std::string* text;
        } files[] = {{"rows_4mb", &many}, {"bad_line_in_the_middle", &bad}, {"whole", &good}};
        for (const auto& one : files) {
            {
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out << *one.text;
            }
            setWatchListFileHook(
                [&](bool saving) { return saving ? std::string() : file.string(); });
            const QString before = shown->note();
            QElapsedTimer clicked;
            clicked.start();
            importButton->click();
            const double clickMs = static_cast<double>(clicked.elapsed());
            const double gap = longestGap([&] { return shown->note() != before; });
            // Let the window take up the list it was handed.
            const double after = longestGap([] { return false; }, 500);
            const double worst = std::max({clickMs, gap, after});
            std::printf("info file=%s held_ms=%.0f click_ms=%.0f until_said_ms=%.0f "
                        "after_ms=%.0f note=%s\n",
                        one.what, worst, clickMs, gap, after,
                        shown->note().left(40).toStdString().c_str());
            held = std::max(held, worst);
        }
        setWatchListFileHook({});
    }
    platform::setDataFolderOverride({});
    fs::remove_all(folder);
    std::printf("RESULT name=watch_import held_ms=%.0f games=%d file_mb=%.1f baseline_ms=%.0f\n",
                held, games, static_cast<double>(many.size()) / (1024.0 * 1024.0), baselineMs);
    return 0;
}
