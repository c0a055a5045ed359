#include "prices/price_history.h"

#include "prices/price_history_amounts.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <sqlite3.h>
#include <tuple>
#include <utility>

namespace pricewren {

namespace {

namespace fs = std::filesystem;

// Schema steps: step v takes a database of version v to version v + 1. A later change appends
// a step; a database is never rebuilt.
constexpr const char* schemaSteps[] = {
    "CREATE TABLE prices("
    " run_id INTEGER NOT NULL,"
    " time_ms INTEGER NOT NULL,"
    " offer_id TEXT NOT NULL,"
    " region TEXT NOT NULL,"
    " currency TEXT NOT NULL,"
    " price_text TEXT NOT NULL,"
    " rate_text TEXT NOT NULL,"
    " yuan_amount REAL,"
    " PRIMARY KEY (run_id, offer_id, region));"
    "CREATE INDEX prices_by_offer ON prices(offer_id, run_id);",
};
static_assert(std::size(schemaSteps) == historySchemaVersion);

fs::path toPath(std::string_view path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}

int regionIndexOf(std::string_view countryCode) {
    for (const Region& region : regionTable()) {
        if (region.countryCode == countryCode) {
            return region.index;
        }
    }
    return 0;
}

bool isCorruption(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        code_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return code_ == SQLITE_OK && stmt_ != nullptr; }
    int code() const { return code_; }
    sqlite3_stmt* get() const { return stmt_; }

    void bindText(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void bindInt(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    void bindAmount(int index, const std::optional<double>& value) {
        if (value) {
            sqlite3_bind_double(stmt_, index, *value);
        } else {
            sqlite3_bind_null(stmt_, index);
        }
    }
    std::string text(int column) const {
        const auto* bytes = sqlite3_column_text(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int code_ = SQLITE_ERROR;
};

// Runs a statement to its end; the result code of the last step (SQLITE_DONE when all went
// well). The first column of the first row goes to firstText when asked.
int runStatement(sqlite3* db, const char* sql, std::string* firstText = nullptr) {
    Statement statement(db, sql);
    if (!statement.ok()) {
        return statement.code();
    }
    int code = SQLITE_ROW;
    bool first = true;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (first && firstText) {
            *firstText = statement.text(0);
        }
        first = false;
    }
    return code;
}

int runScript(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::int64_t millisecondsOf(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::string twoDigits(int value) {
    return (value < 10 ? "0" : "") + formatInteger(value);
}

// "20240131-235959", local time: the suffix of a database set aside.
std::string localStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return formatInteger(parts.tm_year + 1900) + twoDigits(parts.tm_mon + 1) +
           twoDigits(parts.tm_mday) + "-" + twoDigits(parts.tm_hour) + twoDigits(parts.tm_min) +
           twoDigits(parts.tm_sec);
}

// Renames the database and its journal files to a free name beside it; the name given to the
// database, or empty when it could not be moved.
std::string setAside(const std::string& path) {
    const std::string stem = path + ".corrupt-" + localStamp();
    std::string aside = stem;
    std::error_code error;
    for (int n = 2; fs::exists(toPath(aside), error); ++n) {
        aside = stem + "-" + formatInteger(n);
    }
    fs::rename(toPath(path), toPath(aside), error);
    if (error) {
        return {};
    }
    // The journal files belong to the damaged database: they go with it, under names that keep
    // them together, so that the set-aside copy opens as it was.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(toPath(path + suffix), ignored)) {
            fs::rename(toPath(path + suffix), toPath(aside + suffix), ignored);
        }
    }
    return aside;
}

enum class OpenResult { Ok, Corrupt, Newer, Failed };

// Opens and checks the database, and brings its schema up to date.
OpenResult openChecked(const std::string& path, sqlite3** out) {
    *out = nullptr;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return OpenResult::Failed;
    }
    sqlite3_busy_timeout(db, 5000);
    const auto fail = [db](int code) {
        sqlite3_close(db);
        return isCorruption(code) ? OpenResult::Corrupt : OpenResult::Failed;
    };
    // Checked before anything is written: a damaged file is set aside as it is, and a file of a
    // newer program is left exactly as it is.
    std::string check;
    int code = runStatement(db, "PRAGMA quick_check", &check);
    if (code != SQLITE_DONE) {
        return fail(code);
    }
    if (check != "ok") {
        return fail(SQLITE_CORRUPT);
    }
    std::string versionText;
    code = runStatement(db, "PRAGMA user_version", &versionText);
    if (code != SQLITE_DONE) {
        return fail(code);
    }
    const int version = leadingInteger(versionText);
    if (version > historySchemaVersion || version < 0) {
        sqlite3_close(db);
        return OpenResult::Newer;
    }
    std::string mode;
    code = runStatement(db, "PRAGMA journal_mode=WAL", &mode);
    if (code != SQLITE_DONE) {
        return fail(code);
    }
    if (mode != "wal") {
        return fail(SQLITE_CANTOPEN);
    }
    runScript(db, "PRAGMA synchronous=NORMAL");

    if ((code = runScript(db, "BEGIN IMMEDIATE")) != SQLITE_OK) {
        return fail(code);
    }
    // Read again inside the transaction: another instance may have migrated meanwhile.
    code = runStatement(db, "PRAGMA user_version", &versionText);
    if (code != SQLITE_DONE) {
        runScript(db, "ROLLBACK");
        return fail(code);
    }
    const int current = leadingInteger(versionText);
    if (current > historySchemaVersion || current < 0) {
        runScript(db, "ROLLBACK");
        sqlite3_close(db);
        return OpenResult::Newer;
    }
    for (int step = current; step < historySchemaVersion; ++step) {
        if ((code = runScript(db, schemaSteps[step])) != SQLITE_OK) {
            runScript(db, "ROLLBACK");
            return fail(code);
        }
    }
    const std::string setVersion = "PRAGMA user_version=" + formatInteger(historySchemaVersion);
    if ((code = runScript(db, setVersion.c_str())) != SQLITE_OK ||
        (code = runScript(db, "COMMIT")) != SQLITE_OK) {
        runScript(db, "ROLLBACK");
        return fail(code);
    }
    *out = db;
    return OpenResult::Ok;
}

std::string fileNameOf(const std::string& path) {
    return toPath(path).filename().string();
}

std::string unusableNote() {
    return "价格历史未保存(" + std::string(historyFileName) + " 无法打开或写入)";
}

// The stored rows of one offer, oldest run first, in region order within a run.
std::vector<HistoryEntry> readEntries(sqlite3* db, std::string_view offerId) {
    std::vector<HistoryEntry> entries;
    Statement select(db, "SELECT run_id, time_ms, offer_id, region, currency, price_text,"
                         " rate_text, yuan_amount FROM prices WHERE offer_id = ?1");
    if (select.ok()) {
        select.bindText(1, offerId);
        while (sqlite3_step(select.get()) == SQLITE_ROW) {
            HistoryEntry entry;
            entry.run = sqlite3_column_int64(select.get(), 0);
            entry.timeMs = sqlite3_column_int64(select.get(), 1);
            entry.offerId = select.text(2);
            entry.regionCode = select.text(3);
            entry.region = regionIndexOf(entry.regionCode);
            entry.currency = select.text(4);
            entry.priceText = select.text(5);
            entry.rateText = select.text(6);
            if (sqlite3_column_type(select.get(), 7) != SQLITE_NULL) {
                entry.yuanAmount = sqlite3_column_double(select.get(), 7);
            }
            entries.push_back(std::move(entry));
        }
    }
    std::sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        return std::tie(a.run, a.region) < std::tie(b.run, b.region);
    });
    return entries;
}

} // namespace

