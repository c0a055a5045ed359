// Times the price history with two years of daily 300-game runs (bench/history/history_load.h)
// written through the program's own writer, and the same load kept the way the one-row-per-run
// format kept it, for comparison.
//
// Prints: RESULT name=history_open ms=<opening after a clean end, incl. any check; median of 5>
//         RESULT name=history_write ms=<one run, record to written; mean of the last 30 runs>
//         RESULT name=history_size bytes_per_run=<file bytes / runs>
//         RESULT name=history_open_unclean ms=<opening after an unclean end: with the check>
//         RESULT name=history_query worst_ms=<one offer's rows, asked of the history's thread;
//                worst of 50 offers> rows=<the most rows one offer gave>
//         RESULT name=history_v1 runs=<n> bytes_per_run=<> write_ms=<one run> open_ms=<the
//                open with the check that format ran at every start>
//         RESULT name=history_migrate runs=<n> ms=<opening that rewrites that file>
//                bytes_per_run=<after>
// Options: --runs N (730), --v1-runs N (30: the old format grows by the run, so a part of the
// load gives its figures per run), --keep DIR (write there and keep the files).

#include "bench/history/history_load.h"
#include "prices/price_history.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace pricewren;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the whole process (every thread), in ms: on a loaded machine the wall time
// includes waiting for a processor, this does not.
double cpuMs() {
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

std::uintmax_t databaseBytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const char* name : {"prices.sqlite", "prices.sqlite-wal"}) {
        std::error_code missing;
        const auto size = fs::file_size(folder / name, missing);
        bytes += missing ? 0 : size;
    }
    return bytes;
}

struct Timed {
    double ms = 0;
    double cpuMs = 0;
};

// Opens the history in folder and waits until it is ready; the time that took.
Timed timedOpen(const fs::path& folder) {
    const auto start = Clock::now();
    const double cpuStart = cpuMs();
    PriceHistory history(folder.string(), nullptr);
    history.flush();
    const Timed ms{msSince(start), cpuMs() - cpuStart};
    if (!history.isOpen()) {
        std::fprintf(stderr, "the history in %s did not open\n", folder.c_str());
        std::exit(1);
    }
    return ms;
}

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "");
        std::exit(1);
    }
}

