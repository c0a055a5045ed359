#include "app/feature_wiring.h"
#include "rates/rate_sources.h"
#include "rates/rate_update.h"
#include "ui/main_window.h"

#include <QPushButton>

namespace pricewren {

void wireRates(MainWindow& window) {
    if (auto* button = qobject_cast<QPushButton*>(window.control(rateUpdateButton))) {
        QObject::connect(button, &QPushButton::clicked, &window,
                         [&window] { startRateUpdate(window); });
    }
}

} // namespace pricewren
