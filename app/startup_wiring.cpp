#include "app/main_window.h"
#include "app/startup_hooks.h"

namespace pricewren {

// Binds the start-up sequence to the parts of the program that provide its steps.
StartupHooks makeStartupHooks(MainWindow& window) {
    (void)window;
    StartupHooks hooks;
    hooks.showRegionDialog = [] {};
    hooks.installListPainting = [] {};
    hooks.checkForUpdate = [] {};
    hooks.deriveRegionCode = [] {};
    hooks.fetchOnSaleList = [] {};
    hooks.catalogRun = [] {};
    return hooks;
}

} // namespace pricewren
