#include "app/startup.h"

#include "catalog/kept_catalog.h"
#include "platform/platform.h"
#include "support/core/program_version.h"
#include "support/core/texts.h"
#include "support/globals/program_globals.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <utility>

namespace pricewren {

namespace {

void call(const std::function<void()>& hook) {
    if (hook) {
        hook();
    }
}

constexpr const char* defaultRegionCode = "TW";
// The most the first activation waits for the window to be on screen before the on-sale list.
constexpr int firstActivationPauseMs = 1000;
// The most the listing waits for the window to show its state, before the parse and before the
// sale order.
constexpr int listingPauseMs = 500;

std::atomic<long long> paintWaitMicros{0};

// Holds one afterWindowPainted: watches the window's paints and calls its function once, after
// the first paint that has been done or when the bound has passed. A child of the window, so it
// goes (and its function with it) when the window does.
class PaintWait : public QObject {
public:
    PaintWait(QWidget& window, int maxMs, std::function<void()> next)
        : QObject(&window), window_(&window), next_(std::move(next)) {
        clock_.start();
        window.installEventFilter(this);
        QTimer::singleShot(maxMs, this, [this] { finish(); });
        window.update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint) {
            // The paint counts once it has been done: the call comes from the event loop after
            // the paint event, when the painted frame has gone to the screen.
            QMetaObject::invokeMethod(
                this, [this] { finish(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void finish() {
        if (!next_) {
            return;
        }
        paintWaitMicros += clock_.nsecsElapsed() / 1000;
        window_->removeEventFilter(this);
        std::function<void()> next = std::exchange(next_, nullptr);
        deleteLater();
        next();
    }

    QWidget* window_;
    std::function<void()> next_;
    QElapsedTimer clock_;
};

// Swallows user input aimed at one window while it lives, so that the window keeps painting and
// looks as usual but cannot start anything.
class InputHold : public QObject {
public:
    explicit InputHold(QWidget& window) : window_(&window) {
        if (qApp != nullptr) {
            qApp->installEventFilter(this);
        }
    }
    ~InputHold() override {
        if (qApp != nullptr) {
            qApp->removeEventFilter(this);
        }
    }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isInput(event->type()) || window_.isNull()) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget != nullptr && (widget == window_ || window_->isAncestorOf(widget));
    }

private:
    static bool isInput(QEvent::Type type) {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }

    QPointer<QWidget> window_;
};

} // namespace

void afterWindowPainted(QWidget& window, int maxMs, std::function<void()> next) {
    new PaintWait(window, maxMs, std::move(next));
}

double paintWaitTotalMs() {
    return static_cast<double>(paintWaitMicros.load()) / 1000.0;
}

void onWindowCreated(MainWindow& window, const StartupHooks& hooks, std::function<void()> then) {
    ProgramGlobals& g = globals();
    call(hooks.showRegionDialog);
    g.versionText = std::string(kProgramVersion);
    // The title keeps the window's first caption as its head; the caption shown stays as it is.
    g.titleText = concatTexts({window.caption(), g.versionText});
    call(hooks.installListPainting);
    auto afterUpdate = [&window, deriveRegionCode = hooks.deriveRegionCode,
                        then = std::move(then)] {
        ProgramGlobals& globalsNow = globals();
        window.setAlwaysOnTop(true);
        window.setAlwaysOnTop(false);
        globalsNow.dataRegionCode.clear();
        call(deriveRegionCode);
        if (globalsNow.dataRegionCode.empty()) {
            globalsNow.dataRegionCode = defaultRegionCode;
        }
        call(then);
    };
    if (hooks.checkForUpdate) {
        hooks.checkForUpdate(std::move(afterUpdate));
    } else {
        afterUpdate();
    }
}

StartupRun::StartupRun(MainWindow& window, StartupHooks hooks)
    : QObject(&window), window_(window), hooks_(std::move(hooks)) {}

StartupRun::~StartupRun() {
    // Every worker is asked first, so that they end side by side.
    onSaleWork_.requestStop();
    catalogWork_.requestStop();
    listingWork_.requestStop();
    onSaleWork_.stopAndWait();
    catalogWork_.stopAndWait();
    listingWork_.stopAndWait();
}

CaptionFn StartupRun::captionPoster(const BackgroundWork& work) {
    return [this, &work](std::string caption) {
        work.post([this, caption = std::move(caption)] { window_.setCaption(caption); });
    };
}

void StartupRun::start() {
    // The pause is there so that the window appears and paints before the work begins; it has
    // done its job once the window has painted (exposed, on screen), which is usually long
    // before the bound.
    afterWindowPainted(window_, firstActivationPauseMs, [this] { fetchOnSale(); });
}

void StartupRun::fetchOnSale() {
    if (!hooks_.fetchOnSaleList) {
        startCatalog({});
        return;
    }
    inputHold_ = std::make_unique<InputHold>(window_);
    // An earlier run's body has handed its result over already: it has returned, or is about
    // to, and only its thread is left to reclaim.
    onSaleWork_.stopAndWait();
    onSaleWork_.start([this](std::stop_token stop) {
        auto list = std::make_shared<OnSaleList>();
        try {
            *list = hooks_.fetchOnSaleList(stop, captionPoster(onSaleWork_));
        } catch (const std::exception& e) {
            // The list only marks offers on sale: the start-up goes on without it.
            std::fprintf(stderr, "pricewren: the on-sale list failed: %s\n", e.what());
            *list = OnSaleList();
        }
        if (!stop.stop_requested()) {
            onSaleWork_.post([this, list] { onSaleFetched(std::move(*list)); });
        }
    });
}

void StartupRun::onSaleFetched(OnSaleList onSale) {
    inputHold_.reset();
    startCatalog(std::move(onSale));
}

void StartupRun::startCatalog(OnSaleList onSale) {
    onSale_ = std::move(onSale);
    if (!hooks_.fetchCatalog) {
        return;
    }
    const ProgramGlobals& g = globals();
    source_.regionCode = g.dataRegionCode;
    source_.nameLanguage = g.nameLanguage;
    source_.store = endpoint(Service::StoreApi);
    source_.dataFolder = platform::dataFolder();
    catalogWork_.stopAndWait(); // as for the on-sale list: only a retry finds an earlier body
    catalogWork_.start([this, source = source_](std::stop_token stop) {
        auto fetch = std::make_shared<CatalogFetch>();
        try {
            *fetch = hooks_.fetchCatalog(source, stop, captionPoster(catalogWork_));
        } catch (const std::exception& e) {
            // Whatever broke the download (memory, say), the catalog counts as unreadable.
            std::fprintf(stderr, "pricewren: getting the catalog failed: %s\n", e.what());
            if (!stop.stop_requested()) {
                catalogWork_.post([this] { unreadableCatalog(); });
            }
            return;
        }
        if (!stop.stop_requested()) {
            catalogWork_.post([this, fetch] { catalogFetched(std::move(*fetch)); });
        }
    });
}

void StartupRun::catalogFetched(CatalogFetch fetch) {
    switch (fetch.origin) {
    case CatalogOrigin::Stopped:
        return;
    case CatalogOrigin::None:
        offerRetry(fetch);
        return;
    case CatalogOrigin::Kept:
    case CatalogOrigin::LocalFile:
        ui::messageBox(fallbackNote(fetch), localCatalogTitle);
        break;
    case CatalogOrigin::Download:
        break;
    }
    fetch_ = std::make_shared<CatalogFetch>(std::move(fetch));
    window_.setCaption(loadingCaption);
    window_.setWindowEnabled(false);
    try {
        call(hooks_.loadRates);
    } catch (const std::exception& e) {
        // Whatever broke here, the window must not stay disabled with a loading caption: the
        // catalog counts as unreadable.
        std::fprintf(stderr, "pricewren: loading the rates failed: %s\n", e.what());
        unreadableCatalog();
    }
    // The disabled window with its rates is on screen before the parse begins.
    afterWindowPainted(window_, listingPauseMs, [this] { startListing(); });
}

void StartupRun::offerRetry(const CatalogFetch& fetch) {
    window_.setCaption(noCatalogCaption);
    ui::choiceBox(noCatalogMessage(fetch), noCatalogTitle,
                  {std::string(retryButton), std::string(quitButton)}, ui::Icon::Error, this,
                  [this](int button) {
                      if (button == 0) {
                          retry();
                      } else {
                          endProgram(noCatalogExitStatus);
                      }
                  });
}

void StartupRun::retry() {
    // A store that was down for the catalog was most likely down for the on-sale list too:
    // without the store's total, that list is asked for again first.
    if (onSale_.total.empty() && hooks_.fetchOnSaleList) {
        fetchOnSale();
    } else {
        startCatalog(std::move(onSale_));
    }
}

void StartupRun::startListing() {
    // Rows the list already holds count for the duplicate test and the order.
    GameList& list = window_.gameList();
    labels_ = list.columnTexts(column::typeLabel);
    std::vector<std::string> listedIds = list.columnTexts(column::offerId);
    listingWork_.start([this, listedIds = std::move(listedIds)](std::stop_token stop) {
        ListingSink sink;
        sink.caption = captionPoster(listingWork_);
        sink.rows = [this](std::vector<GameRow> rows) {
            listingWork_.post(
                [this, batch = std::make_shared<std::vector<GameRow>>(std::move(rows))] {
                    window_.gameList().appendRows(std::move(*batch));
                });
        };
        auto listing = std::make_shared<CatalogListing>();
        try {
            *listing = listCatalog(std::move(fetch_->text), onSale_.paths, listedIds, stop, sink);
        } catch (const std::exception& e) {
            // A listing that broke (memory, a reader's fault) counts as a catalog that does not
            // parse: the window must not stay disabled with a loading caption.
            std::fprintf(stderr, "pricewren: the listing failed: %s\n", e.what());
            *listing = CatalogListing();
        }
        if (stop.stop_requested()) {
            return;
        }
        // Read before the listing is handed over: the window thread moves it from then on.
        const bool complete = listing->complete;
        listingWork_.post([this, listing] { listingEnded(std::move(*listing)); });
        // The download is kept for this region's next start without the store. The listing
        // does not need the file, so it is written once the rows are on their way.
        if (complete) {
            keepDownload(source_, *fetch_);
        }
    });
}

void StartupRun::listingEnded(CatalogListing listing) {
    if (!listing.parsed) {
        unreadableCatalog();
    }
    if (!listing.complete) {
        return;
    }
    labels_.insert(labels_.end(), std::make_move_iterator(listing.labels.begin()),
                   std::make_move_iterator(listing.labels.end()));
    listing.labels.clear();
    listing_ = std::move(listing);
    // The new rows are on screen before the sale order.
    afterWindowPainted(window_, listingPauseMs, [this] { showListing(); });
}

void StartupRun::showListing() {
    GameList& list = window_.gameList();
    orderBySale(list, labels_);
    if (list.rowCount() > 0) {
        list.setCurrentRow(0);
    }
    window_.setCaption(summaryCaption(globals().titleText, listing_.counts, onSale_.total));
    window_.setWindowEnabled(true);
    listed_ = true;
    if (!listing_.freeGames.empty()) {
        ui::messageBox(freeGamesMessage(listing_.freeGames), freeGamesTitle);
    }
    call(hooks_.afterListing);
}

void StartupRun::unreadableCatalog() {
    ui::messageBox(parseFailedText, parseFailedTitle);
    endProgram();
}

void StartupRun::endProgram(int status) {
    // The start-up cannot go on without a catalog: the program ends as its exit button ends it,
    // from the window thread.
    platform::endProgram(status);
}

std::string noCatalogMessage(const CatalogFetch& fetch) {
    const std::string cause = downloadProblemText(fetch);
    return cause.empty() ? std::string(noCatalogText)
                         : concatTexts({noCatalogText, "\n原因: ", cause});
}

std::string fallbackNote(const CatalogFetch& fetch) {
    if (fetch.origin == CatalogOrigin::Kept && fetch.keptAt) {
        const std::string when = localMinuteText(*fetch.keptAt);
        if (!when.empty()) {
            return concatTexts({"最新商店数据加载失败,将使用 ", when, " 下载的本地数据"});
        }
    }
    return std::string(localCatalogText);
}

void installStartup(MainWindow& window, StartupHooks hooks, std::function<void()> then) {
    onWindowCreated(window, hooks, std::move(then));
    auto* run = new StartupRun(window, std::move(hooks));
    QObject::connect(&window, &MainWindow::firstActivated, run, [run] { run->start(); });
}

void orderBySale(GameList& list, const std::vector<std::string>& labels) {
    const int rows = list.rowCount();
    std::vector<std::string> all(
        labels.begin(), labels.begin() + std::min<std::ptrdiff_t>(
                                             static_cast<std::ptrdiff_t>(labels.size()), rows));
    for (int row = static_cast<int>(all.size()); row < rows; ++row) {
        all.push_back(list.cell(row, column::typeLabel));
    }
    list.setItemValues(saleOrderKeys(all));
    // Larger keys first.
    list.sort([](std::intptr_t a, std::intptr_t b) { return a > b ? -1 : (a < b ? 1 : 0); });
}

std::vector<std::string> listCatalogInto(GameList& list, LargeText catalogText,
                                         const OnSalePaths& onSale) {
    std::vector<std::string> labels = list.columnTexts(column::typeLabel);
    ListingSink sink;
    sink.rows = [&list](std::vector<GameRow> rows) { list.appendRows(std::move(rows)); };
    CatalogListing listing =
        listCatalog(std::move(catalogText), onSale, list.columnTexts(column::offerId), {}, sink);
    if (!listing.parsed) {
        return {};
    }
    labels.insert(labels.end(), listing.labels.begin(), listing.labels.end());
    return labels;
}

} // namespace pricewren
