#include "app/feature_wiring.h"
#include "app/price_query_wiring.h"
#include "listui/selection_details.h"
#include "listui/store_page.h"
#include "app/list_wiring.h"
#include "prices/store_address_query.h"
#include "ui/main_window.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

namespace pricewren {

void wirePriceQuery(MainWindow& window) {
    PriceQueryWiring& query = priceQueryWiring(window);
    // Each showing of a run's cells shows the current game's new ranking; the run's progress
    // leaves the status bar for it.
    query.setDetailsHook([&window] {
        window.setControlText(statusBarLabel, "");
        showSelectionDetails(window);
    });

    // The query menu pops up over the game list (the window does that); its items act here.
    QObject::connect(window.queryPricesAction(), &QAction::triggered, &query,
                     [&query] { query.queryPrices(); });
    QObject::connect(window.queryByAddressAction(), &QAction::triggered, &query,
                     [&query] { query.queryByStoreAddress(); });
    QObject::connect(window.openStorePageAction(), &QAction::triggered, &window,
                     [&window] { openStorePage(window); });

    // A row that becomes the current row shows its details.
    if (QItemSelectionModel* selection = window.gameListView()->selectionModel()) {
        QObject::connect(selection, &QItemSelectionModel::currentRowChanged, &window,
                         [&window](const QModelIndex& current, const QModelIndex&) {
                             if (current.isValid()) {
                                 showSelectionDetails(window);
                             }
                         });
    }
}

} // namespace pricewren
