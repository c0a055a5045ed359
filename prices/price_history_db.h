#pragma once
// The price history's tables and the SQL that reads and writes them, apart from the thread and
// the opening rules (prices/price_history.cpp).
//
// Version 2 keeps a price row only when something changed:
//   offers(offer_key, offer_id)           a small number for each offer id ever asked
//   offer_lists(list_id, offer_keys)      the offers a run asked, sorted keys as LEB128 deltas;
//                                         consecutive runs asking the same offers share a list
//   runs(run_id, time_ms, data_region, offer_count, list_id, answered)
//                                         answered: bit k-1 set when region k's answer was read
//   price_changes(offer_key, region, run_id, price_text, rate_text, yuan_amount)
//                                         a row when an offer's price text or rate in a region
//                                         differs from that pair's last row; a row with an empty
//                                         price text marks a price no longer received
//   history_meta(name, value)             last_check_ms: when the file was last checked
// What an offer cost in a region at run r, when r asked for it and the region answered, is the
// pair's last row up to r: together the tables hold every observation version 1 stored.

#include "prices/history_entry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pricewren::history_db {

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return code_ == SQLITE_OK && stmt_ != nullptr; }
    int code() const { return code_; }
    sqlite3_stmt* get() const { return stmt_; }

    void reset();
    void bindText(int index, std::string_view text);
    void bindInt(int index, std::int64_t value);
    void bindBlob(int index, std::string_view bytes);
    void bindAmount(int index, const std::optional<double>& value);
    std::string text(int column) const;
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::optional<double> amount(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    int code_ = SQLITE_ERROR;
};

// Runs a statement to its end; the result code of the last step (SQLITE_DONE when all went
// well). The first column of the first row goes to firstText when asked.
int runStatement(sqlite3* db, const char* sql, std::string* firstText = nullptr);
int runScript(sqlite3* db, const char* sql);

// Creates the version 2 tables in an empty database.
int createTables(sqlite3* db);

// Whether the price rows have their regular prices' column, and adding it to a file made before
// it (inside the caller's transaction; nothing when it is there). The file keeps its version:
// the column may be empty, and copies of the program that do not know it still read and write
// the file, since they name the columns they use.
bool hasRegularPrices(sqlite3* db);
int addRegularPrices(sqlite3* db);

// Rewrites version 1's one-row-per-run table into the version 2 tables and drops it. Runs
// inside the caller's transaction. progress(done, total) counts version 1 rows.
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
int migrateFromVersion1(sqlite3* db, const Progress& progress);

// The time of the last integrity check; none when never recorded or unreadable.
std::optional<std::int64_t> lastCheckMs(sqlite3* db, int* code);
int setLastCheckMs(sqlite3* db, std::int64_t ms);

// What the writer remembers between runs so that a run need not read its offers' rows again:
// the offers' keys and each pair's last row. Dropped whenever another connection has committed
// meanwhile, and when a write fails.
struct WriteCache {
    struct Last {
        std::string priceText; // empty: the price was no longer received
        std::string rateText;
        std::string regularText{}; // empty: none with the price
    };
    std::int64_t dataVersion = -1;
    std::unordered_map<std::string, std::int64_t> keys;
    // By offer key: each region's last row, none when the pair has none.
    std::unordered_map<std::int64_t, std::array<std::optional<Last>, 23>> last;

    void clear() {
        dataVersion = -1;
        keys.clear();
        last.clear();
    }
};

// Stores one run (in its own transaction). SQLITE_OK when stored or when there was nothing
// to store.
int writeRun(sqlite3* db, const PriceRunReport& report, WriteCache& cache);

// The rows entriesFor documents.
std::vector<HistoryEntry> readEntries(sqlite3* db, std::string_view offerId);

// The sorted offer keys as LEB128 deltas, and back (nullopt when the bytes are damaged).
std::string encodeKeys(const std::vector<std::int64_t>& sortedKeys);
std::optional<std::vector<std::int64_t>> decodeKeys(std::string_view bytes);

} // namespace pricewren::history_db
