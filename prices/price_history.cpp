#include "prices/price_history.h"

#include "platform/open_marker.h"
#include "prices/price_history_db.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <tuple>
#include <utility>

namespace pricewren {

namespace {

namespace fs = std::filesystem;
using history_db::runScript;
using history_db::runStatement;

fs::path toPath(std::string_view path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}

bool isCorruption(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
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

enum class OpenResult { Ok, Corrupt, Newer, Busy, Failed };

struct Opened {
    OpenResult result = OpenResult::Failed;
    bool checked = false;
    bool migrated = false;
};

bool isBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

constexpr std::int64_t checkIntervalMs = 7LL * 24 * 60 * 60 * 1000;

std::int64_t nowMs() {
    return millisecondsOf(std::chrono::system_clock::now());
}

// Opens the database, checks it when asked or when due, and brings its schema up to date.
Opened openChecked(const std::string& path, bool uncleanEnd, int busyTimeoutMs,
                   const PriceHistory::ProgressHandler& progress, sqlite3** out) {
    *out = nullptr;
    Opened opened;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return opened;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    const auto fail = [db, &opened](int code) {
        sqlite3_close(db);
        opened.result = isCorruption(code) ? OpenResult::Corrupt
                        : isBusy(code)     ? OpenResult::Busy
                                           : OpenResult::Failed;
        return opened;
    };
    const auto newer = [db, &opened] {
        sqlite3_close(db);
        opened.result = OpenResult::Newer;
        return opened;
    };
    std::string versionText;
    int code = runStatement(db, "PRAGMA user_version", &versionText);
    if (code != SQLITE_DONE) {
        return fail(code);
    }
    const int version = leadingInteger(versionText);
    if (version > historySchemaVersion || version < 0) {
        return newer();
    }
    // A file of this version is checked after an unclean end and once a week; an older one
    // before it is rewritten. A file of a newer program is left exactly as it is.
    bool check = uncleanEnd || version < historySchemaVersion;
    if (!check) {
        const std::optional<std::int64_t> last = history_db::lastCheckMs(db, &code);
        if (code != SQLITE_DONE) {
            return fail(code);
        }
        const std::int64_t now = nowMs();
        check = !last || now - *last >= checkIntervalMs || *last > now;
    }
    if (check) {
        // Before anything is written: a damaged file is set aside as it is.
        std::string result;
        code = runStatement(db, "PRAGMA quick_check", &result);
        if (code != SQLITE_DONE) {
            return fail(code);
        }
        if (result != "ok") {
            return fail(SQLITE_CORRUPT);
        }
        opened.checked = true;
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

    if (version == historySchemaVersion && !opened.checked) {
        *out = db; // nothing to write: a second opening leaves the file as it is
        opened.result = OpenResult::Ok;
        return opened;
    }
    if ((code = runScript(db, "BEGIN IMMEDIATE")) != SQLITE_OK) {
        return fail(code);
    }
    const auto rollBack = [db, &fail](int failed) {
        runScript(db, "ROLLBACK");
        return fail(failed);
    };
    // Read again inside the transaction: another instance may have migrated meanwhile.
    code = runStatement(db, "PRAGMA user_version", &versionText);
    if (code != SQLITE_DONE) {
        return rollBack(code);
    }
    const int current = leadingInteger(versionText);
    if (current > historySchemaVersion || current < 0) {
        runScript(db, "ROLLBACK");
        return newer();
    }
    code = SQLITE_OK;
    if (current == 0) {
        code = history_db::createTables(db);
    } else if (current == 1) {
        code = history_db::migrateFromVersion1(db, progress);
        opened.migrated = code == SQLITE_OK;
    }
    if (code != SQLITE_OK) {
        return rollBack(code);
    }
    const std::string setVersion = "PRAGMA user_version=" + formatInteger(historySchemaVersion);
    if ((code = history_db::setLastCheckMs(db, nowMs())) != SQLITE_OK ||
        (code = runScript(db, setVersion.c_str())) != SQLITE_OK ||
        (code = runScript(db, "COMMIT")) != SQLITE_OK) {
        return rollBack(code);
    }
    if (opened.migrated) {
        // The older rows' pages are free now; give them back. The migration stands without it.
        runScript(db, "VACUUM");
        runScript(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    *out = db;
    opened.result = OpenResult::Ok;
    return opened;
}

std::string fileNameOf(const std::string& path) {
    return toPath(path).filename().string();
}

std::string unusableNote() {
    return "价格历史未保存(" + std::string(historyFileName) + " 无法打开或写入)";
}

} // namespace

PriceHistory::PriceHistory(std::string folder, NoteHandler onNote, std::function<void()> onWritten)
    : PriceHistory(std::move(folder), std::move(onNote), Options{std::move(onWritten), {}}) {}

PriceHistory::PriceHistory(std::string folder, NoteHandler onNote, Options options)
    : folder_(std::move(folder)), path_(folder_ + "/" + std::string(historyFileName)),
      onNote_(std::move(onNote)), options_(std::move(options)) {
    cache_ = std::make_unique<history_db::WriteCache>();
    busy_ = true; // until the writer has tried to open the database
    writer_ = std::thread([this] { writerLoop(); });
}

PriceHistory::~PriceHistory() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) {
        writer_.join();
    }
}

bool PriceHistory::finish(std::chrono::milliseconds bound) {
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
        if (!idle_.wait_for(lock, bound, [this] { return writerDone_; })) {
            return false;
        }
    }
    if (writer_.joinable()) {
        writer_.join();
    }
    return true;
}

void PriceHistory::record(const PriceRunReport& report) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return; // nobody is left to write it
        }
        queue_.push_back(Job{report, {}, {}});
    }
    wake_.notify_one();
}

