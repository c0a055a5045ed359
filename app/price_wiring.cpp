#include "app/feature_wiring.h"
#include "app/main_window.h"

namespace pricewren {

void wirePriceQuery(MainWindow& window) {
    (void)window;
}

} // namespace pricewren
