#include "app/program_start.h"

#include "app/background_work.h"
#include "app/choices_wiring.h"
#include "app/command_line.h"
#include "app/exit_steps.h"
#include "app/feature_wiring.h"
#include "app/program_icon.h"
#include "app/qt_translations.h"
#include "app/settings_wiring.h"
#include "app/startup.h"
#include "app/window_requests_wiring.h"
#include "platform/platform.h"
#include "support/core/program_version.h"
#include "support/globals/program_globals.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/program_font.h"
#include "watch/session_bus_probe.h"

#include <QApplication>
#include <QIcon>
#include <chrono>
#include <memory>
#include <optional>

namespace pricewren {

namespace {
// The most quitting waits for work that was asked to stop; it ends well within this.
constexpr std::chrono::milliseconds quitWaitBound{1500};
// Writing what is queued and closing the files takes a moment; a disk that hangs does not hold
// the program longer than this.
constexpr std::chrono::milliseconds exitStepsBound{2000};
} // namespace

void setUpApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Pricewren"));
    QCoreApplication::setApplicationVersion(
        QString::fromUtf8(kProgramVersion.data(), static_cast<qsizetype>(kProgramVersion.size())));
    QApplication::setFont(programFont());
    setUpProgramIcon();
    installQtTranslations();
}

void installExitRoutine(std::function<void(int workers)> observer) {
    platform::setExitRoutine([observer = std::move(observer)] {
        // Work still running is asked to stop: its requests end at once and it returns within
        // a moment, before the process ends.
        BackgroundWork::stopAllAndWait(quitWaitBound);
        // What the work left queued is written, and files are closed as a normal end leaves
        // them, so that the next start has nothing to check.
        ExitStep::runAll(exitStepsBound);
        // Workers end with the process and may still be reading the program-wide objects
        // (the exit button during the catalog download or the on-sale paging): free them only
        // when none is left. The system takes the memory back either way.
        const int workers = BackgroundWork::runningCount();
        if (observer) {
            observer(workers);
        }
        if (workers == 0) {
            tearDownGlobals();
        }
    });
}

namespace {

// How long the start may look at the session bus: a bus that answers does so in a few
// milliseconds.
constexpr std::chrono::milliseconds startBusProbeTimeout{1000};

} // namespace

int programStart(int argc, char** argv) {
    bool showWatchList = false;
    if (const std::optional<int> status = handleCommandLine(argc, argv, &showWatchList)) {
        return *status;
    }
    // Qt's accessibility bridge connects to the session bus while the application and its first
    // window are made, and waits as long as libdbus does for a bus that authenticates and then
    // says nothing: such a bus is looked at within a bound first and set aside.
    setAsideSilentSessionBus(startBusProbeTimeout);
    QApplication app(argc, argv);
    setUpApplication();

    initHttp();
    loadEndpointOverrides(platform::programFolder() + "/endpoints.ini");
    setUpGlobals();
    installExitRoutine();

    MainWindow window;
    ui::setMainWindow(&window);
    // Tarn.ini is read here, once; the features take what they need of it from the window.
    const auto settings = std::make_shared<SettingsFile>(settingsPath());
    attachSettings(window, settings);
    const WindowFeatures features = wireWindowFeatures(window);
    wireWindowRequests(window, features.watchList, showWatchList);
    const UserChoices choices = loadUserChoices(settings->settings());
    restoreWindowChoices(window, choices);
    keepWindowChoices(window);
    window.setClosingEndsProgram(true);
    // The program ends with the main window; a box closed while it is not shown yet must not
    // end the event loop before it appears.
    QApplication::setQuitOnLastWindowClosed(false);
    // The window shows once the steps before it are done; the last of them (the maker's
    // announcement) answers through the event loop.
    installStartup(window, makeStartupHooks(window, &choices),
                   [&window] { window.showAndActivate(); });
    QApplication::exec();
    // The window's close normally ends the program already; whatever ended the loop, the
    // program ends the same way.
    platform::endProgram(0);
}

} // namespace pricewren
