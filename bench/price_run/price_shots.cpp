/*
 * Prices a listed demo catalog in a fresh offscreen window and saves two PNG pictures of it.
 * savePricedListShots empties the shared price table, lists the store's catalog, selects up to
 * twelve rows and sets each region's rate from the store's demo rate. It then queries prices and
 * grabs the window, checks the "sourceandrmb" control, and queries and grabs again. runAndWait
 * blocks by spinning the event loop until the query ends.
 */
#include "bench/price_run/price_shots.h"

#include "app/price_query_wiring.h"
#include "app/price_views.h"
#include "app/rate_wiring.h"
#include "app/startup.h"
#include "catalog/catalog_listing.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"
#include "support/globals/program_globals.h"
#include "tools/demo_store/demo_pages.h"
#include "tools/demo_store/demo_store.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <cstdio>

namespace pricewren {

namespace {

// Waits in slices of at most 5 ms while the query runs, then processes once more so results posted
// at its end are handled before a grab.
void runAndWait(MainWindow& window) {
    queryPrices(window);
    QEventLoop loop;
    while (priceQueryRunning()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QApplication::processEvents();
}

bool grab(MainWindow& window, const std::string& path) {
    // Handles pending repaints so the picture shows the last derived cells.
    QApplication::processEvents();
    if (!window.grab().save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "price_run: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("# picture %s\n", path.c_str());
    return true;
}

} // namespace

bool savePricedListShots(DemoStore& store, const std::string& folder) {
    // Zero delay keeps the pictures from waiting on the store's rating delay; the store keeps this
    // setting after return.
    store.setRatingDelay(0);
    globals().priceTable.clear();
    MainWindow window;
    window.show();
    listCatalogInto(window.gameList(), LargeText(store.catalog(true).json), OnSalePaths());
    GameList& list = window.gameList();
    for (int row = 0; row < 12 && row < list.rowCount(); ++row) {
        list.selectRow(row);
    }
    list.setCurrentRow(0);
    for (const Region& region : regionTable()) {
        const double rate = demoRate(RateSite::Ip138, std::string(region.currencyCode));
        rateUpdaterOf(window).setRate(static_cast<std::size_t>(region.index - 1),
                                      formatNumber(roundHalfAway(rate, 2)));
    }

    runAndWait(window);
    if (!grab(window, folder + "/prices-rmbonly.png")) {
        return false;
    }
    // When the control is missing or not a button, the second run and picture stay in the first
    // mode.
    if (auto* both = qobject_cast<QAbstractButton*>(window.control("sourceandrmb"))) {
        both->setChecked(true);
    }
    runAndWait(window);
    return grab(window, folder + "/prices-sourceandrmb.png");
}

} // namespace pricewren
