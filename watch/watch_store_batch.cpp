// Adding many games at once, as an imported file brings them: one transaction, so that a file
// is taken whole or not at all, and one commit instead of one per game.

#include "prices/offer_id.h"
#include "watch/watch_store.h"

#include <cmath>
#include <memory>
#include <sqlite3.h>

namespace pricewren {

namespace {

using StatementPtr = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

StatementPtr prepared(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return {statement, &sqlite3_finalize};
}

void bindText(sqlite3_stmt* statement, int index, std::string_view value) {
    sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
}

bool isCode(std::string_view currency) {
    if (currency.size() != 3) {
        return false;
    }
    for (const char c : currency) {
        if (c < 'A' || c > 'Z') {
            return false;
        }
    }
    return true;
}

bool isTarget(const std::optional<double>& target) {
    return !target || (std::isfinite(*target) && *target >= 0 && *target < kMaxWatchAmount);
}

// Runs the statement once with what is bound and makes it ready for the next binding.
bool stepOnce(sqlite3_stmt* statement) {
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

} // namespace

bool WatchStore::addAll(const std::vector<WatchItem>& items) {
    for (const WatchItem& item : items) {
        if (!isStoreOfferId(item.offerId) || !isTarget(item.target) ||
            !isCode(item.targetCurrency)) {
            return false;
        }
    }
    std::lock_guard lock(mutex_);
    if (db_ == nullptr ||
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    // A target in yuan lives in the watch table itself; one in another currency in the table
    // of targets, as setTarget keeps them.
    const StatementPtr insert =
        prepared(db_, "INSERT OR IGNORE INTO watch(offer_id, data_region, name_language, name,"
                      " target_yuan, added_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    const StatementPtr target =
        prepared(db_, "INSERT OR REPLACE INTO watch_target(offer_id, amount, currency)"
                      " VALUES (?1, ?2, ?3)");
    bool ok = insert && target;
    for (std::size_t i = 0; ok && i < items.size(); ++i) {
        const WatchItem& item = items[i];
        const bool inYuan = item.targetCurrency == "CNY";
        bindText(insert.get(), 1, item.offerId);
        bindText(insert.get(), 2, item.dataRegion);
        bindText(insert.get(), 3, item.nameLanguage);
        bindText(insert.get(), 4, item.name);
        if (item.target && inYuan) {
            sqlite3_bind_double(insert.get(), 5, *item.target);
        } else {
            sqlite3_bind_null(insert.get(), 5);
        }
        sqlite3_bind_int64(insert.get(), 6, item.addedMs);
        // A game watched already is ignored here and keeps its own target below too: its row
        // was not made now, so a target of the file must not land on it.
        ok = stepOnce(insert.get());
        if (ok && sqlite3_changes(db_) > 0 && item.target && !inYuan) {
            bindText(target.get(), 1, item.offerId);
            sqlite3_bind_double(target.get(), 2, *item.target);
            bindText(target.get(), 3, item.targetCurrency);
            ok = stepOnce(target.get());
        }
    }
    if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        return true;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

} // namespace pricewren
