/*
 * Keeps the watch list, each game's target and rule state, and an alert log in tables beside the
 * price history's in one SQLite file, through a connection this store owns. The constructor
 * creates the tables and adds the columns older files lack, remembering which exist so that later
 * statements name only those. Each method here that touches the file takes the mutex and gives an
 * empty result or false when the file is not open. Multi-row writes run in one BEGIN IMMEDIATE
 * transaction and roll back whole on any failed step; commitCheck joins a check's history runs,
 * records, new alerts and re-judged alerts in one transaction.
 */
#include "watch/watch_store.h"

#include "prices/offer_id.h"
#include "prices/price_history.h"
#include "prices/price_history_db.h"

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
        // Only the first 40 bytes are looked at, and each byte outside 0x20 to 0x7E becomes '?',
        // so every byte of a multi-byte UTF-8 character is replaced too.
        shown += c >= 0x20 && c < 0x7F ? c : '?';
    }
    // An id of 45 bytes shows as its first 40 followed by the ellipsis; one of exactly 40 shows
    // whole.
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
// The currency of the last alerted amount; empty in files of copies that kept it in yuan only.
constexpr const char* addAlertedCurrencyColumn =
    "ALTER TABLE watch ADD COLUMN last_alerted_currency TEXT";
// Alerts that older copies of the program could not deliver, as bare texts. This copy keeps its
// alerts in the log below and leaves the table to them.
constexpr const char* createPendingTable = "CREATE TABLE IF NOT EXISTS watch_pending("
                                           " offer_id TEXT PRIMARY KEY,"
                                           " alert_text TEXT NOT NULL)";
// Targets set in a currency other than the yuan (the watch row's target_yuan is then empty).
constexpr const char* createTargetTable = "CREATE TABLE IF NOT EXISTS watch_target("
                                          " offer_id TEXT PRIMARY KEY,"
                                          " amount REAL NOT NULL,"
                                          " currency TEXT NOT NULL)";

// The alert log: every alert with its amounts and currencies and its delivery state.
constexpr const char* createAlertTable = "CREATE TABLE IF NOT EXISTS watch_alert("
                                         " alert_id INTEGER PRIMARY KEY,"
                                         " offer_id TEXT NOT NULL,"
                                         " name TEXT NOT NULL,"
                                         " kind TEXT NOT NULL,"
                                         " region INTEGER NOT NULL,"
                                         " shop_price TEXT NOT NULL,"
                                         " shop_currency TEXT NOT NULL,"
                                         " amount REAL NOT NULL,"
                                         " amount_currency TEXT NOT NULL,"
                                         " previous_low REAL,"
                                         " previous_low_region INTEGER,"
                                         " previous_low_ms INTEGER,"
                                         " raised_ms INTEGER NOT NULL,"
                                         " judged_ms INTEGER NOT NULL,"
                                         " alert_text TEXT NOT NULL,"
                                         " state TEXT NOT NULL,"
                                         " state_ms INTEGER NOT NULL)";
// Lets pendingAlerts find the rows in state 'pending' without scanning the whole log.
constexpr const char* createAlertStateIndex =
    "CREATE INDEX IF NOT EXISTS watch_alert_state ON watch_alert(state)";
// This order is the one alertOfRow reads by index (0 for alert_id through 16 for state_ms) and the
// one commitCheck's INSERT fills with NULL, ?2 to ?15, 'pending' and ?16; a column moved here must
// move in both.
constexpr const char* alertColumns =
    "alert_id, offer_id, name, kind, region, shop_price, shop_currency, amount, amount_currency,"
    " previous_low, previous_low_region, previous_low_ms, raised_ms, judged_ms, alert_text,"
    " state, state_ms";

