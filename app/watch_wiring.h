#pragma once
// The watch list of a main window: the context-menu items that add and remove the selected
// games, the ★ before watched rows' type labels, the watch window, and the checks (by hand,
// after the catalog is listed, and every few hours) with their alerts.

#include "watch/watch_rules.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class QAction;
class QTimer;

namespace pricewren {

class DesktopNotifier;
class MainWindow;
class PriceHistory;
class PriceHistoryWiring;
class WatchStore;
class WatchWindow;
struct CheckedGame;
struct WatchCheckResult;
class BackgroundWork;

class WatchWiring : public QObject {
    Q_OBJECT
public:
    // The watch window's figures and the checks read and write the window's price history.
    WatchWiring(MainWindow& window, PriceHistoryWiring& history);
    ~WatchWiring() override;

    // Shows the watch window (made on first use).
    void openWatchWindow();
    WatchWindow* watchWindow() const { return watchWindow_; }
    // Starts a check of every watched game unless one runs already or nothing is watched.
    // False, with a note, when the rates are missing.
    bool startCheck();
    // The clock the checks take their time from (the system's unless set): a suspect price is
    // confirmed only by a check an hour later, which tests do not wait for.
    void setClock(std::function<std::chrono::system_clock::time_point()> clock) {
        clock_ = std::move(clock);
    }
    // Checks only these watched games (just added); while another check runs they wait for it
    // and are checked when it ends. False when the rates are missing.
    bool startCheckOf(std::vector<std::string> offerIds);
    bool checking() const { return checking_; }
    // Whether the watch window's figures are being read from the history.
    bool refreshing() const { return refreshRunning_; }
    bool isWatched(const std::string& offerId) const { return watched_.count(offerId) != 0; }

    QAction* addAction() const { return addItem_; }
    QAction* removeAction() const { return removeItem_; }
    QAction* openAction() const { return openItem_; }
    // The question "移出关注列表" asks before removing; null while none is open.
    QMessageBox* removalQuestion() const { return removalQuestion_.data(); }

signals:
    void checkFinished();
    // The watch window shows the figures of the latest refresh.
    void windowRefreshed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<std::chrono::system_clock::time_point()> clock_;
    void addSelected();
    void removeSelected();
    void remove(const std::vector<std::string>& offerIds);
    void reloadWatched();
    // The list to a CSV file, and a CSV file merged into the list (both ask for the file).
    void exportList();
    void importList();
    // The end of an import, on the window thread: the list reread, the games it added checked
    // and what came of it said.
    void finishImport(std::string said, const std::unordered_set<std::string>& watchedBefore);
    // Starts the check of the games watched now and not in `watchedBefore`, and says so in
    // `said`.
    void checkImported(const std::unordered_set<std::string>& watchedBefore, std::string& said);
    // Shows the store's games at once and has their figures read off the window thread.
    void refreshWindow();
    void startReading();
    // The rules with the window's drop setting and what the buyer pays at the rate fields.
    WatchRuleSettings ruleSettings() const;
    // read: false when the worker failed (the rows shown stay as they are).
    void finishReading(std::uint64_t generation, std::vector<CheckedGame> games, bool read);
    // only: the games of a check of games just added (empty for a check of the whole list).
    bool runCheck(std::vector<std::string> only);
    void finishCheck(const WatchCheckResult& result, int notified,
                     const std::vector<std::string>& only);
    bool ratesMissing() const;
    void makeCurrent(const std::string& offerId);
    void note(const std::string& text);
    std::shared_ptr<WatchStore> storeForWriting();

    MainWindow& window_;
    // The watch window's reads of the history and the checks; each joined when the wiring goes.
    std::unique_ptr<BackgroundWork> reader_;
    std::unique_ptr<BackgroundWork> checker_;
    std::unique_ptr<BackgroundWork> importer_; // a watch-list file read and merged
    std::shared_ptr<WatchStore> store_;
    std::shared_ptr<PriceHistory> history_;
    std::shared_ptr<DesktopNotifier> notifier_;
    std::unordered_set<std::string> watched_;
    WatchWindow* watchWindow_ = nullptr;
    // The question asked before games are removed from the list's menu; null while none is open.
    QPointer<QMessageBox> removalQuestion_;
    QAction* addItem_ = nullptr;
    QAction* removeItem_ = nullptr;
    QAction* openItem_ = nullptr;
    QTimer* timer_ = nullptr;
    std::int64_t checkEveryMs_ = 0;
    QElapsedTimer sinceCheck_;
    bool checking_ = false;
    // Refreshes: at most one read runs; a refresh asked meanwhile supersedes it (its answer is
    // dropped) and runs when it ends, so quick refreshes coalesce to the last.
    std::uint64_t refreshGeneration_ = 0;
    bool refreshRunning_ = false;
    bool refreshAgain_ = false;
    bool checkedAfterListing_ = false;
    // Whether the running check takes only games just added.
    bool checkingOnlyAdded_ = false;
    // Games added while a check ran, and a check of the whole list asked for while one of added
    // games ran: made when it ends.
    std::vector<std::string> addedWhileChecking_;
    bool wholeListAfter_ = false;
};

// The watch list of a main window, a child of the window.
WatchWiring& wireWatchList(MainWindow& window, PriceHistoryWiring& history);

// Stands in for the file dialogs of the watch list's export (saving) and import: returns the
// path, or empty for a cancelled dialog. An empty hook brings the dialogs back.
void setWatchListFileHook(std::function<std::string(bool saving)> hook);

} // namespace pricewren
