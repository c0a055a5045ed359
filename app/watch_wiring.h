#pragma once
// The watch list of a main window: the context-menu items that add and remove the selected
// games, the ★ before watched rows' type labels, the watch window, and the checks (by hand,
// after the catalog is listed, and every few hours) with their alerts.

#include <QObject>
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
class WatchStore;
class WatchWindow;
struct WatchCheckResult;
struct WatchLink;

class WatchWiring : public QObject {
    Q_OBJECT
public:
    explicit WatchWiring(MainWindow& window);
    ~WatchWiring() override;

    // Shows the watch window (made on first use).
    void openWatchWindow();
    WatchWindow* watchWindow() const { return watchWindow_; }
    // Starts a check of every watched game unless one runs already or nothing is watched.
    // False, with a note, when the rates are missing.
    bool startCheck();
    bool checking() const { return checking_; }
    bool isWatched(const std::string& offerId) const { return watched_.count(offerId) != 0; }

    QAction* addAction() const { return addItem_; }
    QAction* removeAction() const { return removeItem_; }
    QAction* openAction() const { return openItem_; }

signals:
    void checkFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addSelected();
    void removeSelected();
    void remove(const std::vector<std::string>& offerIds);
    void reloadWatched();
    void refreshWindow();
    void finishCheck(const WatchCheckResult& result, int notified);
    void makeCurrent(const std::string& offerId);
    void note(const std::string& text);
    std::shared_ptr<WatchStore> storeForWriting();

    MainWindow& window_;
    std::shared_ptr<WatchLink> link_;
    std::shared_ptr<WatchStore> store_;
    std::shared_ptr<PriceHistory> history_;
    std::shared_ptr<DesktopNotifier> notifier_;
    std::unordered_set<std::string> watched_;
    WatchWindow* watchWindow_ = nullptr;
    QAction* addItem_ = nullptr;
    QAction* removeItem_ = nullptr;
    QAction* openItem_ = nullptr;
    QTimer* timer_ = nullptr;
    bool checking_ = false;
    bool checkedAfterListing_ = false;
};

// The watch wiring of a wired main window; null when the window has none.
WatchWiring* watchWiringOf(const MainWindow& window);

} // namespace pricewren
