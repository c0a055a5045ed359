#include "app/choices_wiring.h"
#include "app/list_wiring.h"
#include "app/startup_hooks.h"
#include "app/update_check.h"
#include "catalog/catalog_run.h"
#include "catalog/on_sale_list.h"
#include "platform/platform.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"
#include "support/globals/program_globals.h"
#include "ui/game_list_model.h"
#include "ui/list_painting.h"
#include "ui/main_window.h"
#include "ui/region_dialog.h"

#include <QTreeView>
#include <string>
#include <vector>

namespace pricewren {

// Binds the start-up sequence to the parts of the program that provide its steps.
namespace {

// The order the sort selector shows after a listing, which itself orders by sale.
constexpr int orderBySale = 3;

// The data region's price column says in its title that it is the data region.
void markDataRegionColumn(MainWindow& window) {
    for (const Region& region : regionTable()) {
        if (region.dataRegionName == globals().dataRegionName) {
            window.gameListModel().setDataRegionColumn(region.priceColumn);
        }
    }
}

} // namespace

StartupHooks makeStartupHooks(MainWindow& window, const UserChoices* remembered) {
    StartupHooks hooks;
    RegionChoice last;
    if (remembered != nullptr) {
        last = {remembered->dataRegion, remembered->nameLanguage};
    }
    hooks.showRegionDialog = [last, remember = remembered != nullptr] {
        const RegionChoice choice = askRegionAndLanguage(dataRegionNames(), nullptr, last);
        globals().dataRegionName = choice.dataRegionName;
        globals().nameLanguage = choice.nameLanguage;
        if (remember) {
            keepStartChoices(choice.dataRegionName, choice.nameLanguage);
        }
    };
    hooks.installListPainting = [&window] {
        installListPainting(*window.gameListView(), QColor(255, 255, 255), QColor(235, 106, 56),
                            true);
    };
    hooks.checkForUpdate = [] { checkForUpdate(); };
    hooks.deriveRegionCode = [&window] {
        globals().dataRegionCode = countryForDataRegion(globals().dataRegionName);
        markDataRegionColumn(window);
    };
    hooks.fetchOnSaleList = [&window] { fetchOnSaleList(window); };
    const bool sortAfterListing = remembered != nullptr && remembered->sortOrder != orderBySale;
    hooks.catalogRun = [&window, sortAfterListing] {
        catalogRun(window, {[&window] { loadRates(window); }});
        if (sortAfterListing) {
            platform::runOnGuiThread([&window] { sortGameList(window); });
        }
    };
    return hooks;
}

} // namespace pricewren
