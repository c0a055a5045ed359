/*
 * Gives each wired main window one PriceExtras object, owned by the window, that keeps a price
 * history, installs the process-wide price run observer and adds the chart and export items to the
 * query menu. Reports from the history's writer and from price runs reach the window thread only
 * through a shared GuiLink, which the destructor cuts before dropping the history. A note from the
 * history is held while the game list is disabled and is appended to the status text once the list
 * is enabled again. The export's save dialog can be replaced by a mutex-guarded hook.
 */
#include "app/extras_wiring.h"

#include "app/feature_wiring.h"
#include "app/main_window.h"
#include "app/price_chart_window.h"
#include "platform/platform.h"
#include "prices/csv_export.h"
#include "prices/price_history.h"
#include "prices/price_query.h"
#include "prices/price_run_report.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"
#include "support/globals/program_globals.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStandardPaths>
#include <QTreeView>
#include <atomic>
#include <memory>
#include <mutex>

namespace pricewren {

namespace {

// Guards exportFileHook; askExportFile copies the hook under it and calls the copy after releasing
// it, so a hook may itself call setExportFileHook without deadlocking.
std::mutex hookMutex;
std::function<std::string(const std::string&)> exportFileHook;

// The size is passed explicitly, so the view need not end in a null character.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A way back to the window's thread from the history's writer that stays safe while the window
// goes away: posting happens under the lock, and the window's side cuts the link under it.
struct GuiLink {
    std::mutex mutex;
    QObject* target = nullptr;

    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex);
        if (target != nullptr) {
            QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
        }
    }
    void cut() {
        std::lock_guard lock(mutex);
        target = nullptr;
    }
};

// Which wiring owns the process-wide run observer, so that an older window going away does not
// remove a newer one's.
std::atomic<int> observerOwner{0};
// Starts at 0 and is pre-incremented, so the first wiring gets 1. Example: windows A and B get 1
// and 2, and observerOwner ends at 2; destroying A sees 2, not 1, and leaves B's observer in
// place.
std::atomic<int> nextOwner{0};

// Everything the extras keep per main window; a child of the window, gone with it.
class PriceExtras : public QObject {
public:
    explicit PriceExtras(MainWindow& window)
        : QObject(&window), window_(window), list_(window.gameListView()) {
        setObjectName(QStringLiteral("priceExtras"));
        link_ = std::make_shared<GuiLink>();
        link_->target = this;
        // The callbacks hold their own reference to the link, so the link outlives this object for
        // as long as the history's writer keeps them; after cut() their posts are dropped.
        const std::shared_ptr<GuiLink> link = link_;
        history_ = std::make_shared<PriceHistory>(
            platform::dataFolder(),
            [link, this](const std::string& note) {
                link->post([this, note] { noteHistoryProblem(note); });
            },
            [link, this] { link->post([this] { historyWritten(); }); });

        owner_ = ++nextOwner;
        observerOwner = owner_;
        const std::shared_ptr<PriceHistory> history = history_;
        setPriceRunObserver([history, link, this](const PriceRunReport& report) {
            history->record(report);
            // The price table is complete now; the chart waits for the run's end itself.
            link->post([this] { pricesChanged(); });
        });

        // The filter watches the list's EnabledChange, which eventFilter uses to release a held
        // note.
        list_->installEventFilter(this);
        buildMenu();
    }

    ~PriceExtras() override {
        // The observer is cleared only while this wiring is still the last one to have set it.
        if (observerOwner == owner_) {
            setPriceRunObserver({});
        }
        // The order matters: the observer is cleared first so no new reports arrive, then the link
        // is cut so nothing more is posted to this object, then the history reference is dropped.
        link_->cut();
        // The writer finishes what is queued before the history goes (unless a run still holds
        // the observer for a moment; then the last reference ends it).
        history_.reset();
    }

    PriceChartWindow* chart() const { return chart_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The end of a price run enables the list again: a note held back for it goes out
        // after the run's own texts.
        if (watched == list_ && event->type() == QEvent::EnabledChange && list_->isEnabled() &&
            !pendingNote_.empty()) {
            QMetaObject::invokeMethod(
                this, [this] { deliverNote(); }, Qt::QueuedConnection);
        }
        // Returns the base answer, so the list still receives every event watched here.
        return QObject::eventFilter(watched, event);
    }

private:
    void buildMenu() {
        QMenu* menu = window_.queryMenu();
        menu->addSeparator();
        QAction* chartItem = menu->addAction(q(chartItemText));
        QAction* exportItem = menu->addAction(q(exportItemText));
        connect(chartItem, &QAction::triggered, this, [this] { openChart(); });
        connect(exportItem, &QAction::triggered, this, [this] { exportPrices(); });
        // Without a selection model the chart does not follow row changes; it is still set to the
        // current row whenever the chart is opened.
        if (QItemSelectionModel* selection = list_->selectionModel()) {
            connect(selection, &QItemSelectionModel::currentRowChanged, this,
                    [this] { followCurrentRow(); });
        }
    }

    // Region indexes start at 1, so region k's rate text goes to slot k-1: region 1 to slot 0,
    // region 23 to slot 22. Slots of indexes that no region has stay empty.
    std::array<std::string, 23> rateTexts() const {
        std::array<std::string, 23> texts;
        for (const Region& region : regionTable()) {
            texts[static_cast<std::size_t>(region.index - 1)] =
                window_.controlText(region.rateFieldName);
        }
        return texts;
    }

