#pragma once
// The price history: every price run's received prices kept in an SQLite database in the data
// folder. A run adds one row to a table of runs (with the offers it asked) and a price row only
// for an offer and region whose price text or rate differs from that pair's last row, so the
// file grows with changes, not with runs (prices/price_history_db.h has the tables). Runs are
// written by a thread of its own, so a run hands its report over and goes on at once. A
// database that cannot be opened or written never stops the price query: the history is then
// simply not kept, and one note says so; a database busy in another instance is tried again at
// the next run.
//
// The file is checked (PRAGMA quick_check) when it is opened after an unclean end (a marker
// beside it is held while any process has the history open, and removed by the last one to
// close it; see platform/open_marker.h), before it is migrated, and otherwise once a week.

#include "platform/open_marker.h"
#include "prices/history_entry.h"
#include "prices/price_run_report.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;

namespace pricewren::history_db {
struct WriteCache;
}

namespace pricewren {

class PriceHistory {
public:
    // Called on the writer thread with a short text for the status line, once for the first
    // run that could not be kept as asked (the database was unusable, or was found corrupt and
    // set aside).
    using NoteHandler = std::function<void(const std::string& note)>;

    // Called on the writer thread while an older file is rewritten for this version: done of
    // total steps, a few hundred times at most, the last with done == total.
    using ProgressHandler = std::function<void(std::int64_t done, std::int64_t total)>;

    struct Options {
        // Called on the writer thread after each report has been dealt with.
        std::function<void()> onWritten;
        ProgressHandler onProgress;
        // How long a statement waits for another instance's lock before giving up.
        int busyTimeoutMs = 5000;
    };

    // Opens (or creates) folder/prices.sqlite on the writer thread. onWritten, when given, is
    // called on the writer thread after each report has been dealt with.
    PriceHistory(std::string folder, NoteHandler onNote, std::function<void()> onWritten = {});
    PriceHistory(std::string folder, NoteHandler onNote, Options options);
    // Writes what is still queued, then stops the writer.
    ~PriceHistory();
    // The same for a program that ends without destroying its objects: writes what is queued,
    // closes the database and lets go of its marker, waiting at most `bound` for the writer.
    // True when all of it is done; false leaves the writer to end with the process (the marker
    // then stays, and the next opening checks the file). Reports and queries made afterwards
    // are dropped.
    bool finish(std::chrono::milliseconds bound);
    PriceHistory(const PriceHistory&) = delete;
    PriceHistory& operator=(const PriceHistory&) = delete;

    // Queues a run's report and returns at once.
    void record(const PriceRunReport& report);
    // Waits until every report queued so far has been dealt with.
    void flush();

    // The rows of one offer, oldest run first, in region order within a run. For each region,
    // every stretch of one price (the same price text and rate in every run that asked for the
    // offer and read that region's answer) gives its first run's row and, when later runs saw
    // it too, a row for the last of them, identical but for run and time; a stretch seen once
    // gives one row. A step chart draws each stretch from its first row to its last; a gap
    // between stretches of a region means no price was received then. Empty when the database
    // cannot be read. Any thread; never waits for the writer.
    std::vector<HistoryEntry> entriesFor(std::string_view offerId) const;

    // Asks for the rows of one offer, as entriesFor gives them. The answer is read on the
    // history's own thread over its one open connection (after the reports queued before it)
    // and handed to `done` on that thread; an empty vector when the database cannot be read.
    // Never blocks the caller.
    void queryEntries(std::string offerId, std::function<void(std::vector<HistoryEntry>)> done);

    const std::string& path() const { return path_; }
    // Whether the writer has the database open (after flush, a settled answer).
    bool isOpen() const;
    // What the last opening did (after flush, settled): checked the file, rewrote an older one.
    bool checkedOnOpen() const;
    bool migratedOnOpen() const;
    // How many reports could not be written so far (a full disk, a file that cannot be opened).
    // After flush, a settled answer: a caller compares it before and after its own reports.
    int failedWrites() const { return failedWrites_.load(); }
    // The marker that stands for an open history; left behind by an unclean end.
    std::string markerPath() const { return path_ + ".open"; }

private:
    // One piece of work for the writer thread: a report to keep, or a query to answer.
    struct Job {
        std::optional<PriceRunReport> report;
        std::string offerId;
        std::function<void(std::vector<HistoryEntry>)> done;
    };

    void writerLoop();
    void openDatabase();
    bool writeReport(const PriceRunReport& report);
    void closeDatabase();
    void note(std::string text);

    const std::string folder_;
    const std::string path_;
    const NoteHandler onNote_;
    const Options options_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    bool writerDone_ = false; // the writer has closed the database and returned
    bool open_ = false;
    bool checked_ = false;
    bool migrated_ = false;

    // Writer thread only.
    sqlite3* db_ = nullptr;
    std::string pendingNote_;
    bool noted_ = false;
    std::unique_ptr<history_db::WriteCache> cache_;
    bool retryOpen_ = false; // the database was busy: try again at the next report
    platform::OpenMarker marker_;
    bool uncleanEnd_ = false; // found at opening, until an opening has made the check
    bool lastOpenChecked_ = false;
    bool lastOpenMigrated_ = false;

    std::atomic<int> failedWrites_{0};
    std::thread writer_;
};

} // namespace pricewren
