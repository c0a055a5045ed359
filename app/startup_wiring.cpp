#include "app/choices_wiring.h"
#include "app/list_wiring.h"
#include "app/rate_wiring.h"
#include "app/settings_wiring.h"
#include "app/startup_hooks.h"
#include "app/update_check.h"
#include "listui/sort_game_list.h"
#include "prices/region_table.h"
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
constexpr int orderBySaleChoice = 3;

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
    const std::shared_ptr<SettingsFile> settings = windowSettings(window);
    hooks.showRegionDialog = [last, remember = remembered != nullptr, settings] {
        const RegionChoice choice = askRegionAndLanguage(dataRegionNames(), nullptr, last);
        globals().dataRegionName = choice.dataRegionName;
        globals().nameLanguage = choice.nameLanguage;
        if (remember) {
            keepStartChoices(*settings, choice.dataRegionName, choice.nameLanguage);
        }
    };
    hooks.installListPainting = [&window] {
        installListPainting(*window.gameListView(), QColor(255, 255, 255), QColor(235, 106, 56),
                            true);
    };
    hooks.checkForUpdate = [&window](std::function<void()> done) {
        checkForUpdate(window, std::move(done));
    };
    hooks.deriveRegionCode = [&window] {
        globals().dataRegionCode = countryForDataRegion(globals().dataRegionName);
        markDataRegionColumn(window);
    };
    // The store's address is read at each fetch, as the catalog's is, so that a retry asks
    // the same store for both.
    hooks.fetchOnSaleList = [](std::stop_token stop, const CaptionFn& progress) {
        return fetchOnSaleList(endpoint(Service::StoreApi), stop, progress);
    };
    hooks.fetchCatalog = [](const CatalogSource& source, std::stop_token stop,
                            const CaptionFn& progress) {
        return fetchCatalog(source, stop, progress);
    };
    hooks.loadRates = [&window, settings] { loadRates(window, settings->settings().rates); };
    if (remembered != nullptr && remembered->sortOrder != orderBySaleChoice) {
        hooks.afterListing = [&window] { sortGameList(window); };
    }
    return hooks;
}

} // namespace pricewren