// Exactly three ASCII capitals: "CNY" and "USD" pass, while "cny", "CN" and "CNYX" fail; the code
// is not checked against any list.
bool isCurrencyCode(std::string_view code) {
    return code.size() == 3 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Owns one prepared statement and finalizes it on destruction; when preparing fails, stmt_ stays
// null and ok() is false, which every loop here and done() check before stepping.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as the result of
    // deliveryStateKey can be bound. The view need not end in a zero byte because its size is
    // passed.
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
    // A NULL column gives an empty string; the length comes from sqlite3_column_bytes, read after
    // sqlite3_column_text, so bytes after an embedded zero are kept.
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
            // The whole text must parse: '12.5' gives 12.5, while '12.5 ' or 'abc' give no amount
            // and, when a flag is passed, clear valid.
            if (error == std::errc() && end == text.data() + text.size()) {
                amount = value;
            }
        }
        // The same bound setTarget applies: -3 and 1e9 are dropped, 999999999.5 is kept, and NaN
        // fails isfinite.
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
    // Null when preparing failed; sqlite3_finalize takes a null statement as a no-op.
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
    // Checked first so that a file already up to date runs no ALTER TABLE at all.
    if (hasColumn(db, "watch", column)) {
        return true;
    }
    // The result is not used: when another instance added the column in between, this ALTER fails
    // as a duplicate and the second look below still finds the column.
    sqlite3_exec(db, addition, nullptr, nullptr, nullptr);
    return hasColumn(db, "watch", column);
}

} // namespace