void PriceHistory::queryEntries(std::string offerId,
                                std::function<void(std::vector<HistoryEntry>)> done) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        queue_.push_back(Job{std::nullopt, std::move(offerId), std::move(done)});
    }
    wake_.notify_one();
}

void PriceHistory::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return (queue_.empty() && !busy_) || writerDone_; });
}

bool PriceHistory::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool PriceHistory::checkedOnOpen() const {
    std::lock_guard lock(mutex_);
    return checked_;
}

bool PriceHistory::migratedOnOpen() const {
    std::lock_guard lock(mutex_);
    return migrated_;
}

void PriceHistory::writerLoop() {
    openDatabase();
    std::unique_lock lock(mutex_);
    open_ = db_ != nullptr;
    checked_ = lastOpenChecked_;
    migrated_ = lastOpenMigrated_;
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
            if (!writeReport(*job.report)) {
                failedWrites_.fetch_add(1);
            }
            if (options_.onWritten) {
                options_.onWritten();
            }
        } else if (job.done) {
            std::vector<HistoryEntry> entries;
            if (db_ != nullptr) {
                entries = history_db::readEntries(db_, job.offerId);
            }
            try {
                job.done(std::move(entries));
            } catch (...) {
                // A failing receiver must not stop the history's thread.
            }
        }
        lock.lock();
        open_ = db_ != nullptr;
        checked_ = lastOpenChecked_;
        migrated_ = lastOpenMigrated_;
        busy_ = false;
        if (queue_.empty()) {
            idle_.notify_all();
        }
    }
    lock.unlock();
    closeDatabase();
    if (uncleanEnd_) {
        marker_.keepBehind(); // the check it calls for has not been made yet
    }
    marker_ = {};
    lock.lock();
    writerDone_ = true;
    idle_.notify_all();
}

void PriceHistory::openDatabase() {
    if (!marker_.held()) {
        // Held while the history is open, shared with other processes of the program; found
        // unheld, it tells of an unclean end.
        marker_ = platform::OpenMarker(markerPath());
        uncleanEnd_ = uncleanEnd_ || marker_.foundLeftBehind();
    }
    const auto open = [&] {
        const Opened opened =
            openChecked(path_, uncleanEnd_, options_.busyTimeoutMs, options_.onProgress, &db_);
        lastOpenChecked_ = opened.checked;
        lastOpenMigrated_ = opened.migrated;
        return opened.result;
    };
    OpenResult result = open();
    retryOpen_ = result == OpenResult::Busy;
    if (result == OpenResult::Corrupt) {
        // Kept under a new name for whoever wants to look into it; the history starts afresh.
        const std::string aside = setAside(path_);
        if (aside.empty()) {
            pendingNote_ = unusableNote();
            return;
        }
        result = open();
        retryOpen_ = result == OpenResult::Busy;
        pendingNote_ = result == OpenResult::Ok ? "价格历史文件已损坏,已另存为 " +
                                                      fileNameOf(aside) + ",历史从此重新记录"
                                                : unusableNote();
    } else if (result == OpenResult::Newer) {
        pendingNote_ = "价格历史未保存(" + std::string(historyFileName) + " 来自更新的版本)";
    } else if (result == OpenResult::Failed) {
        pendingNote_ = unusableNote();
    }
    if (db_ != nullptr) {
        uncleanEnd_ = false; // opened, and checked when it had to be
    }
}

bool PriceHistory::writeReport(const PriceRunReport& report) {
    if (db_ == nullptr && retryOpen_) {
        // Another instance held the database when it was opened: perhaps no longer.
        openDatabase();
    }
    if (db_ == nullptr) {
        note(pendingNote_.empty() ? unusableNote() : pendingNote_);
        return false;
    }
    int code = history_db::writeRun(db_, report, *cache_);
    if (isCorruption(code)) {
        // Damage found while writing: set the file aside like a damaged file found at start and
        // keep this run in a fresh one.
        closeDatabase();
        openDatabase();
        if (db_ != nullptr) {
            code = history_db::writeRun(db_, report, *cache_);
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
    cache_->clear();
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
    std::vector<HistoryEntry> entries = history_db::readEntries(db, offerId);
    sqlite3_close(db);
    return entries;
}

} // namespace pricewren
