#pragma once
// The start-up sequence of the main window: what runs once it is made (before it is shown) and
// what runs at its first activation.

#include "app/startup_hooks.h"

namespace pricewren {

class MainWindow;

// Before the window is shown: the region dialog, version and title texts, list painting, the
// update check, a trip to the front, the data region's code.
void onWindowCreated(MainWindow& window, const StartupHooks& hooks);

// At the first activation: a pause with the window live, the on-sale list while the window
// waits, then the catalog thread.
void onFirstActivated(MainWindow& window, const StartupHooks& hooks);

// Runs onWindowCreated now and connects onFirstActivated to the window's first activation.
void installStartup(MainWindow& window, StartupHooks hooks);

} // namespace pricewren
