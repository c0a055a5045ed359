#include "watch/watch_store.h"

#include "prices/price_history.h"

#include <filesystem>
#include <sqlite3.h>

namespace pricewren {

namespace {

// Added beside the history's tables; the history's own schema steps never name it.
constexpr const char* createWatchTable = "CREATE TABLE IF NOT EXISTS watch("
                                         " offer_id TEXT PRIMARY KEY,"
                                         " data_region TEXT NOT NULL,"
                                         " name_language TEXT NOT NULL,"
                                         " name TEXT NOT NULL,"
                                         " target_yuan REAL,"
                                         " added_ms INTEGER NOT NULL,"
                                         " last_alerted_yuan REAL,"
                                         " last_checked_ms INTEGER)";

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void text(int index, std::string_view value) {
        sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
    }
    void integer(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    void amount(int index, std::optional<double> value) {
        if (value) {
            sqlite3_bind_double(stmt_, index, *value);
        } else {
            sqlite3_bind_null(stmt_, index);
        }
    }
    std::string columnText(int column) const {
        const auto* bytes = sqlite3_column_text(stmt_, column);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes),
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                     : std::string();
    }
    std::optional<double> columnAmount(int column) const {
        if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
            return std::nullopt;
        }
        return sqlite3_column_double(stmt_, column);
    }
    // Runs a statement that gives no rows.
    bool done() { return ok() && sqlite3_step(stmt_) == SQLITE_DONE; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace

WatchStore::WatchStore(const std::string& folder, bool create)
    : path_(folder + "/" + std::string(historyFileName)) {
    std::error_code error;
    if (!create && !std::filesystem::exists(std::filesystem::u8path(path_), error)) {
        return;
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (create) {
        flags |= SQLITE_OPEN_CREATE;
    }
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // The history writes from its own thread and another instance may check at the same time.
    sqlite3_busy_timeout(db_, 5000);
    // The history keeps its file in WAL mode; a file made here starts in it too, so the history
    // never has to switch modes while this connection holds the file open.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db_, createWatchTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

WatchStore::~WatchStore() {
    sqlite3_close(db_);
}

std::vector<WatchItem> WatchStore::items() const {
    std::lock_guard lock(mutex_);
    std::vector<WatchItem> items;
    if (db_ == nullptr) {
        return items;
    }
    Statement select(db_, "SELECT offer_id, data_region, name_language, name, target_yuan,"
                          " added_ms, last_alerted_yuan, last_checked_ms FROM watch"
                          " ORDER BY added_ms, rowid");
    while (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW) {
        WatchItem item;
        item.offerId = select.columnText(0);
        item.dataRegion = select.columnText(1);
        item.nameLanguage = select.columnText(2);
        item.name = select.columnText(3);
        item.target = select.columnAmount(4);
        item.addedMs = sqlite3_column_int64(select.get(), 5);
        item.lastAlerted = select.columnAmount(6);
        if (sqlite3_column_type(select.get(), 7) != SQLITE_NULL) {
            item.lastCheckedMs = sqlite3_column_int64(select.get(), 7);
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool WatchStore::contains(std::string_view offerId) const {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    Statement select(db_, "SELECT 1 FROM watch WHERE offer_id = ?1");
    select.text(1, offerId);
    return select.ok() && sqlite3_step(select.get()) == SQLITE_ROW;
}

bool WatchStore::add(const WatchItem& item) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    Statement insert(db_, "INSERT OR IGNORE INTO watch(offer_id, data_region, name_language,"
                          " name, target_yuan, added_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.text(1, item.offerId);
    insert.text(2, item.dataRegion);
    insert.text(3, item.nameLanguage);
    insert.text(4, item.name);
    insert.amount(5, item.target);
    insert.integer(6, item.addedMs);
    return insert.done();
}

bool WatchStore::remove(std::string_view offerId) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    Statement erase(db_, "DELETE FROM watch WHERE offer_id = ?1");
    erase.text(1, offerId);
    return erase.done();
}

bool WatchStore::setTarget(std::string_view offerId, std::optional<double> target) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    Statement update(db_, "UPDATE watch SET target_yuan = ?2 WHERE offer_id = ?1");
    update.text(1, offerId);
    update.amount(2, target);
    return update.done();
}

bool WatchStore::recordCheck(std::string_view offerId, std::int64_t checkMs,
                             std::optional<double> alerted) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    Statement update(db_, "UPDATE watch SET last_checked_ms = ?2,"
                          " last_alerted_yuan = COALESCE(?3, last_alerted_yuan)"
                          " WHERE offer_id = ?1");
    update.text(1, offerId);
    update.integer(2, checkMs);
    update.amount(3, alerted);
    return update.done();
}

} // namespace pricewren
