#include "app/watch_wiring.h"

#include "app/background_work.h"
#include "app/cost_wiring.h"
#include "app/price_history_wiring.h"
#include "app/rate_wiring.h"
#include "app/settings_wiring.h"
#include "platform/platform.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"
#include "support/core/remote_text.h"
#include "support/globals/program_globals.h"
#include "ui/alert_log_view.h"
#include "ui/cost_box.h"
#include "ui/list_painting.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/rate_field.h"
#include "ui/watch_window.h"
#include "watch/alert_delivery.h"
#include "watch/desktop_notifier.h"
#include "watch/watch_check.h"
#include "watch/watch_csv.h"
#include "watch/watch_settings.h"
#include "watch/watch_store.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

namespace pricewren {

namespace {

// A body's last act is to post its answer, and that answer may start the next body at once:
// the thread can still be returning then, for a moment, and is waited for rather than the
// start lost. Only for a work whose last body has posted its answer.
void startNext(BackgroundWork& work, BackgroundWork::Body body) {
    if (!work.start(body)) {
        work.stopAndWait();
        work.start(std::move(body));
    }
}

// Games just added whose cheapest region the status line names; for more it points to the watch
// window.
constexpr std::size_t kGamesNamedAfterAdding = 3;

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

WatchWiring::WatchWiring(MainWindow& window, PriceHistoryWiring& history)
    : QObject(&window), window_(window), reader_(std::make_unique<BackgroundWork>(this)),
      checker_(std::make_unique<BackgroundWork>(this)),
      importer_(std::make_unique<BackgroundWork>(this)), history_(history.history()) {
    setObjectName(QStringLiteral("watchList"));
    // The file is made only when the first game is added: a program that never watches
    // anything leaves the data folder as it was.
    store_ = std::make_shared<WatchStore>(platform::dataFolder(), false);

    QMenu* menu = window_.queryMenu();
    menu->addSeparator();
    addItem_ = menu->addAction(QStringLiteral("加入关注列表"));
    removeItem_ = menu->addAction(QStringLiteral("移出关注列表"));
    openItem_ = menu->addAction(QStringLiteral("关注列表"));
    // The menu shows the key; the window's own shortcut below answers it (the item's only
    // while the menu is open, so the two never compete).
    openItem_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    openItem_->setShortcutContext(Qt::WidgetShortcut);
    connect(addItem_, &QAction::triggered, this, [this] { addSelected(); });
    connect(removeItem_, &QAction::triggered, this, [this] { removeSelected(); });
    connect(openItem_, &QAction::triggered, this, [this] { openWatchWindow(); });
    auto* shortcut = new QShortcut(openItem_->shortcut(), &window_);
    connect(shortcut, &QShortcut::activated, this, [this] { openWatchWindow(); });

    reloadWatched();
    setRowMarker(*window_.gameListView(),
                 [this](const QString& offerId) { return isWatched(offerId.toStdString()); });

    // Automatic checks: once the catalog is listed (the window is enabled again with rows in
    // its list), and every few hours while the program runs.
    window_.installEventFilter(this);
    const WatchSettings settings = windowSettings(window_)->settings().watch;
    if (settings.checkHours > 0) {
        // The interval (up to a month) is kept in 64-bit milliseconds; the timer itself ticks at
        // most hourly, since a Qt timer's interval is an int of milliseconds.
        checkEveryMs_ = static_cast<std::int64_t>(settings.checkHours * 3600.0 * 1000.0);
        timer_ = new QTimer(this);
        timer_->setInterval(std::chrono::milliseconds(
            std::min<std::int64_t>(checkEveryMs_, std::int64_t{3600} * 1000)));
        connect(timer_, &QTimer::timeout, this, [this] {
            if (!sinceCheck_.isValid() || sinceCheck_.elapsed() >= checkEveryMs_) {
                sinceCheck_.start();
                startCheck();
            }
        });
    }
    for (const std::string& note : settings.notes) {
        window_.setStatusText(note);
        std::fprintf(stderr, "pricewren: %s\n", note.c_str());
    }
}

WatchWiring::~WatchWiring() {
    // A check ends at once (its requests are stopped); the reads end after the game at hand.
    checker_->requestStop();
    reader_->requestStop();
    importer_->requestStop();
    checker_.reset();
    reader_.reset();
    importer_.reset();
}

bool WatchWiring::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::EnabledChange && window_.isEnabled() &&
        !checkedAfterListing_ && window_.gameList().rowCount() > 0) {
        checkedAfterListing_ = true;
        if (timer_ != nullptr) {
            sinceCheck_.start();
            timer_->start();
        }
        QMetaObject::invokeMethod(
            this, [this] { startCheck(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

std::shared_ptr<WatchStore> WatchWiring::storeForWriting() {
    if (!store_->isOpen() && !checking_) {
        store_ = std::make_shared<WatchStore>(platform::dataFolder(), true);
    }
    return store_->isOpen() ? store_ : nullptr;
}

void WatchWiring::addSelected() {
    const std::shared_ptr<WatchStore> store = storeForWriting();
    if (!store) {
        note("关注列表无法保存(" + std::string(historyFileName) + " 无法打开或写入)");
        return;
    }
    GameList& list = window_.gameList();
    const std::string region = globalsReady() ? globals().dataRegionCode : std::string();
    const std::string language = globalsReady() ? globals().nameLanguage : std::string();
    std::vector<std::string> added;
    std::string firstName;
    int already = 0;
    int failed = 0;
    for (int row : list.selectedRows()) {
        WatchItem item;
        item.offerId = list.cell(row, column::offerId);
        item.name = list.cell(row, column::displayName);
        if (item.name.empty()) {
            item.name = list.cell(row, column::itemName);
        }
        item.dataRegion = region;
        item.nameLanguage = language;
        item.addedMs = nowMs();
        if (item.offerId.empty()) {
            continue;
        }
        if (store->contains(item.offerId)) {
            ++already;
        } else if (store->add(item)) {
            if (added.empty()) {
                firstName = item.name.empty() ? item.offerId : item.name;
            }
            added.push_back(item.offerId);
        } else {
            ++failed;
        }
    }
    reloadWatched();
    refreshWindow();

    std::string said;
    if (added.size() == 1) {
        said = "已加入关注列表: " + cutText(plainRemoteText(firstName), kShownNameLength);
    } else if (!added.empty()) {
        said =
            "已加入关注列表: " + formatInteger(static_cast<std::int64_t>(added.size())) + " 个游戏";
    }
    if (already > 0) {
        said += std::string(said.empty() ? "" : ";") +
                (already == 1 && added.empty() && failed == 0
                     ? std::string("这个游戏已在关注列表中")
                     : formatInteger(already) + " 个游戏已在关注列表中");
    }
    if (failed > 0) {
        said += std::string(said.empty() ? "" : ";") + formatInteger(failed) +
                " 个游戏无法加入关注列表";
    }
    if (!added.empty()) {
        // The new games are priced at once, on their own, so that their rows show figures
        // without waiting for the next check of the whole list.
        if (ratesMissing()) {
            said += ";没有汇率,暂未检查价格";
        } else {
            startCheckOf(std::move(added));
            said += checking_ ? ",正在检查价格…" : "";
        }
    }
    if (!said.empty()) {
        note(said);
    }
}

void WatchWiring::removeSelected() {
    if (removalQuestion_ != nullptr && removalQuestion_->isVisible()) {
        removalQuestion_->raise();
        return;
    }
    GameList& list = window_.gameList();
    std::vector<std::string> ids;
    QStringList names;
    for (int row : list.selectedRows()) {
        const std::string id = list.cell(row, column::offerId);
        if (!isWatched(id)) {
            continue;
        }
        std::string name = list.cell(row, column::displayName);
        if (name.empty()) {
            name = list.cell(row, column::itemName);
        }
        ids.push_back(id);
        names << qtText(cutText(plainRemoteText(name.empty() ? id : name), kShownNameLength));
    }
    if (ids.empty()) {
        note(list.selectedRows().size() > 1 ? "选中的游戏都不在关注列表中"
                                            : "这个游戏不在关注列表中");
        return;
    }
    // The target and the alerts go with the game: asked first.
    removalQuestion_ = askWatchRemoval(&window_, names, [this, ids] { remove(ids); });
}

void WatchWiring::remove(const std::vector<std::string>& offerIds) {
    std::string firstName;
    int removed = 0;
    int failed = 0;
    const std::vector<WatchItem> before = store_->items();
    for (const std::string& id : offerIds) {
        if (store_->remove(id)) {
            if (removed++ == 0) {
                const auto item =
                    std::find_if(before.begin(), before.end(),
                                 [&id](const WatchItem& i) { return i.offerId == id; });
                firstName = item == before.end() || item->name.empty() ? id : item->name;
            }
        } else {
            ++failed;
        }
    }
    reloadWatched();
    refreshWindow();
    std::string said;
    if (removed == 1) {
        said = "已移出关注列表: " + cutText(plainRemoteText(firstName), kShownNameLength);
    } else if (removed > 1) {
        said = "已移出关注列表: " + formatInteger(removed) + " 个游戏";
    }
    if (failed > 0) {
        said += std::string(said.empty() ? "" : ";") + formatInteger(failed) +
                " 个游戏无法移出关注列表(" + std::string(historyFileName) + " 无法写入)";
    }
    if (watchWindow_ != nullptr) {
        watchWindow_->setNote(qtText(said));
    }
    note(said);
}

void WatchWiring::reloadWatched() {
    watched_.clear();
    for (const WatchItem& item : store_->items()) {
        watched_.insert(item.offerId);
    }
    window_.gameListView()->viewport()->update();
}

void WatchWiring::refreshWindow() {
    if (watchWindow_ == nullptr || !watchWindow_->isVisible()) {
        return; // opening the window refreshes it
    }
    // The watch table is small and read here; the history, one read per game and long after
    // years of runs, is read by a worker.
    watchWindow_->showItems(store_->items());
    ++refreshGeneration_;
    if (refreshRunning_) {
        refreshAgain_ = true;
        return;
    }
    startReading();
}

WatchRuleSettings WatchWiring::ruleSettings() const {
    WatchRuleSettings rules;
    rules.dropAlertPercent = windowSettings(window_)->settings().watch.dropPercent;
    rules.lowMarginPercent = windowSettings(window_)->settings().watch.lowMarginPercent;
    rules.costing = costConversion(costSettingsOf(window_), ratesOf(window_));
    return rules;
}

namespace {

// The newest alerts the watch window lists.
constexpr std::size_t kShownAlerts = 500;

} // namespace

void WatchWiring::startReading() {
    refreshRunning_ = true;
    refreshAgain_ = false;
    const WatchRuleSettings rules = ruleSettings();
    // The items go to the worker as values: the store's connection stays on this thread.
    std::vector<WatchItem> items = store_->items();
    const std::shared_ptr<PriceHistory> history = history_;
    const std::shared_ptr<WatchStore> store = store_;
    const std::uint64_t generation = refreshGeneration_;
    startNext(*reader_, [items = std::move(items), history, store, rules, generation,
                         this](std::stop_token stop) {
        std::vector<CheckedGame> games;
        std::vector<LoggedAlert> log;
        bool read = false;
        try {
            games = watchListState(items, history.get(), rules);
            // The alert log waits behind a check's transaction, so it is read here too.
            log = store->alertLog(kShownAlerts);
            read = true;
        } catch (...) {
            // The rows shown stay as they are.
        }
        if (stop.stop_requested()) {
            return; // the wiring is going
        }
        reader_->post(
            [this, generation, games = std::move(games), log = std::move(log), read]() mutable {
                finishReading(generation, std::move(games), read);
                if (read && watchWindow_ != nullptr && generation == refreshGeneration_) {
                    watchWindow_->alertLog()->showLog(log);
                }
            });
    });
}

void WatchWiring::finishReading(std::uint64_t generation, std::vector<CheckedGame> games,
                                bool read) {
    refreshRunning_ = false;
    // A window closed meanwhile is refreshed when it is opened again.
    const bool shown = watchWindow_ != nullptr && watchWindow_->isVisible();
    if (refreshAgain_ && shown) {
        startReading(); // this answer is already older than the list shown
        return;
    }
    refreshAgain_ = false;
    if (read && shown && generation == refreshGeneration_) {
        watchWindow_->setHomeCurrency(costSettingsOf(window_).homeCurrency);
        watchWindow_->showGames(games);
    }
    emit windowRefreshed();
}

void WatchWiring::openWatchWindow() {
    if (watchWindow_ == nullptr) {
        watchWindow_ = new WatchWindow(&window_);
        // Another home currency, fee or set of usable regions changes every figure shown.
        connect(&window_.costBox(), &CostBox::changed, watchWindow_, [this] { refreshWindow(); });
        connect(watchWindow_, &WatchWindow::checkRequested, this, [this] { startCheck(); });
        connect(watchWindow_, &WatchWindow::removeRequested, this, [this](const QStringList& ids) {
            std::vector<std::string> offers;
            for (const QString& id : ids) {
                offers.push_back(id.toStdString());
            }
            remove(offers);
        });
        connect(watchWindow_, &WatchWindow::targetEdited, this,
                [this](const QString& id, std::optional<double> target) {
                    // Kept in the currency it was typed in, so it keeps its meaning whatever
                    // currency the prices are read in later.
                    if (!store_->setTarget(id.toStdString(), target,
                                           costSettingsOf(window_).homeCurrency)) {
                        watchWindow_->setNote(QStringLiteral("目标价无法保存(") +
                                              qtText(historyFileName) +
                                              QStringLiteral(" 无法写入)"));
                    }
                    refreshWindow(); // the cell shows the target as kept
                });
        connect(watchWindow_, &WatchWindow::exportRequested, this, [this] { exportList(); });
        connect(watchWindow_, &WatchWindow::importRequested, this, [this] { importList(); });
        connect(watchWindow_, &WatchWindow::gameActivated, this,
                [this](const QString& id) { makeCurrent(id.toStdString()); });
        watchWindow_->setChecking(checking_);
    }
    if (!watchWindow_->isVisible()) {
        // Sized to the list it opens with and placed over the main window, inside the screen.
        watchWindow_->showItems(store_->items());
        watchWindow_->placeOver(window_);
    }
    watchWindow_->show();
    watchWindow_->raise();
    watchWindow_->activateWindow();
    refreshWindow();
}

void WatchWiring::makeCurrent(const std::string& offerId) {
    GameList& list = window_.gameList();
    const int row = list.findRow(offerId, column::offerId);
    if (row < 0) {
        note("主列表中没有这个游戏(" + offerId + ")");
        return;
    }
    for (int selected : list.selectedRows()) {
        list.deselectRow(selected);
    }
    list.setCurrentRow(row);
    list.selectRow(row);
    list.makeRowVisible(row);
    window_.raise();
    window_.activateWindow();
}

bool WatchWiring::ratesMissing() const {
    return std::any_of(regionTable().begin(), regionTable().end(), [this](const Region& region) {
        return ratesOf(window_)[static_cast<std::size_t>(region.index - 1)].empty();
    });
}

bool WatchWiring::startCheck() {
    return runCheck({});
}

bool WatchWiring::startCheckOf(std::vector<std::string> offerIds) {
    if (offerIds.empty()) {
        return true;
    }
    if (checking_) {
        // Checked as soon as the running check ends: it may have read the list before they
        // were added.
        addedWhileChecking_.insert(addedWhileChecking_.end(), offerIds.begin(), offerIds.end());
        return true;
    }
    return runCheck(std::move(offerIds));
}

bool WatchWiring::runCheck(std::vector<std::string> only) {
    if (checking_) {
        // A check of the whole list waits for a check of added games (which it would not
        // cover); one that runs already covers it.
        if (only.empty() && checkingOnlyAdded_) {
            wholeListAfter_ = true;
        }
        return true;
    }
    if (!store_->isOpen() || watched_.empty()) {
        return true;
    }
    std::array<std::string, 23> rates;
    for (const Region& region : regionTable()) {
        rates[static_cast<std::size_t>(region.index - 1)] =
            ratesOf(window_)[static_cast<std::size_t>(region.index - 1)];
        if (rates[static_cast<std::size_t>(region.index - 1)].empty()) {
            if (watchWindow_ != nullptr) {
                watchWindow_->setNote(QStringLiteral("请先更新/手动输入汇率! "));
            }
            return false;
        }
    }
    checking_ = true;
    checkingOnlyAdded_ = !only.empty();
    if (watchWindow_ != nullptr) {
        watchWindow_->setChecking(true);
    }
    // The session bus is first asked for when there is something to alert about.
    if (!notifier_) {
        // Goes on the window thread, whichever thread lets go of it last.
        notifier_ = std::shared_ptr<DesktopNotifier>(new DesktopNotifier,
                                                     [](DesktopNotifier* n) { n->deleteLater(); });
        connect(notifier_.get(), &DesktopNotifier::openRequested, this,
                [this] { openWatchWindow(); });
    }
    WatchCheckOptions options;
    options.rules = ruleSettings();
    options.onlyOffers = only;
    const std::shared_ptr<WatchStore> store = store_;
    const std::shared_ptr<PriceHistory> history = history_;
    const std::shared_ptr<DesktopNotifier> notifier = notifier_;
    const auto time = clock_ ? clock_() : std::chrono::system_clock::now();
    startNext(*checker_, [store, history, notifier, rates, options, time, only = std::move(only),
                          this](std::stop_token stop) {
        WatchCheckOptions run = options;
        run.batch.stop = stop; // quitting ends the check's requests at once
        WatchCheckResult result;
        try {
            result = checkWatchList(*store, history.get(), rates, run, time);
        } catch (...) {
            result = WatchCheckResult{}; // reported as a store that could not be reached
        }
        if (stop.stop_requested() || result.stopped) {
            // The wiring is going: a check cut short kept nothing; one that was committed has
            // its alerts waiting in the log for the next check.
            return;
        }
        // The check's alerts and the waiting ones it found true again; what no service takes
        // now waits for the next check.
        const int notified =
            deliverAlerts(*store, result,
                          [&notifier](const std::string& title, const std::string& text) {
                              return notifier->notify(qtText(title), qtText(text), true);
                          })
                .delivered;
        checker_->post([this, result, notified, only] { finishCheck(result, notified, only); });
    });
    return true;
}

void WatchWiring::finishCheck(const WatchCheckResult& result, int notified,
                              const std::vector<std::string>& only) {
    checking_ = false;
    std::vector<const CheckedGame*> alerts;
    for (const CheckedGame& game : result.games) {
        if (game.verdict.alert != AlertReason::None) {
            alerts.push_back(&game);
        }
    }
    QString summary;
    if (!result.reached) {
        summary = QStringLiteral("无法连接商店,关注列表未检查");
    } else if (!result.written) {
        // Nothing alerted because nothing could be kept; saying "no new drop" would be false.
        summary = QStringLiteral("价格数据无法写入,本次检查不提醒");
        note(summary.toStdString());
    } else if (alerts.empty()) {
        summary = QStringLiteral("关注列表已检查,没有新的降价");
    } else {
        summary = QStringLiteral("降价提醒: ") + qtText(alertText(*alerts.front()));
        if (alerts.size() > 1) {
            summary += QStringLiteral(" 等 %1 个游戏").arg(alerts.size());
        }
        // Without a notification service the status line is where the alert is seen.
        if (notified == 0) {
            note(summary.toStdString());
        }
    }
    const bool anyStillWatched = std::any_of(
        only.begin(), only.end(), [this](const std::string& id) { return isWatched(id); });
    if (anyStillWatched && alerts.empty()) {
        // Games just added: the status line, where their adding was said, tells what their
        // check found, and so does the watch window.
        std::string found;
        if (!result.reached) {
            found = "已加入关注列表,但无法连接商店,价格尚未检查";
        } else if (result.written && result.games.size() <= kGamesNamedAfterAdding) {
            // Where each is cheapest now, in the words of an alert.
            for (const CheckedGame& game : result.games) {
                found += (found.empty() ? "已检查新关注的游戏: " : ";") + alertText(game) +
                         (game.verdict.cheapestNow ? "" : " (各区均未查到价格)");
            }
        } else if (result.written) {
            found = "已检查新关注的 " +
                    formatInteger(static_cast<std::int64_t>(result.games.size())) +
                    " 个游戏,各自当前最便宜的区域见关注列表 (Ctrl+Shift+L)";
        }
        if (!found.empty()) {
            note(found);
            summary = qtText(found);
        }
    }
    if (watchWindow_ != nullptr) {
        watchWindow_->setChecking(false);
        refreshWindow();
        watchWindow_->setNote(summary);
    }
    emit checkFinished();
    if (wholeListAfter_) {
        // A check of the whole list asked for meanwhile covers the games added meanwhile too.
        wholeListAfter_ = false;
        addedWhileChecking_.clear();
        runCheck({});
    } else if (!addedWhileChecking_.empty()) {
        std::vector<std::string> next;
        next.swap(addedWhileChecking_);
        runCheck(std::move(next));
    }
}

namespace {

std::mutex watchFileHookMutex;
std::function<std::string(bool saving)> watchFileHook;

// The CSV file to write (saving) or read, asked in a dialog over the watch window; empty when
// the user cancelled.
std::string askWatchListFile(QWidget* parent, bool saving) {
    {
        std::lock_guard lock(watchFileHookMutex);
        if (watchFileHook) {
            return watchFileHook(saving);
        }
    }
    const QString filter = QStringLiteral("CSV (*.csv)");
    const QString path = saving
                             ? QFileDialog::getSaveFileName(parent, QStringLiteral("导出关注列表"),
                                                            QStringLiteral("关注列表.csv"), filter)
                             : QFileDialog::getOpenFileName(parent, QStringLiteral("导入关注列表"),
                                                            QString(), filter);
    return path.toStdString();
}

// No watch list file comes near this; a larger file is no watch list.
constexpr std::uintmax_t kMaxWatchListFile = 4 * 1024 * 1024;

} // namespace

void setWatchListFileHook(std::function<std::string(bool saving)> hook) {
    std::lock_guard lock(watchFileHookMutex);
    watchFileHook = std::move(hook);
}

void WatchWiring::exportList() {
    const std::string path = askWatchListFile(watchWindow_, true);
    if (path.empty()) {
        return;
    }
    // A list of a few hundred lines: written at once.
    const std::vector<WatchItem> items = store_->items();
    std::ofstream file(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    file << watchListCsv(items);
    file.close();
    const std::string said =
        file ? "已导出关注列表: " + formatInteger(static_cast<std::int64_t>(items.size())) +
                   " 个游戏 → " + path
             : "关注列表无法导出(" + path + " 无法写入)";
    if (watchWindow_ != nullptr) {
        watchWindow_->setNote(qtText(said));
    }
    note(said);
}

void WatchWiring::importList() {
    if (importer_->running()) {
        note("正在导入关注列表,请稍候");
        return;
    }
    const std::string path = askWatchListFile(watchWindow_, false);
    if (path.empty()) {
        return;
    }
    const std::shared_ptr<WatchStore> store = storeForWriting();
    if (!store) {
        finishImport("关注列表无法保存(" + std::string(historyFileName) + " 无法打开或写入)",
                     watched_);
        return;
    }
    WatchItem base;
    base.dataRegion = globalsReady() ? globals().dataRegionCode : std::string();
    base.nameLanguage = globalsReady() ? globals().nameLanguage : std::string();
    base.addedMs = nowMs();
    // Reading, checking and writing a file of thousands of lines is the importer's: the window
    // thread only asks for the file and shows what came of it.
    std::unordered_set<std::string> watchedBefore = watched_;
    importer_->start(
        [this, path, store, base, watchedBefore = std::move(watchedBefore)](std::stop_token stop) {
            std::error_code error;
            const std::uintmax_t size =
                std::filesystem::file_size(std::filesystem::u8path(path), error);
            std::string said;
            if (error || size > kMaxWatchListFile) {
                said = "无法导入: " + path + (error ? " 无法读取" : " 不是关注列表文件(太大)");
            } else {
                std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
                const std::string text((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
                const WatchImportReport report = importWatchList(*store, text, base, stop);
                said = report.summary();
                // The first reasons a line could not be taken; the count says how many there were.
                for (std::size_t i = 0; i < report.notes.size() && i < 3; ++i) {
                    said += (i == 0 ? "。" : "；") + report.notes[i];
                }
                if (report.skipped > 3) {
                    said += "(共 " + std::to_string(report.skipped) + " 行有误)";
                }
            }
            postTo(this, [this, said, watchedBefore] { finishImport(said, watchedBefore); });
        });
}

void WatchWiring::finishImport(std::string said,
                               const std::unordered_set<std::string>& watchedBefore) {
    reloadWatched();
    refreshWindow();
    checkImported(watchedBefore, said);
    if (watchWindow_ != nullptr) {
        watchWindow_->setNote(qtText(said));
    }
    note(said);
}

void WatchWiring::checkImported(const std::unordered_set<std::string>& watchedBefore,
                                std::string& said) {
    // Imported games are priced at once, as games added from the list's menu are.
    std::vector<std::string> added;
    for (const std::string& id : watched_) {
        if (watchedBefore.count(id) == 0) {
            added.push_back(id);
        }
    }
    if (added.empty()) {
        return;
    }
    if (ratesMissing()) {
        said += ";没有汇率,暂未检查价格";
        return;
    }
    startCheckOf(std::move(added));
    said += checking_ ? ",正在检查价格…" : "";
}

void WatchWiring::note(const std::string& text) {
    window_.setStatusText(text);
}

WatchWiring& wireWatchList(MainWindow& window, PriceHistoryWiring& history) {
    return *new WatchWiring(window, history);
}

} // namespace pricewren
