#pragma once
// What the buyer really pays, wired to the window: the home currency, the card fee and the
// regions the buyer cannot use, read from Tarn.ini once (with a note in the status bar for what
// could not be taken as written), shown in the cost box and written back when the user
// changes them. The ranking, the export and the watch list read them from here.

#include "prices/landed_cost.h"

class QObject;

namespace pricewren {

class MainWindow;
class WindowOps;

void wireCost(MainWindow& window);

// Shows the basket of the selected games that have prices, soon (several calls in one turn of
// the event loop make one showing).
void scheduleBasket(MainWindow& window);

// The window's cost settings (the defaults for a window that was not wired).
CostSettings costSettingsOf(const QObject& window);
CostSettings costSettingsOf(const WindowOps& window);
CostSettings costSettingsOf(const MainWindow& window);

} // namespace pricewren
