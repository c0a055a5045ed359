#pragma once
// The price history kept for every run of a main window: the writer that records each run, and
// the notes it leaves in the status line. The chart and the export read it through this object.

#include "app/exit_steps.h"

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

namespace pricewren {

class MainWindow;
class PriceHistory;
class PriceQueryWiring;

class PriceHistoryWiring : public QObject {
    Q_OBJECT
public:
    // Notes wait while `query` runs a price query, and go out after its own texts.
    PriceHistoryWiring(MainWindow& window, PriceQueryWiring& query);
    ~PriceHistoryWiring() override;

    const std::shared_ptr<PriceHistory>& history() const { return history_; }

signals:
    // A run's prices are in the price table (the run may still be writing its cells).
    void pricesRecorded();
    // The writer has stored a run.
    void historyWritten();

private:
    void noteHistoryProblem(const std::string& note);
    void deliverNote();
    void showRewriteProgress(std::int64_t done, std::int64_t total);

    MainWindow& window_;
    PriceQueryWiring& query_;
    std::shared_ptr<PriceHistory> history_;
    // On the way out the history is written and closed: the process ends without destroying it.
    std::unique_ptr<ExitStep> closeOnExit_;
    int owner_ = 0;
    std::string pendingNote_;
    std::string progressText_;
};

// The history of a main window, a child of the window (before the chart and the watch list,
// which read it).
PriceHistoryWiring& wirePriceHistory(MainWindow& window, PriceQueryWiring& query);

} // namespace pricewren