std::vector<HistoryEntry> historyRows(const PriceRunReport& report) {
    std::vector<HistoryEntry> rows;
    std::map<std::pair<std::string_view, int>, std::size_t> where;
    const std::int64_t timeMs = millisecondsOf(report.time);
    for (const ReceivedPrice& received : report.received) {
        const Region* region = regionAt(received.region);
        if (region == nullptr || !isReceivedPrice(received.priceText)) {
            continue;
        }
        HistoryEntry entry;
        entry.timeMs = timeMs;
        entry.offerId = received.offerId;
        entry.region = region->index;
        entry.regionCode = std::string(region->countryCode);
        entry.currency = std::string(region->currencyCode);
        entry.priceText = received.priceText;
        entry.rateText = report.rateTexts[static_cast<std::size_t>(region->index - 1)];
        entry.yuanAmount = knownYuanAmount(entry.priceText, entry.rateText);
        const auto key = std::make_pair(std::string_view(received.offerId), region->index);
        const auto found = where.find(key);
        if (found != where.end()) {
            rows[found->second] = std::move(entry);
        } else {
            where.emplace(key, rows.size());
            rows.push_back(std::move(entry));
        }
    }
    return rows;
}

PriceHistory::PriceHistory(std::string folder, NoteHandler onNote, std::function<void()> onWritten)
    : folder_(std::move(folder)), path_(folder_ + "/" + std::string(historyFileName)),
      onNote_(std::move(onNote)), onWritten_(std::move(onWritten)) {
    busy_ = true; // until the writer has tried to open the database
    writer_ = std::thread([this] { writerLoop(); });
}

PriceHistory::~PriceHistory() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void PriceHistory::record(const PriceRunReport& report) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{report, {}, {}});
    }
    wake_.notify_one();
}

