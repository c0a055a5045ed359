#include "app/feature_wiring.h"
#include "app/list_wiring.h"
#include "app/price_query_wiring.h"
#include "app/price_views.h"
#include "listui/store_page.h"
#include "ui/main_window.h"

#include <QAction>
#include <QPushButton>

namespace pricewren {

void wirePriceQuery(MainWindow& window) {
    PriceQueryWiring& query = priceQueryWiring(window);
    // The views of the prices: derived again whenever the prices, the rates, the cost settings
    // or the display mode change, and for each new current row and selection.
    priceViewsOf(window);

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

    // The query menu pops up over the game list (the window does that); its items act here.
    QObject::connect(window.queryPricesAction(), &QAction::triggered, &query,
                     [&query] { query.queryPrices(); });
    QObject::connect(window.queryByAddressAction(), &QAction::triggered, &query,
                     [&query] { query.queryByStoreAddress(); });
    QObject::connect(window.openStorePageAction(), &QAction::triggered, &window,
                     [&window] { openStorePage(window); });
}

} // namespace pricewren
