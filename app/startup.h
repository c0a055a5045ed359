#pragma once
// The start-up sequence of the main window: what runs once it is made (before it is shown) and
// what runs from its first activation on: the on-sale list, the catalog, its listing into the
// window's list and the summary.

#include "app/background_work.h"
#include "app/startup_hooks.h"
#include "catalog/catalog_listing.h"
#include "catalog/catalog_run.h"
#include "catalog/on_sale_list.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace pricewren {

class GameList;
class MainWindow;

// The boxes of the start-up.
inline constexpr std::string_view noCatalogText = "商店数据加载失败,请重试!";
inline constexpr std::string_view noCatalogTitle = "错误";
inline constexpr std::string_view retryButton = "重试";
inline constexpr std::string_view quitButton = "退出";
// The caption while the start-up waits for the user to retry or quit.
inline constexpr std::string_view noCatalogCaption = "商店数据加载失败";
inline constexpr std::string_view localCatalogText = "最新商店数据加载失败,将使用本地数据";
inline constexpr std::string_view localCatalogTitle = "提示";
// The program's status when the user quits a start-up that found no catalog.
inline constexpr int noCatalogExitStatus = 1;

// The box of a start-up without any catalog: noCatalogText and, on a line of its own, why the
// download failed.
std::string noCatalogMessage(const CatalogFetch& fetch);
// The note of a start-up that lists a catalog other than the download: localCatalogText, or for
// the region's kept catalog the time it was downloaded.
std::string fallbackNote(const CatalogFetch& fetch);
inline constexpr std::string_view parseFailedText = "数据解析失败!";
inline constexpr std::string_view parseFailedTitle = "发生错误";
inline constexpr std::string_view freeGamesTitle = "本店招待 [限时免费]";

// Before the window is shown: the region dialog, version and title texts, list painting, the
// update check, a trip to the front, the data region's code; then `then` (showing the window).
// The update check answers later, so the steps after it run from its answer: with hooks that
// answer at once, everything has run when this returns.
void onWindowCreated(MainWindow& window, const StartupHooks& hooks,
                     std::function<void()> then = {});

// The start-up from the window's first activation on. It belongs to the window (a child of it):
// its workers are asked to stop and waited for when the window goes away, and nothing it
// posts back runs after that.
class StartupRun : public QObject {
public:
    StartupRun(MainWindow& window, StartupHooks hooks);
    ~StartupRun() override;
    StartupRun(const StartupRun&) = delete;
    StartupRun& operator=(const StartupRun&) = delete;

    // Window thread, at the first activation: once the window has painted (or a second has
    // passed), the on-sale list on a worker while the window takes no input, then the catalog.
    void start();
    // Window thread: the catalog alone, with an on-sale list already had.
    void startCatalog(OnSaleList onSale);
    // Whether the listing has been shown (summary, window enabled, free-games message closed).
    bool listed() const { return listed_; }

private:
    // The on-sale list on a worker while the window takes no input, then the catalog.
    void fetchOnSale();
    void onSaleFetched(OnSaleList onSale);
    void catalogFetched(CatalogFetch fetch);
    // No catalog anywhere: the user retries (the download, and the on-sale list when it gave
    // nothing either) or quits.
    void offerRetry(const CatalogFetch& fetch);
    void retry();
    void startListing();
    void listingEnded(CatalogListing listing);
    void showListing();
    // The parse-failure message, then the program's end.
    [[noreturn]] void unreadableCatalog();
    [[noreturn]] void endProgram(int status = 0);
    CaptionFn captionPoster(const BackgroundWork& work);

    MainWindow& window_;
    StartupHooks hooks_;
    OnSaleList onSale_;
    CatalogSource source_;
    std::shared_ptr<CatalogFetch> fetch_;
    std::vector<std::string> labels_; // the type label of every row, top to bottom
    CatalogListing listing_;
    std::unique_ptr<QObject> inputHold_;
    bool listed_ = false;
    BackgroundWork onSaleWork_{this};
    BackgroundWork catalogWork_{this};
    BackgroundWork listingWork_{this};
};

// Runs onWindowCreated now (`then` shows the window) and starts a StartupRun (a child of the
// window) at the window's first activation.
void installStartup(MainWindow& window, StartupHooks hooks, std::function<void()> then = {});

// Calls next on the window's thread once the window has painted its present state (it is asked
// to repaint), or after maxMs, whichever comes first; never when the window is gone by then.
// Nothing waits meanwhile: the window thread goes on with its events.
void afterWindowPainted(QWidget& window, int maxMs, std::function<void()> next);
// Milliseconds spent so far between an afterWindowPainted and its next (benchmarks, tests).
double paintWaitTotalMs();

// Orders the list with the offers on sale (an "S" in the type label) first, keeping the order
// among equal rows, selection and the current row on their rows. labels[i] is row i's type
// label; rows beyond them are read from the list.
void orderBySale(GameList& list, const std::vector<std::string>& labels);

// Lists a catalog into the list on the calling thread, in the listing's batches (tools and
// benchmarks). Returns the type label of every row of the list afterwards; empty when the text
// does not parse.
std::vector<std::string> listCatalogInto(GameList& list, LargeText catalogText,
                                         const OnSalePaths& onSale);

} // namespace pricewren
