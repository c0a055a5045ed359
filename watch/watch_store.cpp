#include "watch/watch_store.h"

#include "prices/offer_id.h"
#include "prices/price_history.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <sqlite3.h>

namespace pricewren {

namespace {

// An id for a note: printable ASCII only, cut short, so that a hostile row cannot write
// control sequences into a terminal or a status line.
std::string printableId(std::string_view id) {
    std::string shown;
    for (const char c : id.substr(0, 40)) {
        shown += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return id.size() > 40 ? shown + "…" : shown;
}

// Added beside the history's tables; the history's own schema steps never name it.
constexpr const char* createWatchTable = "CREATE TABLE IF NOT EXISTS watch("
                                         " offer_id TEXT PRIMARY KEY,"
                                         " data_region TEXT NOT NULL,"
                                         " name_language TEXT NOT NULL,"
                                         " name TEXT NOT NULL,"
                                         " target_yuan REAL,"
                                         " added_ms INTEGER NOT NULL,"
                                         " last_alerted_yuan REAL,"
                                         " last_checked_ms INTEGER,"
                                         " last_asked_ms INTEGER)";
// When the last check asked for a game, priced or not. Files made before it was kept lack the
// column; it is added to them, and copies of the program that name only their own columns go on
// reading and writing such a file as before.
constexpr const char* addAskedColumn = "ALTER TABLE watch ADD COLUMN last_asked_ms INTEGER";
// Whether the target alerts at its next crossing (empty or 1: yes, 0: it alerted and the price
// has not been above the target since). Added the same way.
constexpr const char* addArmedColumn = "ALTER TABLE watch ADD COLUMN target_armed INTEGER";
// Alerts that no notification service took yet: sent at the next check that can deliver them.
// A table of its own, so that the watch table and older copies of the program are unchanged.
constexpr const char* createPendingTable = "CREATE TABLE IF NOT EXISTS watch_pending("
                                           " offer_id TEXT PRIMARY KEY,"
                                           " alert_text TEXT NOT NULL)";
// Targets set in a currency other than the yuan (the watch row's target_yuan is then empty).
constexpr const char* createTargetTable = "CREATE TABLE IF NOT EXISTS watch_target("
                                          " offer_id TEXT PRIMARY KEY,"
                                          " amount REAL NOT NULL,"
                                          " currency TEXT NOT NULL)";

bool isCurrencyCode(std::string_view code) {
    return code.size() == 3 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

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
    // An amount column as a number; `valid` turns false for a value that is there but is no
    // usable amount (a text, a negative or non-finite number, one past the bound), which then
    // counts as none. SQLite would read a text such as 'abc' as 0.
    std::optional<double> columnAmount(int column, bool* valid = nullptr) const {
        const int type = sqlite3_column_type(stmt_, column);
        if (type == SQLITE_NULL) {
            return std::nullopt;
        }
        std::optional<double> amount;
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            amount = sqlite3_column_double(stmt_, column);
        } else if (type == SQLITE_TEXT) {
            const std::string text = columnText(column);
            double value = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc() && end == text.data() + text.size()) {
                amount = value;
            }
        }
        if (amount && !(std::isfinite(*amount) && *amount >= 0 && *amount < kMaxWatchAmount)) {
            amount.reset();
        }
        if (!amount && valid != nullptr) {
            *valid = false;
        }
        return amount;
    }
    // Runs a statement that gives no rows.
    bool done() { return ok() && sqlite3_step(stmt_) == SQLITE_DONE; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool hasColumn(sqlite3* db, std::string_view table, std::string_view column) {
    Statement info(db, "SELECT name FROM pragma_table_info(?1)");
    info.text(1, table);
    while (info.ok() && sqlite3_step(info.get()) == SQLITE_ROW) {
        if (info.columnText(0) == column) {
            return true;
        }
    }
    return false;
}

// Brings a watch table of an older file up to this one's columns; false when the column is
// still missing (a file that cannot be written). Another instance may do the same at the same
// moment: whichever adds the column, it is there afterwards.
bool addColumnIfMissing(sqlite3* db, std::string_view column, const char* addition) {
    if (hasColumn(db, "watch", column)) {
        return true;
    }
    sqlite3_exec(db, addition, nullptr, nullptr, nullptr);
    return hasColumn(db, "watch", column);
}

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
    if (sqlite3_exec(db_, createWatchTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, createPendingTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, createTargetTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Without the column the list still reads as before; the times asked are not kept then.
    askedColumn_ = addColumnIfMissing(db_, "last_asked_ms", addAskedColumn);
    armedColumn_ = addColumnIfMissing(db_, "target_armed", addArmedColumn);
}

WatchStore::~WatchStore() {
    sqlite3_close(db_);
}

std::vector<WatchItem> WatchStore::items(std::vector<std::string>* notesOut) const {
    std::lock_guard lock(mutex_);
    std::vector<WatchItem> items;
    std::vector<std::string> notes;
    struct HandOver {
        std::vector<std::string>& notes;
        std::vector<std::string>* out;
        ~HandOver() {
            if (out != nullptr) {
                *out = std::move(notes);
            }
        }
    } handOver{notes, notesOut};
    if (db_ == nullptr) {
        return items;
    }
    // Columns an older file may lack read as empty.
    const std::string sql =
        std::string("SELECT w.offer_id, w.data_region, w.name_language, w.name,"
                    " COALESCE(t.amount, w.target_yuan), w.added_ms,"
                    " w.last_alerted_yuan, w.last_checked_ms, ") +
        (askedColumn_ ? "w.last_asked_ms" : "NULL") + ", t.currency, " +
        (armedColumn_ ? "w.target_armed" : "NULL") +
        " FROM watch AS w LEFT JOIN watch_target AS t ON t.offer_id = w.offer_id"
        " ORDER BY w.added_ms, w.rowid";
    Statement select(db_, sql.c_str());
    while (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW) {
        WatchItem item;
        item.offerId = select.columnText(0);
        if (!isStoreOfferId(item.offerId)) {
            // Not an id the store gave: it would only break the requests of the games beside it.
            notes.push_back("关注列表中的无效商品编号已忽略: " + printableId(item.offerId));
            continue;
        }
        item.dataRegion = select.columnText(1);
        item.nameLanguage = select.columnText(2);
        item.name = select.columnText(3);
        bool targetValid = true;
        item.target = select.columnAmount(4, &targetValid);
        if (!targetValid) {
            notes.push_back("目标价格不是有效数字,已忽略: " + printableId(item.offerId));
        }
        if (sqlite3_column_type(select.get(), 9) != SQLITE_NULL) {
            item.targetCurrency = select.columnText(9);
            if (!isCurrencyCode(item.targetCurrency)) {
                notes.push_back("目标价格的币种无效,已忽略: " + printableId(item.offerId));
                item.target.reset();
                item.targetCurrency = "CNY";
            }
        }
        item.addedMs = sqlite3_column_int64(select.get(), 5);
        item.lastAlerted = select.columnAmount(6);
        if (sqlite3_column_type(select.get(), 7) != SQLITE_NULL) {
            item.lastCheckedMs = sqlite3_column_int64(select.get(), 7);
        }
        if (sqlite3_column_type(select.get(), 8) != SQLITE_NULL) {
            item.lastAskedMs = sqlite3_column_int64(select.get(), 8);
        }
        item.targetArmed = sqlite3_column_type(select.get(), 10) == SQLITE_NULL ||
                           sqlite3_column_int64(select.get(), 10) != 0;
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
    if (db_ == nullptr || !isStoreOfferId(item.offerId)) {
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
    Statement pending(db_, "DELETE FROM watch_pending WHERE offer_id = ?1");
    pending.text(1, offerId);
    Statement target(db_, "DELETE FROM watch_target WHERE offer_id = ?1");
    target.text(1, offerId);
    target.done();
    const bool erased = erase.done();
    return pending.done() && erased;
}

std::vector<PendingAlert> WatchStore::pendingAlerts() const {
    std::lock_guard lock(mutex_);
    std::vector<PendingAlert> alerts;
    if (db_ == nullptr) {
        return alerts;
    }
    Statement select(db_, "SELECT offer_id, alert_text FROM watch_pending ORDER BY rowid");
    while (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW) {
        alerts.push_back({select.columnText(0), select.columnText(1)});
    }
    return alerts;
}

bool WatchStore::keepPendingAlert(const PendingAlert& alert) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    Statement insert(db_, "INSERT OR REPLACE INTO watch_pending(offer_id, alert_text)"
                          " VALUES (?1, ?2)");
    insert.text(1, alert.offerId);
    insert.text(2, alert.text);
    return insert.done();
}

bool WatchStore::dropPendingAlert(std::string_view offerId) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    Statement erase(db_, "DELETE FROM watch_pending WHERE offer_id = ?1");
    erase.text(1, offerId);
    return erase.done();
}

bool WatchStore::setTarget(std::string_view offerId, std::optional<double> target,
                           std::string_view currency) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr ||
        (target && !(std::isfinite(*target) && *target >= 0 && *target < kMaxWatchAmount)) ||
        !isCurrencyCode(currency)) {
        return false;
    }
    const bool inYuan = currency == "CNY";
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    Statement update(db_, "UPDATE watch SET target_yuan = ?2 WHERE offer_id = ?1");
    update.text(1, offerId);
    update.amount(2, inYuan ? target : std::nullopt);
    bool ok = update.done();
    if (ok && (inYuan || !target)) {
        Statement erase(db_, "DELETE FROM watch_target WHERE offer_id = ?1");
        erase.text(1, offerId);
        ok = erase.done();
    } else if (ok) {
        Statement insert(db_, "INSERT OR REPLACE INTO watch_target(offer_id, amount, currency)"
                              " SELECT offer_id, ?2, ?3 FROM watch WHERE offer_id = ?1");
        insert.text(1, offerId);
        insert.amount(2, target);
        insert.text(3, currency);
        ok = insert.done();
    }
    if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        return true;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool WatchStore::recordChecks(const std::vector<WatchCheckRecord>& records) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    bool ok = true;
    for (const WatchCheckRecord& record : records) {
        const std::string sql =
            std::string("UPDATE watch SET") + (askedColumn_ ? " last_asked_ms = ?2," : "") +
            " last_checked_ms = CASE WHEN ?4 THEN ?2 ELSE last_checked_ms END," +
            (record.keepsRuleState ? " last_alerted_yuan = ?3"
                                   : " last_alerted_yuan = COALESCE(?3, last_alerted_yuan)") +
            (record.keepsRuleState && armedColumn_ ? ", target_armed = ?5" : "") +
            " WHERE offer_id = ?1";
        Statement update(db_, sql.c_str());
        update.text(1, record.offerId);
        update.integer(2, record.checkMs);
        update.amount(3, record.alerted);
        update.integer(4, record.priced ? 1 : 0);
        if (record.keepsRuleState && armedColumn_) {
            update.integer(5, record.targetArmed ? 1 : 0);
        }
        if (!update.done()) {
            ok = false;
            break;
        }
    }
    if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        return true;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool WatchStore::recordCheck(std::string_view offerId, std::int64_t checkMs,
                             std::optional<double> alerted) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    Statement update(db_, askedColumn_
                              ? "UPDATE watch SET last_checked_ms = ?2, last_asked_ms = ?2,"
                                " last_alerted_yuan = COALESCE(?3, last_alerted_yuan)"
                                " WHERE offer_id = ?1"
                              : "UPDATE watch SET last_checked_ms = ?2,"
                                " last_alerted_yuan = COALESCE(?3, last_alerted_yuan)"
                                " WHERE offer_id = ?1");
    update.text(1, offerId);
    update.integer(2, checkMs);
    update.amount(3, alerted);
    return update.done();
}

} // namespace pricewren
