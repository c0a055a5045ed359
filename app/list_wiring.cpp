#include "app/feature_wiring.h"
#include "app/main_window.h"

namespace pricewren {

void wireListInteraction(MainWindow& window) {
    (void)window;
}

} // namespace pricewren