// The load kept as the one-row-per-run format kept it: its table, its index, its statement and
// one transaction per run.
double writeVersion1(const bench::HistoryLoad& load, int runs, const fs::path& folder) {
    sqlite3* db = nullptr;
    sqlite3_open((folder / "prices.sqlite").c_str(), &db);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    exec(db, "CREATE TABLE prices(run_id INTEGER NOT NULL, time_ms INTEGER NOT NULL,"
             " offer_id TEXT NOT NULL, region TEXT NOT NULL, currency TEXT NOT NULL,"
             " price_text TEXT NOT NULL, rate_text TEXT NOT NULL, yuan_amount REAL,"
             " PRIMARY KEY (run_id, offer_id, region));"
             "CREATE INDEX prices_by_offer ON prices(offer_id, run_id);"
             "PRAGMA user_version=1");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO prices(run_id, time_ms, offer_id, region,"
                       " currency, price_text, rate_text, yuan_amount)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                       -1, &insert, nullptr);
    double totalMs = 0;
    for (int day = 0; day < runs; ++day) {
        const std::vector<HistoryEntry> rows = historyRows(bench::loadRun(load, day));
        const auto start = Clock::now();
        exec(db, "BEGIN IMMEDIATE");
        for (const HistoryEntry& row : rows) {
            sqlite3_reset(insert);
            sqlite3_bind_int64(insert, 1, day + 1);
            sqlite3_bind_int64(insert, 2, row.timeMs);
            sqlite3_bind_text(insert, 3, row.offerId.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, row.regionCode.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, row.currency.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, row.priceText.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 7, row.rateText.c_str(), -1, SQLITE_TRANSIENT);
            if (row.yuanAmount) {
                sqlite3_bind_double(insert, 8, *row.yuanAmount);
            } else {
                sqlite3_bind_null(insert, 8);
            }
            if (sqlite3_step(insert) != SQLITE_DONE) {
                std::fprintf(stderr, "version 1 insert failed\n");
                std::exit(1);
            }
        }
        exec(db, "COMMIT");
        totalMs += msSince(start);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return totalMs / runs;
}

// What that format did at every start: open and check the whole file.
double version1OpenMs(const fs::path& folder) {
    const auto start = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_open((folder / "prices.sqlite").c_str(), &db);
    exec(db, "PRAGMA quick_check");
    exec(db, "PRAGMA user_version");
    exec(db, "PRAGMA journal_mode=WAL");
    sqlite3_close(db);
    return msSince(start);
}

} // namespace

int main(int argc, char** argv) {
    bench::HistoryLoad load;
    int v1Runs = 30;
    fs::path root;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs") {
            load.runs = std::atoi(argv[i + 1]);
        } else if (option == "--v1-runs") {
            v1Runs = std::atoi(argv[i + 1]);
        } else if (option == "--keep") {
            root = argv[i + 1];
        }
    }
    const bool keep = !root.empty();
    if (!keep) {
        root = fs::temp_directory_path() / ("history_bench-" + std::to_string(::getpid()));
    }
    const fs::path after = root / "after";
    const fs::path before = root / "before";
    fs::remove_all(after);
    fs::remove_all(before);
    fs::create_directories(after);
    fs::create_directories(before);

    // After: the load through the program's writer.
    std::vector<double> runMs;
    std::vector<double> runCpuMs;
    const auto written = Clock::now();
    double cpuBefore = cpuMs();
    bench::writeLoad(load, after.string(), [&](int, double ms) {
        runMs.push_back(ms);
        const double now = cpuMs();
        runCpuMs.push_back(now - cpuBefore); // includes making the next report's rows
        cpuBefore = now;
    });
    std::printf("# wrote %d runs in %.1f s\n", load.runs, msSince(written) / 1000.0);
    const std::size_t tail = std::min<std::size_t>(30, runMs.size());
    const double writeMs =
        std::accumulate(runMs.end() - static_cast<long>(tail), runMs.end(), 0.0) / tail;
    const double writeCpuMs =
        std::accumulate(runCpuMs.end() - static_cast<long>(tail), runCpuMs.end(), 0.0) / tail;
    const double worstWriteMs = *std::max_element(runMs.begin(), runMs.end());
    const std::uintmax_t bytes = databaseBytes(after);

    std::vector<Timed> opens;
    for (int i = 0; i < 5; ++i) {
        opens.push_back(timedOpen(after));
    }
    std::sort(opens.begin(), opens.end(),
              [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
    {
        std::FILE* marker = std::fopen((after / "prices.sqlite.open").c_str(), "wb");
        if (marker != nullptr) {
            std::fclose(marker);
        }
    }
    const Timed unclean = timedOpen(after);

    // One offer's rows, as the chart asks for them: over the history's own connection.
    double worstQueryMs = 0;
    std::size_t rowsRead = 0;
    {
        PriceHistory history(after.string(), nullptr);
        history.flush();
        for (int game = 0; game < 50; ++game) {
            const auto start = Clock::now();
            std::vector<HistoryEntry> answer;
            history.queryEntries(
                bench::loadOfferId(game * 7),
                [&answer](std::vector<HistoryEntry> rows) { answer = std::move(rows); });
            history.flush();
            worstQueryMs = std::max(worstQueryMs, msSince(start));
            rowsRead = std::max(rowsRead, answer.size());
        }
    }

    std::printf("RESULT name=history_open ms=%.1f worst_ms=%.1f cpu_ms=%.1f\n", opens[2].ms,
                opens.back().ms, opens[2].cpuMs);
    std::printf("RESULT name=history_write ms=%.1f worst_ms=%.1f cpu_ms=%.1f\n", writeMs,
                worstWriteMs, writeCpuMs);
    std::printf("RESULT name=history_size bytes_per_run=%.0f runs=%d file_bytes=%ju\n",
                static_cast<double>(bytes) / load.runs, load.runs, bytes);
    std::printf("RESULT name=history_open_unclean ms=%.1f cpu_ms=%.1f\n", unclean.ms,
                unclean.cpuMs);
    std::printf("RESULT name=history_query worst_ms=%.1f rows=%zu\n", worstQueryMs, rowsRead);
    std::fflush(stdout);

    // Before: part of the same load in the one-row-per-run format.
    v1Runs = std::min(v1Runs, load.runs);
    const double v1WriteMs = writeVersion1(load, v1Runs, before);
    const std::uintmax_t v1Bytes = databaseBytes(before);
    const double v1CpuStart = cpuMs();
    const double v1OpenMs = version1OpenMs(before);
    const double v1OpenCpuMs = cpuMs() - v1CpuStart;
    std::printf("RESULT name=history_v1 runs=%d bytes_per_run=%.0f write_ms=%.1f open_ms=%.1f"
                " open_cpu_ms=%.1f\n",
                v1Runs, static_cast<double>(v1Bytes) / v1Runs, v1WriteMs, v1OpenMs, v1OpenCpuMs);
    const Timed migrate = timedOpen(before);
    std::printf("RESULT name=history_migrate runs=%d ms=%.1f cpu_ms=%.1f bytes_per_run=%.0f\n",
                v1Runs, migrate.ms, migrate.cpuMs,
                static_cast<double>(databaseBytes(before)) / v1Runs);

    if (!keep) {
        fs::remove_all(root);
    }
    return 0;
}
