#pragma once
// What the buyer really pays, wired to the window: the home currency, the card fee and the
// regions the buyer cannot use, read from Tarn.ini once (with a note in the status bar for what
// could not be taken as written), shown in the cost box and written back when the user
// changes them. The price views, the export and the watch list read them from here.

#include "prices/landed_cost.h"

#include <QObject>
#include <utility>

namespace pricewren {

class CostBox;
class MainWindow;

// The window's cost settings: a child of the window, made by wireCost.
class CostWiring : public QObject {
    Q_OBJECT

public:
    explicit CostWiring(MainWindow& window);

    const CostSettings& settings() const { return settings_; }
    // The settings read at the start, before anything shows a price.
    void setInitial(CostSettings settings) { settings_ = std::move(settings); }
    // The user changed the box: its settings are kept, written to Tarn.ini and announced.
    void takeFromBox(CostBox& box);

signals:
    // The user changed the settings (they are kept by then).
    void changed();

private:
    MainWindow& window_;
    CostSettings settings_;
};

void wireCost(MainWindow& window);

// The cost wiring of the window; made on first use.
CostWiring& costWiringOf(MainWindow& window);
// The window's cost settings (the defaults until the settings are read).
inline const CostSettings& costSettingsOf(MainWindow& window) {
    return costWiringOf(window).settings();
}

} // namespace pricewren