// The path is the folder joined with "/" and historyFileName. When opening or setting up fails,
// db_ is left null, and every method then returns empty or false.
WatchStore::WatchStore(const std::string& folder, bool create)
    : path_(folder + "/" + std::string(historyFileName)) {
    std::error_code error;
    // With create false, a missing file leaves db_ null and no file is made. The error_code
    // overload does not throw, and a file whose existence cannot be determined counts as missing.
    if (!create && !std::filesystem::exists(std::filesystem::u8path(path_), error)) {
        return;
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (create) {
        flags |= SQLITE_OPEN_CREATE;
    }
    // sqlite3_open_v2 can hand back a connection even when it fails, so that connection is closed
    // before db_ is cleared.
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
    // Any table or index that cannot be made leaves the store closed, while a failed journal_mode
    // switch above is not checked and does not.
    if (sqlite3_exec(db_, createWatchTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, createPendingTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, createTargetTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, createAlertTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, createAlertStateIndex, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Without the column the list still reads as before; the times asked are not kept then.
    askedColumn_ = addColumnIfMissing(db_, "last_asked_ms", addAskedColumn);
    // A false flag makes items read NULL in this column's place and makes writeRecords leave the
    // column out of its UPDATE.
    armedColumn_ = addColumnIfMissing(db_, "target_armed", addArmedColumn);
    alertedCurrencyColumn_ =
        addColumnIfMissing(db_, "last_alerted_currency", addAlertedCurrencyColumn);
}

// db_ is null when opening failed; sqlite3_close takes a null connection as a no-op.
WatchStore::~WatchStore() {
    sqlite3_close(db_);
}

std::vector<WatchItem> WatchStore::items(std::vector<std::string>* notesOut) const {
    std::lock_guard lock(mutex_);
    std::vector<WatchItem> items;
    std::vector<std::string> notes;
    // Hands the notes over on every return, the early one for a closed file included. The caller's
    // vector is replaced rather than appended to, so it ends up empty when the file is closed.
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
        (armedColumn_ ? "w.target_armed" : "NULL") + ", " +
        (alertedCurrencyColumn_ ? "w.last_alerted_currency" : "NULL") +
        " FROM watch AS w LEFT JOIN watch_target AS t ON t.offer_id = w.offer_id"
        " ORDER BY w.added_ms, w.rowid";
    // The result columns are 0 offer_id, 1 data_region, 2 name_language, 3 name, 4 target, 5
    // added_ms, 6 last alerted, 7 last checked, 8 last asked, 9 target currency, 10 armed and 11
    // alerted currency. A watch_target row's amount wins over target_yuan and supplies column 9;
    // without such a row, column 9 is NULL. Rows with equal added_ms keep rowid order.
    Statement select(db_, sql.c_str());
    while (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW) {
        WatchItem item;
        item.offerId = select.columnText(0);
        // The whole row is skipped, so the game is absent from the returned list and appears only
        // in a note.
        if (!isStoreOfferId(item.offerId)) {
            // Not an id the store gave: it would only break the requests of the games beside it.
            notes.push_back("关注列表中的无效商品编号已忽略: " + printableId(item.offerId));
            continue;
        }
        item.dataRegion = select.columnText(1);
        item.nameLanguage = select.columnText(2);
        item.name = select.columnText(3);
        bool targetValid = true;
        // A NULL target is simply none; a text, a negative or an out-of-range target is none as
        // well but leaves a note.
        item.target = select.columnAmount(4, &targetValid);
        if (!targetValid) {
            notes.push_back("目标价格不是有效数字,已忽略: " + printableId(item.offerId));
        }
        // Only a watch_target row gives a currency here; otherwise targetCurrency keeps its "CNY".
        // A bad code such as "usd" drops the target and falls back to "CNY", so the amount is
        // never read in a currency it was not set in.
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
        // NULL, from a file without the column or a row never written, counts as armed; 0 disarms,
        // and any other integer arms.
        item.targetArmed = sqlite3_column_type(select.get(), 10) == SQLITE_NULL ||
                           sqlite3_column_int64(select.get(), 10) != 0;
        // An amount kept without its currency was kept by a copy that knew only the yuan.
        if (sqlite3_column_type(select.get(), 11) != SQLITE_NULL) {
            item.lastAlertedCurrency = select.columnText(11);
            if (!isCurrencyCode(item.lastAlertedCurrency)) {
                // Unlike a bad target currency, a bad alerted currency drops the amount without a
                // note.
                item.lastAlerted.reset();
                item.lastAlertedCurrency = "CNY";
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Also false when the statement cannot be prepared, so an error reads the same as a game that is
// not watched.
bool WatchStore::contains(std::string_view offerId) const {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    Statement select(db_, "SELECT 1 FROM watch WHERE offer_id = ?1");
    select.text(1, offerId);
    return select.ok() && sqlite3_step(select.get()) == SQLITE_ROW;
}

// The id is checked before anything is written. item.target goes into target_yuan as given, and
// this method writes no watch_target row or currency.
bool WatchStore::add(const WatchItem& item) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr || !isStoreOfferId(item.offerId)) {
        return false;
    }
    // OR IGNORE turns a duplicate offer_id into a no-op that still ends with SQLITE_DONE, so
    // adding a game already watched returns true and keeps its old row.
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
    // The four statements run one by one without a transaction, each committing on its own, so a
    // failure partway leaves the earlier ones done. Removing an id that is not watched changes
    // nothing and returns true.
    Statement erase(db_, "DELETE FROM watch WHERE offer_id = ?1");
    erase.text(1, offerId);
    Statement pending(db_, "DELETE FROM watch_pending WHERE offer_id = ?1");
    pending.text(1, offerId);
    // A game no longer watched has nothing to send; its log stays.
    Statement waiting(db_, "UPDATE watch_alert SET state = 'expired' WHERE offer_id = ?1"
                           " AND state = 'pending'");
    waiting.text(1, offerId);
    waiting.done();
    Statement target(db_, "DELETE FROM watch_target WHERE offer_id = ?1");
    target.text(1, offerId);
    target.done();
    // erase runs into a variable first so that both deletes always run: written as erase.done() &&
    // pending.done(), a failed watch delete would skip the pending one. The result covers these
    // two deletes only; the alert and target results are not checked.
    const bool erased = erase.done();
    return pending.done() && erased;
}

namespace {

// Indices follow alertColumns. NULL region columns read as 0 through sqlite3_column_int, and
// amount is taken as stored, without columnAmount's checks.
LoggedAlert alertOfRow(const Statement& row) {
    LoggedAlert alert;
    sqlite3_stmt* stmt = row.get();
    alert.id = sqlite3_column_int64(stmt, 0);
    alert.offerId = row.columnText(1);
    alert.name = row.columnText(2);
    alert.kind = alertKindOfKey(row.columnText(3));
    alert.region = sqlite3_column_int(stmt, 4);
    alert.shopPrice = row.columnText(5);
    alert.shopCurrency = row.columnText(6);
    alert.amount = sqlite3_column_double(stmt, 7);
    alert.amountCurrency = row.columnText(8);
    if (sqlite3_column_type(stmt, 9) != SQLITE_NULL) {
        alert.previousLow = sqlite3_column_double(stmt, 9);
    }
    alert.previousLowRegion = sqlite3_column_int(stmt, 10);
    if (sqlite3_column_type(stmt, 11) != SQLITE_NULL) {
        alert.previousLowMs = sqlite3_column_int64(stmt, 11);
    }
    alert.raisedMs = sqlite3_column_int64(stmt, 12);
    alert.judgedMs = sqlite3_column_int64(stmt, 13);
    alert.text = row.columnText(14);
    // A state this copy does not know is no alert waiting to be sent.
    alert.state = deliveryStateOfKey(row.columnText(15)).value_or(AlertDeliveryState::Expired);
    alert.stateMs = sqlite3_column_int64(stmt, 16);
    return alert;
}

} // namespace

// Ordered by ascending alert_id, the rowid given to each row that commitCheck inserts.
std::vector<LoggedAlert> WatchStore::pendingAlerts() const {
    std::lock_guard lock(mutex_);
    std::vector<LoggedAlert> alerts;
    if (db_ == nullptr) {
        return alerts;
    }
    const std::string sql = std::string("SELECT ") + alertColumns +
                            " FROM watch_alert WHERE state = 'pending' ORDER BY alert_id";
    Statement select(db_, sql.c_str());
    while (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW) {
        alerts.push_back(alertOfRow(select));
    }
    return alerts;
}

std::vector<LoggedAlert> WatchStore::alertLog(std::size_t limit) const {
    std::lock_guard lock(mutex_);
    std::vector<LoggedAlert> alerts;
    if (db_ == nullptr) {
        return alerts;
    }
    const std::string sql =
        std::string("SELECT ") + alertColumns + " FROM watch_alert ORDER BY alert_id DESC LIMIT ?1";
    Statement select(db_, sql.c_str());
    // Converted directly, SIZE_MAX would become -1, which SQLite's LIMIT reads as no limit;
    // capped, it binds 1073741824. A limit of 0 returns no rows.
    select.integer(1, static_cast<std::int64_t>(std::min<std::size_t>(limit, 1u << 30)));
    while (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW) {
        alerts.push_back(alertOfRow(select));
    }
    return alerts;
}

bool WatchStore::markAlerts(const std::vector<std::int64_t>& ids, AlertDeliveryState state,
                            std::int64_t ms) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    // An empty list succeeds without opening a transaction.
    if (ids.empty()) {
        return true;
    }
    // IMMEDIATE takes the write lock at once, waiting up to the busy timeout, so a lock held by
    // the history's writer or another instance shows up here, before any update runs.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    bool ok = true;
    Statement update(db_, "UPDATE watch_alert SET state = ?2, state_ms = ?3"
                          " WHERE alert_id = ?1 AND state = 'pending'");
    for (const std::int64_t id : ids) {
        // Each id reuses the one prepared statement, which must be reset after its last step
        // before it can run again. An id that is not pending matches no row but still ends in
        // SQLITE_DONE, so it does not fail the batch.
        sqlite3_reset(update.get());
        update.integer(1, id);
        update.text(2, deliveryStateKey(state));
        update.integer(3, ms);
        if (!update.done()) {
            ok = false;
            break;
        }
    }
    // One failed update rolls back all the others, so either every still-pending row in ids is
    // marked or none is.
    if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        return true;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool WatchStore::commitCheck(WatchCheckCommit& commit, const std::function<void()>& beforeCommit) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    // The steps run in this order, and the lambda stops at the first one that fails: history runs,
    // watch records, new alerts, alerts judged again, then expired alerts. All of them run inside
    // the transaction begun above.
    const auto write = [&]() -> bool {
        // The history's runs as its own writer keeps them; what its writer remembers of the
        // file is dropped there when it sees this connection's commit.
        history_db::WriteCache cache;
        // The WriteCache above is made fresh for each commit and shared by all of this check's
        // reports; the first run that fails stops the rest.
        for (const PriceRunReport& report : commit.reports) {
            if (history_db::writeRun(db_, report, cache) != SQLITE_OK) {
                return false;
            }
        }
        if (!writeRecords(commit.records)) {
            return false;
        }
        // alert_id gets NULL so SQLite assigns the next rowid, and state is the literal 'pending'.
        // The placeholders start at ?2 so that each number matches the column's position in
        // alertColumns.
        const std::string sql =
            std::string("INSERT INTO watch_alert(") + alertColumns +
            ") VALUES (NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
            "'pending', ?16)";
        for (LoggedAlert& alert : commit.alerts) {
            // Prepared anew for each alert, so no reset is needed between them.
            Statement insert(db_, sql.c_str());
            insert.text(2, alert.offerId);
            insert.text(3, alert.name);
            insert.text(4, alertKindKey(alert.kind));
            insert.integer(5, alert.region);
            insert.text(6, alert.shopPrice);
            insert.text(7, alert.shopCurrency);
            // The amount is bound as given, without a range check such as setTarget's.
            sqlite3_bind_double(insert.get(), 8, alert.amount);
            insert.text(9, alert.amountCurrency);
            insert.amount(10, alert.previousLow);
            insert.integer(11, alert.previousLowRegion);
            // When there is no time, ?12 is left unbound, and an unbound parameter is NULL.
            if (alert.previousLowMs) {
                insert.integer(12, *alert.previousLowMs);
            }
            insert.integer(13, alert.raisedMs);
            insert.integer(14, alert.judgedMs);
            insert.text(15, alert.text);
            insert.integer(16, alert.stateMs);
            if (!insert.done()) {
                return false;
            }
            // The id is known before COMMIT. If the commit then fails, the rollback below removes
            // the row and the id is set back to 0.
            alert.id = sqlite3_last_insert_rowid(db_);
            alert.state = AlertDeliveryState::Pending;
        }
        Statement judged(db_, "UPDATE watch_alert SET judged_ms = ?2"
                              " WHERE alert_id = ?1 AND state = 'pending'");
        // Only rows still 'pending' get the new judged_ms; an id already delivered or expired
        // matches no row and still succeeds.
        for (const std::int64_t id : commit.judgedAgain) {
            sqlite3_reset(judged.get());
            judged.integer(1, id);
            judged.integer(2, commit.checkMs);
            if (!judged.done()) {
                return false;
            }
        }
        Statement expired(db_, "UPDATE watch_alert SET state = 'expired', state_ms = ?2"
                               " WHERE alert_id = ?1 AND state = 'pending'");
        for (const std::int64_t id : commit.expired) {
            sqlite3_reset(expired.get());
            expired.integer(1, id);
            expired.integer(2, commit.checkMs);
            if (!expired.done()) {
                return false;
            }
        }
        return true;
    };
    bool ok = write();
    // Runs only when every write succeeded, inside the still-open transaction; a COMMIT that fails
    // afterwards still rolls back everything written.
    if (ok && beforeCommit) {
        beforeCommit();
    }
    if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        return true;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Each alert's row was rolled back, so its id goes back to 0; the Pending state set above is
    // left as it is.
    for (LoggedAlert& alert : commit.alerts) {
        alert.id = 0;
    }
    return false;
}

// Validation comes before the transaction, so a refused call writes nothing: a target of -1, NaN
// or 1e9, or a currency of "usd", gives false. No target clears the target in any valid currency.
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
    // A target in another currency empties target_yuan, so a copy that reads only target_yuan sees
    // no target. An offer id that is not watched updates no row, and the call still returns true.
    Statement update(db_, "UPDATE watch SET target_yuan = ?2 WHERE offer_id = ?1");
    update.text(1, offerId);
    update.amount(2, inYuan ? target : std::nullopt);
    bool ok = update.done();
    // A yuan target or a cleared one lives only in target_yuan, so any watch_target row is
    // removed: 30 in "CNY" gives target_yuan 30 and no watch_target row.
    if (ok && (inYuan || !target)) {
        Statement erase(db_, "DELETE FROM watch_target WHERE offer_id = ?1");
        erase.text(1, offerId);
        ok = erase.done();
    } else if (ok) {
        // Selecting from watch writes the row only for a watched game, and OR REPLACE overwrites
        // an earlier target's amount and currency. For example, 50 in "USD" gives target_yuan NULL
        // and watch_target (id, 50, "USD").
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

// Has the same all-or-none shape as markAlerts, wrapped around writeRecords.
bool WatchStore::recordChecks(const std::vector<WatchCheckRecord>& records) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        return false;
    }
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    if (writeRecords(records) &&
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        return true;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Called with mutex_ held and a transaction open, from recordChecks and commitCheck. The UPDATE
// differs per record, so each one is built and prepared anew. The placeholders are ?1 offer id, ?2
// checkMs, ?3 alerted, ?4 priced, ?5 armed and ?6 alerted currency.
bool WatchStore::writeRecords(const std::vector<WatchCheckRecord>& records) {
    for (const WatchCheckRecord& record : records) {
        // The currency is written only where the column exists and the amount may change, that is
        // when keepsRuleState replaces the amount or a new alerted amount arrives. The CASE then
        // clears the currency whenever ?3 is NULL.
        const bool currency = alertedCurrencyColumn_ && (record.keepsRuleState || record.alerted);
        // For example, an unpriced record with keepsRuleState false and no alerted amount sets
        // only last_asked_ms: the CASE keeps last_checked_ms and COALESCE keeps the alerted
        // amount, so without the asked column nothing changes. With keepsRuleState true and no
        // alerted amount, the amount and its currency become NULL and target_armed takes ?5.
        const std::string sql =
            std::string("UPDATE watch SET") + (askedColumn_ ? " last_asked_ms = ?2," : "") +
            " last_checked_ms = CASE WHEN ?4 THEN ?2 ELSE last_checked_ms END," +
            (record.keepsRuleState ? " last_alerted_yuan = ?3"
                                   : " last_alerted_yuan = COALESCE(?3, last_alerted_yuan)") +
            (record.keepsRuleState && armedColumn_ ? ", target_armed = ?5" : "") +
            (currency ? ", last_alerted_currency = CASE WHEN ?3 IS NULL THEN NULL ELSE ?6 END"
                      : "") +
            " WHERE offer_id = ?1";
        Statement update(db_, sql.c_str());
        update.text(1, record.offerId);
        update.integer(2, record.checkMs);
        update.amount(3, record.alerted);
        update.integer(4, record.priced ? 1 : 0);
        if (record.keepsRuleState && armedColumn_) {
            update.integer(5, record.targetArmed ? 1 : 0);
        }
        if (currency) {
            update.text(6, record.alertedCurrency);
        }
        // A failed record stops the loop, and the caller's rollback then undoes the records
        // written before it.
        if (!update.done()) {
            return false;
        }
    }
    return true;
}

// Runs one statement outside any transaction. A priced check sets both the checked and the asked
// time to checkMs, and alerted replaces the kept amount only when given. The alerted currency and
// the arming are left as they are.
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
