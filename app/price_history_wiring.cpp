#include "app/price_history_wiring.h"

#include "app/background_work.h"
#include "app/price_query_wiring.h"
#include "platform/platform.h"
#include "prices/price_history.h"
#include "prices/price_run_report.h"
#include "ui/main_window.h"

#include <QPointer>
#include <atomic>
#include <functional>

namespace pricewren {

namespace {

// Which wiring owns the process-wide run observer, so that an older window going away does not
// remove a newer one's.
std::atomic<int> observerOwner{0};
std::atomic<int> nextOwner{0};

} // namespace

PriceHistoryWiring::PriceHistoryWiring(MainWindow& window, PriceQueryWiring& query)
    : QObject(&window), window_(window), query_(query) {
    setObjectName(QStringLiteral("priceHistory"));
    // The writer's reports go to the window and reach this wiring there if it is still there
    // when they arrive (the guard is read on the window's thread only). The window outlives the
    // history: whoever holds the history (this wiring, the chart's, the watch list's and the
    // work they own) is a child of the window, so the writer has ended before the window goes,
    // and a report still queued then goes with the window.
    MainWindow* const home = &window_;
    const QPointer<PriceHistoryWiring> self(this);
    PriceHistory::Options options;
    options.onWritten = [home, self] {
        postTo(home, [self] {
            if (PriceHistoryWiring* wiring = self.data()) {
                emit wiring->historyWritten();
            }
        });
    };
    options.onProgress = [home, self](std::int64_t done, std::int64_t total) {
        postTo(home, [self, done, total] {
            if (PriceHistoryWiring* wiring = self.data()) {
                wiring->showRewriteProgress(done, total);
            }
        });
    };
    history_ = std::make_shared<PriceHistory>(
        platform::dataFolder(),
        [home, self](const std::string& note) {
            postTo(home, [self, note] {
                if (PriceHistoryWiring* wiring = self.data()) {
                    wiring->noteHistoryProblem(note);
                }
            });
        },
        std::move(options));

    closeOnExit_ = std::make_unique<ExitStep>(
        [history = history_](std::chrono::milliseconds bound) { history->finish(bound); });

    owner_ = ++nextOwner;
    observerOwner = owner_;
    const std::shared_ptr<PriceHistory> history = history_;
    setPriceRunObserver([history, home, self](const PriceRunReport& report) {
        history->record(report);
        // The price table is complete now; the chart waits for the run's end itself.
        postTo(home, [self] {
            if (PriceHistoryWiring* wiring = self.data()) {
                emit wiring->pricesRecorded();
            }
        });
    });

    // A note held back during a price run goes out after the run's own texts.
    connect(&query_, &PriceQueryWiring::busyChanged, this, [this](bool busy) {
        if (!busy && !pendingNote_.empty()) {
            QMetaObject::invokeMethod(
                this, [this] { deliverNote(); }, Qt::QueuedConnection);
        }
    });
}

PriceHistoryWiring::~PriceHistoryWiring() {
    if (observerOwner == owner_) {
        setPriceRunObserver({});
    }
    // The writer finishes what is queued and ends here, unless the chart's or the watch list's
    // wiring still holds the history; the last of them ends it, before the window goes.
    history_.reset();
}

void PriceHistoryWiring::noteHistoryProblem(const std::string& note) {
    pendingNote_ = note;
    if (!query_.busy()) {
        deliverNote();
    }
}

// The note goes to the status bar; the ranking line keeps the ranking.
void PriceHistoryWiring::deliverNote() {
    if (pendingNote_.empty()) {
        return;
    }
    window_.setStatusText(pendingNote_);
    pendingNote_.clear();
}

// An older history file is rewritten once, on the history's thread; a large one takes a while,
// so the status line tells how far it is, and the text goes when it is done unless another
// text has replaced it meanwhile.
void PriceHistoryWiring::showRewriteProgress(std::int64_t done, std::int64_t total) {
    const std::string shown = window_.statusText();
    if (done >= total) {
        if (!progressText_.empty() && shown == progressText_) {
            window_.setStatusText("");
        }
        progressText_.clear();
        return;
    }
    if (!progressText_.empty() && shown != progressText_) {
        return; // something else is being shown now; it stays
    }
    const long long percent = total > 0 ? done * 100 / total : 0;
    progressText_ = "正在整理价格历史 " + std::to_string(percent) + "%";
    window_.setStatusText(progressText_);
}

PriceHistoryWiring& wirePriceHistory(MainWindow& window, PriceQueryWiring& query) {
    return *new PriceHistoryWiring(window, query);
}

} // namespace pricewren