    void openChart() {
        // The chart is made once, on first use, as a child of the main window; later calls only
        // show it again.
        if (chart_ == nullptr) {
            PriceChartSources sources;
            sources.prices =
                [](const std::string& offerId) -> std::optional<std::array<std::string, 23>> {
                // A linear search of the global price table: the first record with the offer id
                // wins, and an unknown id gives no prices.
                for (const PriceRecord& record : globals().priceTable) {
                    if (record.offerId == offerId) {
                        return record.prices;
                    }
                }
                return std::nullopt;
            };
            sources.pricesSettled = [] { return !priceQueryRunning(); };
            sources.rateTexts = [this] { return rateTexts(); };
            const std::shared_ptr<PriceHistory> history = history_;
            sources.history = [history](const std::string& offerId) {
                return history->entriesFor(offerId);
            };
            sources.dataRegion = [] { return regionIndexOfCode(globals().dataRegionCode); };
            chart_ = new PriceChartWindow(std::move(sources), &window_);
        }
        // Forced, because the chart is not yet visible before show() and followCurrentRow would
        // otherwise skip it.
        followCurrentRow(true);
        chart_->show();
        chart_->raise();
        chart_->activateWindow();
    }

    void followCurrentRow(bool evenWhenHidden = false) {
        if (chart_ == nullptr || (!evenWhenHidden && !chart_->isVisible())) {
            return;
        }
        GameList& list = window_.gameList();
        const int row = list.currentRow();
        // With no current row the chart gets an empty offer id and name.
        if (row < 0) {
            chart_->showGame({}, {});
            return;
        }
        chart_->showGame(list.cell(row, column::offerId), list.cell(row, column::displayName));
    }

    void pricesChanged() {
        // A hidden chart is not refreshed here.
        if (chart_ != nullptr && chart_->isVisible()) {
            chart_->refreshPrices();
        }
    }

    void historyWritten() {
        if (chart_ != nullptr && chart_->isVisible()) {
            chart_->refreshHistory();
        }
    }

    void noteHistoryProblem(const std::string& note) {
        // Only the latest note is kept: a second note arriving before delivery replaces the first.
        pendingNote_ = note;
        // While a price run keeps the list disabled, the note waits for eventFilter.
        if (list_->isEnabled()) {
            deliverNote();
        }
    }

    // The note joins what the status line shows (after a run, the price ranking) rather than
    // replacing it.
    void deliverNote() {
        if (pendingNote_.empty()) {
            return;
        }
        const std::string shown = window_.controlText("price");
        // Example: with "A" shown and note "B", the text becomes "A  B", with two spaces between;
        // with nothing shown it is just "B".
        window_.setControlText("price", shown.empty() ? pendingNote_ : shown + "  " + pendingNote_);
        pendingNote_.clear();
    }

    std::string askExportFile(const std::string& suggested) {
        std::function<std::string(const std::string&)> hook;
        {
            std::lock_guard lock(hookMutex);
            hook = exportFileHook;
        }
        // A set hook replaces the dialog completely; its empty answer means cancelled, as the
        // dialog's does.
        if (hook) {
            return hook(suggested);
        }
        return QFileDialog::getSaveFileName(&window_, q(exportDialogTitle), q(suggested),
                                            QStringLiteral("CSV (*.csv)"))
            .toStdString();
    }

    void exportPrices() {
        // Export is refused with a message box while a price query runs.
        if (priceQueryRunning()) {
            platform::messageBox(exportBusyText, "提示");
            return;
        }
        const std::vector<CsvGame> games = gamesToExport(window_.gameList(), globals().priceTable);
        if (games.empty()) {
            platform::messageBox(nothingToExportText, "提示");
            return;
        }
        const QDate today = QDate::currentDate();
        // The suggested file sits in the documents folder, or in the home folder when none is
        // known, and is named by csvFileName from the data region and today's date.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty()) {
            folder = QDir::homePath();
        }
        const std::string suggested =
            folder.toStdString() + "/" +
            csvFileName(globals().dataRegionCode, today.year(), today.month(), today.day());
        std::string path = askExportFile(suggested);
        // An empty path is a cancel: nothing is written and no message is shown.
        if (path.empty()) {
            return;
        }
        // Only a path without any suffix gets .csv: "prices" becomes "prices.csv", while
        // "prices.txt" is kept as is.
        if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) {
            path += ".csv";
        }
        // The rate texts are read from the window at export time, so the CSV uses the rates shown
        // now.
        if (!platform::writeWholeFile(path, priceCsv(games, rateTexts()))) {
            platform::messageBox(std::string(exportFailedText) + path, "错误");
            return;
        }
        // On success the status text names the number of games and the path.
        window_.setControlText("price", "已导出 " +
                                            formatInteger(static_cast<long long>(games.size())) +
                                            " 个游戏的价格:" + path);
    }

    MainWindow& window_;
    QTreeView* list_;
    std::shared_ptr<GuiLink> link_;
    std::shared_ptr<PriceHistory> history_;
    int owner_ = 0;
    PriceChartWindow* chart_ = nullptr;
    std::string pendingNote_;
};

} // namespace

void setExportFileHook(std::function<std::string(const std::string& suggested)> hook) {
    std::lock_guard lock(hookMutex);
    exportFileHook = std::move(hook);
}

// Looks for the extras by the object name set in their constructor, among direct children only;
// dynamic_cast yields null when that object is not a PriceExtras, and a window never wired gives
// null too.
PriceChartWindow* priceChartWindowOf(const MainWindow& window) {
    auto* extras = dynamic_cast<PriceExtras*>(
        window.findChild<QObject*>(QStringLiteral("priceExtras"), Qt::FindDirectChildrenOnly));
    return extras ? extras->chart() : nullptr;
}

void wirePriceExtras(MainWindow& window) {
    // The pointer is not kept: the window, as its Qt parent, owns and deletes it.
    new PriceExtras(window);
}

} // namespace pricewren
