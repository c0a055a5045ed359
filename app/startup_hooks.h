#pragma once
// The pieces of the start-up sequence that other parts of the program provide. Each hook is
// called once, in the order of the start-up sequence; an empty hook is skipped.

#include <functional>

namespace pricewren {

class MainWindow;

struct StartupHooks {
    // Asks for the data region and the name language, modally, before the window is shown.
    std::function<void()> showRegionDialog;
    // Paints selected rows of the game list in the program's colours.
    std::function<void()> installListPainting;
    // Reads the maker's announcement and shows it; returns when its message is closed.
    std::function<void()> checkForUpdate;
    // Sets dataRegionCode from dataRegionName; start-up falls back to "TW" when it stays empty.
    std::function<void()> deriveRegionCode;
    // Fetches the on-sale paths; runs on a worker while the window waits with input disabled.
    std::function<void()> fetchOnSaleList;
    // The catalog thread's body.
    std::function<void()> catalogRun;
};

struct UserChoices;

// The hooks of the real program, bound to its main window. With the choices remembered from
// the last run, the dialog starts from them and the new answer is remembered, and the list is
// put in the remembered order once it is listed.
StartupHooks makeStartupHooks(MainWindow& window, const UserChoices* remembered = nullptr);

} // namespace pricewren
