#include "app/startup.h"
#include "support/core/program_version.h"

#include "platform/platform.h"
#include "platform/qt_binding.h"
#include "support/core/texts.h"
#include "support/globals/program_globals.h"
#include "ui/main_window.h"

namespace pricewren {

namespace {

void call(const std::function<void()>& hook) {
    if (hook) {
        hook();
    }
}

constexpr const char* defaultRegionCode = "TW";
// The most the first activation waits for the window to be on screen before the on-sale list.
constexpr int firstActivationPauseMs = 1000;

} // namespace

void onWindowCreated(MainWindow& window, const StartupHooks& hooks) {
    ProgramGlobals& g = globals();
    call(hooks.showRegionDialog);
    g.versionText = std::string(kProgramVersion);
    // The title keeps the designed caption as its head; the caption shown stays as it is.
    g.titleText = concatTexts({window.caption(), g.versionText});
    call(hooks.installListPainting);
    call(hooks.checkForUpdate);
    window.setAlwaysOnTop(true);
    window.setAlwaysOnTop(false);
    g.dataRegionCode.clear();
    call(hooks.deriveRegionCode);
    if (g.dataRegionCode.empty()) {
        g.dataRegionCode = defaultRegionCode;
    }
}

void onFirstActivated(MainWindow& window, const StartupHooks& hooks) {
    // The pause is there so that the window appears and paints before the work begins; it has
    // done its job once the window has painted (exposed, on screen), which is usually long
    // before the bound. The window thread keeps processing window messages meanwhile.
    platform::waitUntilWindowPainted(&window, firstActivationPauseMs);
    if (hooks.fetchOnSaleList) {
        platform::runBlockingOffGui(hooks.fetchOnSaleList);
    }
    if (hooks.catalogRun) {
        platform::startThread(hooks.catalogRun);
    }
}

void installStartup(MainWindow& window, StartupHooks hooks) {
    onWindowCreated(window, hooks);
    QObject::connect(&window, &MainWindow::firstActivated, &window,
                     [&window, hooks = std::move(hooks)] { onFirstActivated(window, hooks); });
}

} // namespace pricewren