void PriceHistory::queryEntries(std::string offerId,
                                std::function<void(std::vector<HistoryEntry>)> done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{std::nullopt, std::move(offerId), std::move(done)});
    }
    wake_.notify_one();
}

void PriceHistory::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

bool PriceHistory::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void PriceHistory::writerLoop() {
    openDatabase();
    std::unique_lock lock(mutex_);
    open_ = db_ != nullptr;
    busy_ = false;
    idle_.notify_all();
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            break;
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        if (job.report) {
            writeReport(*job.report);
            if (onWritten_) {
                onWritten_();
            }
        } else if (job.done) {
            std::vector<HistoryEntry> entries;
            if (db_ != nullptr) {
                entries = readEntries(db_, job.offerId);
            }
            try {
                job.done(std::move(entries));
            } catch (...) {
                // A failing receiver must not stop the history's thread.
            }
        }
        lock.lock();
        open_ = db_ != nullptr;
        busy_ = false;
        if (queue_.empty()) {
            idle_.notify_all();
        }
    }
    lock.unlock();
    closeDatabase();
}

void PriceHistory::openDatabase() {
    OpenResult result = openChecked(path_, &db_);
    if (result == OpenResult::Corrupt) {
        // Kept under a new name for whoever wants to look into it; the history starts afresh.
        const std::string aside = setAside(path_);
        if (aside.empty()) {
            pendingNote_ = unusableNote();
            return;
        }
        result = openChecked(path_, &db_);
        pendingNote_ = result == OpenResult::Ok ? "价格历史文件已损坏,已另存为 " +
                                                      fileNameOf(aside) + ",历史从此重新记录"
                                                : unusableNote();
        return;
    }
    if (result == OpenResult::Newer) {
        pendingNote_ = "价格历史未保存(" + std::string(historyFileName) + " 来自更新的版本)";
    } else if (result == OpenResult::Failed) {
        pendingNote_ = unusableNote();
    }
}

bool PriceHistory::writeReport(const PriceRunReport& report) {
    const std::vector<HistoryEntry> rows = historyRows(report);
    const auto attempt = [&]() -> int {
        int code = runScript(db_, "BEGIN IMMEDIATE");
        if (code != SQLITE_OK) {
            return code;
        }
        std::string nextRun;
        code = runStatement(db_, "SELECT COALESCE(MAX(run_id), 0) + 1 FROM prices", &nextRun);
        if (code != SQLITE_DONE) {
            runScript(db_, "ROLLBACK");
            return code;
        }
        const std::int64_t run = leadingInteger(nextRun);
        Statement insert(db_, "INSERT OR REPLACE INTO prices(run_id, time_ms, offer_id, region,"
                              " currency, price_text, rate_text, yuan_amount)"
                              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        if (!insert.ok()) {
            runScript(db_, "ROLLBACK");
            return insert.code();
        }
        for (const HistoryEntry& row : rows) {
            sqlite3_reset(insert.get());
            insert.bindInt(1, run);
            insert.bindInt(2, row.timeMs);
            insert.bindText(3, row.offerId);
            insert.bindText(4, row.regionCode);
            insert.bindText(5, row.currency);
            insert.bindText(6, row.priceText);
            insert.bindText(7, row.rateText);
            insert.bindAmount(8, row.yuanAmount);
            code = sqlite3_step(insert.get());
            if (code != SQLITE_DONE) {
                runScript(db_, "ROLLBACK");
                return code;
            }
        }
        code = runScript(db_, "COMMIT");
        if (code != SQLITE_OK) {
            runScript(db_, "ROLLBACK");
        }
        return code;
    };

    if (db_ == nullptr) {
        note(pendingNote_.empty() ? unusableNote() : pendingNote_);
        return false;
    }
    if (rows.empty()) {
        return true;
    }
    int code = attempt();
    if (isCorruption(code)) {
        // Damage found while writing: set the file aside like a damaged file found at start and
        // keep this run in a fresh one.
        closeDatabase();
        openDatabase();
        if (db_ != nullptr) {
            code = attempt();
        }
    }
    if (db_ == nullptr || code != SQLITE_OK) {
        note(pendingNote_.empty() ? unusableNote() : pendingNote_);
        return false;
    }
    if (!pendingNote_.empty()) {
        note(pendingNote_);
    }
    return true;
}

void PriceHistory::closeDatabase() {
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

void PriceHistory::note(std::string text) {
    if (noted_) {
        return;
    }
    noted_ = true;
    if (onNote_) {
        onNote_(text);
    }
}

std::vector<HistoryEntry> PriceHistory::entriesFor(std::string_view offerId) const {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    sqlite3_busy_timeout(db, 250);
    std::vector<HistoryEntry> entries = readEntries(db, offerId);
    sqlite3_close(db);
    return entries;
}

} // namespace pricewren
