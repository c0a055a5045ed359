#pragma once
// The price query of a window: the context-menu commands "查询选中游戏的价格" and "输入网址查询".
// On the window's thread it reads the selection, takes the rates and the display mode, shows why
// a run cannot start, and starts the run on work of its own; the run's progress and its end come
// back to the window thread, where the cells are derived from the kept prices and written in bulk
// and the status line and the details are brought up to date. The list stays open to the user
// meanwhile; the run can be cancelled.

#include "app/background_work.h"
#include "listui/price_derivation.h"
#include "prices/price_run.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pricewren {

class MainWindow;
class WindowOps;

class PriceQueryWiring : public QObject {
    Q_OBJECT

public:
    // Reads and writes `window` on this object's thread only; the window must outlive it (a
    // child of the window does).
    PriceQueryWiring(WindowOps& window, QObject* parent);
    ~PriceQueryWiring() override;

    // What the cells are derived with now (rates, cost settings, display mode); asked on the
    // window thread at the start of a run and each time cells are written. Without it there are
    // no rates and no run starts.
    void setInputs(std::function<PriceInputs()> inputs) { inputs_ = std::move(inputs); }
    // Called on the window thread each time a run has shown cells (each burst of answers and
    // the end); the program refreshes the current game's details there. Empty: nothing.
    void setDetailsHook(std::function<void()> hook) { detailsHook_ = std::move(hook); }
    // How the run talks to the store; tests and the benchmark may narrow it.
    void setBatchOptions(const BatchOptions& options) { batchOptions_ = options; }
    void setLateRegionGiveUp(std::chrono::milliseconds after) { lateRegionGiveUp_ = after; }

    // "查询选中游戏的价格": checks the rate fields and the number of selected rows (a box says
    // what is wrong) and starts the run. Nothing while a run is under way.
    void queryPrices();
    // "输入网址查询": asks for a store address; the row it names becomes the only selected row
    // and the current row, and is priced.
    void queryByStoreAddress();
    // "取消": ends the run under way soon; the regions in by then are shown, the others keep
    // their older prices.
    void cancel();

    // Derives the cells of every row with kept prices again from the inputs in force: after a
    // change of rates, cost settings or display mode every priced row shows the new inputs.
    void redrawPricedRows();

    // From the start of a run (or the address query's choice of a row) until its end is shown.
    bool busy() const { return busy_; }
    // What the last finished run took in.
    PriceRunStats lastStats() const;

signals:
    // A run has started (true) or its end has been shown (false).
    void busyChanged(bool busy);

private:
    // The rows that hold the run's offers now (the user may sort or search meanwhile), with
    // their offers.
    struct RunRow {
        int row;
        const std::string* offerId;
    };
    class KeptPrices;
    void setBusy(bool busy);
    void startRun(PriceRunInput input);
    std::vector<RunRow> runRowsNow();
    void writeFromTable(const std::vector<RunRow>& rows, const KeptPrices& kept);
    PriceInputs inputs() const;
    void showProgress(const std::vector<int>& awaited, const std::optional<PriceCells>& cells);
    void finishRun(std::shared_ptr<PriceRunResult> result);
    void endRun();
    void refreshDetails();

    WindowOps& window_;
    std::function<PriceInputs()> inputs_;
    std::function<void()> detailsHook_;
    BatchOptions batchOptions_;
    std::chrono::milliseconds lateRegionGiveUp_ = kLateRegionGiveUp;
    bool busy_ = false;
    bool startPending_ = false;
    std::vector<int> runRows_;           // the rows the run prices, where they were last seen
    std::vector<std::string> runOffers_; // their offers, in the same order
    std::vector<int> awaited_;           // the regions the run in flight still waits for
    mutable std::mutex statsMutex_;
    PriceRunStats lastStats_;
    // Last: the run's thread is joined before anything it posts to goes away.
    BackgroundWork work_{this};
};

// The window's price query, made on first use as a child of the window.
PriceQueryWiring& priceQueryWiring(MainWindow& window);

// Whether a price run of any window is under way (see PriceQueryWiring::busy).
bool priceQueryRunning();

} // namespace pricewren
