// The program's main window, wired as the program wires it, quit while a price query, a rate
// update and a watch check all wait for a held store: each is started through the window's own
// menu items and buttons, and the quit goes through the window's close box or its exit button.
// The exit routine prints what was left running; then the program ends as it always does.
//   quit_probe <endpoints file> <data folder> <offers file> close|exit-button
// The offers file has one game a line: offer id, tab, name, tab, store path.

#include "app/background_work.h"
#include "app/feature_wiring.h"
#include "app/program_start.h"
#include "app/rate_wiring.h"
#include "platform/platform.h"
#include "prices/region_table.h"
#include "support/globals/program_globals.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "tests/ui/query_menu_item.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/rate_field.h"
#include "ui/watch_window.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace pricewren;

namespace {

// The threads of this process now: how many, and their ids and names for a reader of the
// output, from one look.
struct Tasks {
    int count = 0;
    std::string names;
};

Tasks tasks() {
    Tasks found;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::ifstream comm(it->path() / "comm");
        std::string name;
        std::getline(comm, name);
        found.names +=
            (found.names.empty() ? "" : ", ") + it->path().filename().string() + " " + name;
        ++found.count;
    }
    return found;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

QPushButton* buttonCaptioned(const QWidget& parent, const QString& caption) {
    for (QPushButton* button : parent.findChildren<QPushButton*>()) {
        if (button->text() == caption) {
            return button;
        }
    }
    return nullptr;
}

std::vector<GameRow> readOffers(const std::string& path) {
    std::vector<GameRow> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        GameRow row;
        row[column::offerId] = line.substr(0, first);
        row[column::typeLabel] = "本体";
        row[column::displayName] = line.substr(first + 1, second - first - 1);
        row[column::itemName] = row[column::displayName];
        row[column::offerPath] = line.substr(second + 1);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        return 2;
    }
    const std::string how = argv[4];

    QApplication app(argc, argv);
    setUpApplication();
    initHttp();
    if (!loadEndpointOverrides(argv[1])) {
        return 3;
    }
    platform::setDataFolderOverride(argv[2]);
    setUpGlobals();
    globals().dataRegionCode = "TW";

    QElapsedTimer sinceClosing;
    int baselineTasks = 0;
    installExitRoutine([&](int workers) {
        const Tasks left = tasks();
        say("exit ms=" + std::to_string(sinceClosing.isValid() ? sinceClosing.elapsed() : -1) +
            " workers=" + std::to_string(workers) +
            " background=" + std::to_string(BackgroundWork::runningCount()) +
            " tasks=" + std::to_string(left.count) + " baseline=" + std::to_string(baselineTasks));
        say("threads at exit: " + left.names);
    });
    // A box would wait for a person; the probe only tells which one came.
    ui::setMessageHook([](const ui::MessageRecord& m) { say("message: " + m.text); });

    MainWindow window;
    ui::setMainWindow(&window);
    wireWindowFeatures(window);
    window.setClosingEndsProgram(true);
    window.showAndActivate();

    const std::vector<GameRow> rows = readOffers(argv[3]);
    if (rows.size() < 4) {
        return 4;
    }
    GameList& list = window.gameList();
    list.appendRows(rows);
    for (const Region& region : regionTable()) {
        rateUpdaterOf(window).setRate(static_cast<std::size_t>(region.index - 1), "4.5");
    }

    // Two games go on the watch list through the list's context menu.
    list.selectRow(0);
    list.selectRow(1);
    list.setCurrentRow(0);
    QAction* watchAdd = testing::queryMenuItem(window, "加入关注列表");
    QAction* watchOpen = testing::queryMenuItem(window, "关注列表");
    QPushButton* rateUpdate = buttonCaptioned(window, QStringLiteral("更新汇率"));
    QPushButton* exitButton = buttonCaptioned(window, QStringLiteral("退出"));
    if (watchAdd == nullptr || watchOpen == nullptr || rateUpdate == nullptr ||
        exitButton == nullptr) {
        return 5;
    }
    watchAdd->trigger();
    watchOpen->trigger();
    auto* watchWindow = window.findChild<WatchWindow*>();
    if (watchWindow == nullptr) {
        return 6;
    }
    // The threads of the window's own services are there before the baseline is taken: the
    // session bus the alerts go to (asked for when a check starts) and the watch window's
    // first reading of the history, which ends by itself.
    QDBusConnection::sessionBus();
    // The baseline is the count that holds still for a while with nothing of the program's
    // running: a thread that has just ended its work may still be on its way out.
    QElapsedTimer settle;
    settle.start();
    Tasks baseline = tasks();
    int still = 0;
    while (still < 10 && settle.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const Tasks now = tasks();
        const bool idle = BackgroundWork::runningCount() == 0;
        still = idle && now.count == baseline.count ? still + 1 : 0;
        baseline = now;
    }
    baselineTasks = baseline.count;
    say("baseline tasks=" + std::to_string(baselineTasks) + " threads: " + baseline.names);

    // All of them priced: the query of the selected rows, then the rates, then the watch list.
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        list.selectRow(row);
    }
    window.queryPricesAction()->trigger();
    rateUpdate->click();
    watchWindow->checkButton()->click();

    // Each shows that it runs the way the user sees it: 取消 offers to stop the prices, the
    // rate button waits for the rates, the check button for the check.
    QWidget* cancelQuery = window.control(cancelQueryButtonName);
    if (cancelQuery == nullptr) {
        say("no cancel button");
        platform::endProgram(6);
    }
    QTimer watcher;
    int settled = 0;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const bool priceRun = !cancelQuery->isHidden();
        const bool rateRun = !rateUpdate->isEnabled();
        const bool watchRun = !watchWindow->checkButton()->isEnabled();
        if (!(priceRun && rateRun && watchRun)) {
            settled = 0;
            return;
        }
        // A few turns more, so that every request is out and waiting for its answer.
        if (++settled < 10) {
            return;
        }
        watcher.stop();
        say("in flight: prices rates watch background=" +
            std::to_string(BackgroundWork::runningCount()));
        say("closing by " + how);
        sinceClosing.start();
        if (how == "exit-button") {
            exitButton->click();
        } else {
            window.close();
        }
    });
    watcher.start(30);
    // Should the three never all be seen running, the probe says so and ends.
    QTimer::singleShot(20000, [&] {
        say("not all in flight: prices=" + std::to_string(!cancelQuery->isHidden()) +
            " rates=" + std::to_string(!rateUpdate->isEnabled()) +
            " watch=" + std::to_string(!watchWindow->checkButton()->isEnabled()));
        platform::endProgram(7);
    });

    QApplication::exec();
    platform::endProgram(0);
}
