#include "app/startup_hooks.h"
#include "app/update_check.h"
#include "catalog/catalog_run.h"
#include "catalog/on_sale_list.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"
#include "support/globals/program_globals.h"
#include "ui/list_painting.h"
#include "ui/main_window.h"
#include "ui/region_dialog.h"

#include <QTreeView>
#include <string>
#include <vector>

namespace pricewren {

// Binds the start-up sequence to the parts of the program that provide its steps.
StartupHooks makeStartupHooks(MainWindow& window) {
    StartupHooks hooks;
    hooks.showRegionDialog = [] {
        const RegionChoice choice = askRegionAndLanguage(dataRegionNames());
        globals().dataRegionName = choice.dataRegionName;
        globals().nameLanguage = choice.nameLanguage;
    };
    hooks.installListPainting = [&window] {
        installListPainting(*window.gameListView(), QColor(255, 255, 255), QColor(235, 106, 56),
                            true);
    };
    hooks.checkForUpdate = [] { checkForUpdate(); };
    hooks.deriveRegionCode = [] {
        globals().dataRegionCode = countryForDataRegion(globals().dataRegionName);
    };
    hooks.fetchOnSaleList = [&window] { fetchOnSaleList(window); };
    hooks.catalogRun = [&window] { catalogRun(window, {[&window] { loadRates(window); }}); };
    return hooks;
}

} // namespace pricewren
