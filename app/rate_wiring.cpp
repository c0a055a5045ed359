#include "app/feature_wiring.h"
#include "prices/region_table.h"
#include "rates/rate_sources.h"
#include "rates/rate_update.h"
#include "ui/main_window.h"

#include <QLineEdit>
#include <QPushButton>

namespace pricewren {

void wireRates(MainWindow& window) {
    if (auto* button = qobject_cast<QPushButton*>(window.control(rateUpdateButton))) {
        QObject::connect(button, &QPushButton::clicked, &window,
                         [&window] { startRateUpdate(window); });
    }
    for (const Region& region : regionTable()) {
        auto* field = qobject_cast<QLineEdit*>(window.control(region.rateFieldName));
        if (field == nullptr) {
            continue;
        }
        // The fields are only 32 pixels wide: a rate put in by the program shows its first
        // digits, not its last ones ("186.5", not "86.58"). What the user types is left alone.
        QObject::connect(field, &QLineEdit::textChanged, field, [field] {
            if (!field->hasFocus()) {
                field->setCursorPosition(0);
            }
        });
    }
}

} // namespace pricewren
