#pragma once
// The pieces of the start-up sequence that other parts of the program provide. Each hook is
// called once, in the order of the start-up sequence; an empty hook is skipped.

#include "catalog/catalog_run.h"
#include "catalog/on_sale_list.h"

#include <functional>
#include <stop_token>
#include <string>

namespace pricewren {

class MainWindow;

// Shows a caption in the window (from any thread: it is posted to the window's thread).
using CaptionFn = std::function<void(std::string caption)>;

struct StartupHooks {
    // Asks for the data region and the name language, modally, before the window is shown.
    std::function<void()> showRegionDialog;
    // Paints selected rows of the game list in the program's colours.
    std::function<void()> installListPainting;
    // Reads the maker's announcement and shows it, then calls its argument (on the window
    // thread, once its message is closed); the start-up goes on from there.
    std::function<void(std::function<void()> done)> checkForUpdate;
    // Sets dataRegionCode from dataRegionName; start-up falls back to "TW" when it stays empty.
    std::function<void()> deriveRegionCode;
    // Fetches the on-sale list; runs on a worker of the start-up while the window takes no
    // input. Its paths mark the listed offers on sale; its total goes into the summary.
    std::function<OnSaleList(std::stop_token stop, const CaptionFn& progress)> fetchOnSaleList;
    // Gets the catalog; runs on a worker of the start-up once the on-sale list is in. Without
    // it the start-up ends with the on-sale list.
    std::function<CatalogFetch(const CatalogSource& source, std::stop_token stop,
                               const CaptionFn& progress)>
        fetchCatalog;
    // Window thread: puts the stored exchange rates into the rate fields, once the window has
    // been disabled for the listing.
    std::function<void()> loadRates;
    // Window thread: the last step, after the summary and the free-games message.
    std::function<void()> afterListing;
};

struct UserChoices;

// The hooks of the real program, bound to its main window. With the choices remembered from
// the last run, the dialog starts from them and the new answer is remembered, and the list is
// put in the remembered order once it is listed.
StartupHooks makeStartupHooks(MainWindow& window, const UserChoices* remembered = nullptr);

} // namespace pricewren
