#include "app/feature_wiring.h"
#include "app/list_wiring.h"
#include "app/price_query_wiring.h"
#include "listui/selection_details.h"
#include "listui/store_page.h"
#include "prices/store_address_query.h"
#include "ui/main_window.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

namespace pricewren {

void wirePriceQuery(MainWindow& window) {
    PriceQueryWiring& query = priceQueryWiring(window);
    // Each showing of a run's cells shows the current game's new ranking.
    query.setDetailsHook([&window] { showSelectionDetails(window); });

    // While a run is out the window offers 取消, and the query commands wait for its end.
    if (auto* cancel = qobject_cast<QPushButton*>(window.control(cancelQueryButtonName))) {
        QObject::connect(cancel, &QPushButton::clicked, &query, [&query] { query.cancel(); });
        QObject::connect(&query, &PriceQueryWiring::busyChanged, cancel,
                         [cancel](bool busy) { cancel->setVisible(busy); });
    }
    QObject::connect(&query, &PriceQueryWiring::busyChanged, &window, [&window](bool busy) {
        window.queryPricesAction()->setEnabled(!busy);
        window.queryByAddressAction()->setEnabled(!busy);
    });

    // Another display mode: every priced row is written again in it, from the kept prices.
    for (const char* mode : {"rmbonly", "sourceonly", "sourceandrmb"}) {
        if (auto* button = qobject_cast<QRadioButton*>(window.control(mode))) {
            QObject::connect(button, &QRadioButton::toggled, &query, [&query](bool checked) {
                if (checked) {
                    query.redrawPricedRows();
                }
            });
        }
    }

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
