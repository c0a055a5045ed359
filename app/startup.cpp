#include "app/startup.h"

#include "platform/platform.h"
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

constexpr const char* versionText = "1.4.1";
constexpr const char* defaultRegionCode = "TW";
constexpr int firstActivationPauseMs = 1000;

} // namespace

void onWindowCreated(MainWindow& window, const StartupHooks& hooks) {
    ProgramGlobals& g = globals();
    call(hooks.showRegionDialog);
    g.versionText = versionText;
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
    (void)window;
    platform::waitMs(firstActivationPauseMs);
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
