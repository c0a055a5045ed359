#include "app/feature_wiring.h"
#include "app/list_wiring.h"
#include "prices/price_query.h"
#include "prices/store_address_query.h"
#include "ui/main_window.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

namespace pricewren {

void wirePriceQuery(MainWindow& window) {
    // The end of a run shows the current game's new ranking; its progress leaves the status bar.
    setPriceRunEndHook([](WindowOps& ops) {
        ops.setControlText(statusBarLabel, "");
        showSelectionDetails(ops);
    });

    // The query menu pops up over the game list (the window does that); its items act here.
    QObject::connect(window.queryPricesAction(), &QAction::triggered, &window,
                     [&window] { queryPrices(window); });
    QObject::connect(window.queryByAddressAction(), &QAction::triggered, &window,
                     [&window] { queryByStoreAddress(window); });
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
