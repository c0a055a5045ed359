#pragma once
// The price history: every price run's received prices kept in an SQLite database in the data
// folder, one row per offer, region and run. Runs are written by a writer thread of its own, so
// a run hands its report over and goes on at once. A database that cannot be opened or written
// never stops the price query: the history is then simply not kept, and one note says so.

#include "prices/price_run_report.h"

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

namespace pricewren {

inline constexpr std::string_view historyFileName = "prices.sqlite";
// The schema this program writes; older databases are migrated up to it on opening.
inline constexpr int historySchemaVersion = 1;

// One stored row.
struct HistoryEntry {
    std::int64_t run = 0;    // increases with every stored run
    std::int64_t timeMs = 0; // the run's time, milliseconds since 1970 (UTC)
    std::string offerId;
    int region = 0;         // 1..23, from the region code
    std::string regionCode; // the region's country code
    std::string currency;
    std::string priceText; // as received
    std::string rateText;  // the rate field as the run read it
    std::optional<double> yuanAmount;

    bool operator==(const HistoryEntry&) const = default;
};

// The rows a report makes, without run number: one per offer and region that received a price;
// a later answer for the same offer and region replaces an earlier one of the same run.
std::vector<HistoryEntry> historyRows(const PriceRunReport& report);

class PriceHistory {
public:
    // Called on the writer thread with a short text for the status line, once for the first
    // run that could not be kept as asked (the database was unusable, or was found corrupt and
    // set aside).
    using NoteHandler = std::function<void(const std::string& note)>;

    // Opens (or creates) folder/prices.sqlite on the writer thread. onWritten, when given, is
    // called on the writer thread after each report has been dealt with.
    PriceHistory(std::string folder, NoteHandler onNote, std::function<void()> onWritten = {});
    // Writes what is still queued, then stops the writer.
    ~PriceHistory();
    PriceHistory(const PriceHistory&) = delete;
    PriceHistory& operator=(const PriceHistory&) = delete;

    // Queues a run's report and returns at once.
    void record(const PriceRunReport& report);
    // Waits until every report queued so far has been dealt with.
    void flush();

    // The stored rows of one offer, oldest run first, in region order within a run. Empty when
    // the database cannot be read. Any thread; never waits for the writer.
    std::vector<HistoryEntry> entriesFor(std::string_view offerId) const;

    // Asks for the stored rows of one offer. The answer is read on the history's own thread over
    // its one open connection (after the reports queued before it) and handed to `done` on that
    // thread; an empty vector when the database cannot be read. Never blocks the caller.
    void queryEntries(std::string offerId, std::function<void(std::vector<HistoryEntry>)> done);

    const std::string& path() const { return path_; }
    // Whether the writer has the database open (after flush, a settled answer).
    bool isOpen() const;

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
    const std::function<void()> onWritten_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    bool open_ = false;

    // Writer thread only.
    sqlite3* db_ = nullptr;
    std::string pendingNote_;
    bool noted_ = false;

    std::thread writer_;
};

} // namespace pricewren
