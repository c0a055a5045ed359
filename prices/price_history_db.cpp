/*
 * Keeps the price history in SQLite as change rows rather than one row per run and price. Offer
 * ids get integer keys in offers. Each run's sorted offer keys are stored in offer_lists as a
 * varint delta blob, which consecutive runs asking the same offers share. runs records each run
 * with its answered-region bitmask. price_changes gets a row only when a pair's price or rate text
 * differs from its last row, or an empty-price mark when an answering region no longer has the
 * price. writeRun builds these rows from a report inside a transaction or savepoint,
 * migrateFromVersion1 rewrites the old prices table run by run, and readEntries rebuilds stretches
 * with their last sightings.
 */
#include "prices/price_history_db.h"

#include "prices/region_table.h"
#include "support/core/numbers.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace pricewren::history_db {

namespace {

// price_changes is WITHOUT ROWID with key (offer_key, region, run_id), so one pair's rows lie
// together in run order. history_meta's untyped value column holds an integer here
// (last_check_ms). The script fails when any of these tables already exists.
constexpr const char* version2Tables = "CREATE TABLE offers("
                                       " offer_key INTEGER PRIMARY KEY,"
                                       " offer_id TEXT NOT NULL UNIQUE);"
                                       "CREATE TABLE offer_lists("
                                       " list_id INTEGER PRIMARY KEY,"
                                       " offer_keys BLOB NOT NULL);"
                                       "CREATE TABLE runs("
                                       " run_id INTEGER PRIMARY KEY,"
                                       " time_ms INTEGER NOT NULL,"
                                       " data_region TEXT NOT NULL,"
                                       " offer_count INTEGER NOT NULL,"
                                       " list_id INTEGER NOT NULL,"
                                       " answered INTEGER NOT NULL);"
                                       "CREATE TABLE price_changes("
                                       " offer_key INTEGER NOT NULL,"
                                       " region TEXT NOT NULL,"
                                       " run_id INTEGER NOT NULL,"
                                       " price_text TEXT NOT NULL,"
                                       " rate_text TEXT NOT NULL,"
                                       " yuan_amount REAL,"
                                       " PRIMARY KEY (offer_key, region, run_id)) WITHOUT ROWID;"
                                       "CREATE TABLE history_meta("
                                       " name TEXT PRIMARY KEY,"
                                       " value) WITHOUT ROWID;";

// Linear search of the region table; 0 for a code it does not hold. Callers treat 0 as no region:
// migration drops such rows, loading the last rows ignores them, and readEntries gives them no
// last sighting.
int regionIndexOf(std::string_view countryCode) {
    for (const Region& region : regionTable()) {
        if (region.countryCode == countryCode) {
            return region.index;
        }
    }
    return 0;
}

// Region index k maps to bit k-1, so region 3 gives 0b100; the index must lie from 1 to 32 for the
// shift to be defined.
std::uint32_t regionBit(int region) {
    return std::uint32_t{1} << (region - 1);
}

// A pair's last stored row, as far as deciding the next one goes.
using Stored = WriteCache::Last;

// What an answered region's observation of an offer adds to the pair's rows: nothing when it
// repeats the last row, else the row to store (a price, or the mark of a price gone).
std::optional<HistoryEntry> changeOf(const std::optional<Stored>& last, const HistoryEntry* now,
                                     std::string_view regionCode) {
    // A price in this run: nothing when price and rate text both repeat the last row, else the
    // whole row, yuan amount included.
    if (now != nullptr) {
        if (last && last->priceText == now->priceText && last->rateText == now->rateText) {
            return std::nullopt;
        }
        return *now;
    }
    // The region answered without this offer's price: a gone mark only when the last row still
    // held a price, so one absence writes one mark and later absences write none. The mark has an
    // empty price text, an empty rate text and no amount.
    if (!last || last->priceText.empty()) {
        return std::nullopt;
    }
    HistoryEntry gone;
    gone.regionCode = std::string(regionCode);
    return gone;
}

// Inserts the change rows and runs of one database, keeping the last list so that runs asking
// the same offers share it.
class ChangeWriter {
public:
    // Prepares the three inserts once for the whole writer; callers check ok() before calling
    // change or run.
    explicit ChangeWriter(sqlite3* db)
        : db_(db), insertChange_(db, "INSERT INTO price_changes(offer_key, region, run_id,"
                                     " price_text, rate_text, yuan_amount)"
                                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          insertRun_(db, "INSERT INTO runs(run_id, time_ms, data_region, offer_count, list_id,"
                         " answered) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          insertList_(db, "INSERT INTO offer_lists(offer_keys) VALUES (?1)") {}

    bool ok() const { return insertChange_.ok() && insertRun_.ok() && insertList_.ok(); }

    // Returns the step code, SQLITE_DONE on success. reset also clears bindings, so a missing
    // amount is bound as NULL.
    int change(std::int64_t key, std::int64_t run, const HistoryEntry& row) {
        insertChange_.reset();
        insertChange_.bindInt(1, key);
        insertChange_.bindText(2, row.regionCode);
        insertChange_.bindInt(3, run);
        insertChange_.bindText(4, row.priceText);
        insertChange_.bindText(5, row.rateText);
        insertChange_.bindAmount(6, row.yuanAmount);
        return sqlite3_step(insertChange_.get());
    }

    // Keys are sorted and deduplicated before encoding because encodeKeys stores ascending deltas
    // and readEntries binary-searches the decoded list. A list row is inserted only when the bytes
    // differ from the last list, so two runs in a row asking the same three offers share one
    // list_id. offer_count is the count after deduplication.
    int run(std::int64_t run, std::int64_t timeMs, std::string_view dataRegion,
            std::vector<std::int64_t> keys, std::uint32_t answered) {
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        std::string list = encodeKeys(keys);
        if (!lastListId_ || list != lastList_) {
            insertList_.reset();
            insertList_.bindBlob(1, list);
            if (const int code = sqlite3_step(insertList_.get()); code != SQLITE_DONE) {
                return code;
            }
            lastListId_ = sqlite3_last_insert_rowid(db_);
            lastList_ = std::move(list);
        }
        insertRun_.reset();
        insertRun_.bindInt(1, run);
        insertRun_.bindInt(2, timeMs);
        insertRun_.bindText(3, dataRegion);
        insertRun_.bindInt(4, static_cast<std::int64_t>(keys.size()));
        insertRun_.bindInt(5, *lastListId_);
        insertRun_.bindInt(6, answered);
        return sqlite3_step(insertRun_.get());
    }

    // Starts from the database's last run, for a writer that appends to an existing history.
    int loadLastList() {
        // Finds the list of the run with the highest id. With no runs the step gives SQLITE_DONE
        // and lastListId_ stays empty, so the first run inserts its list.
        Statement last(db_, "SELECT l.list_id, l.offer_keys FROM runs r JOIN offer_lists l"
                            " ON l.list_id = r.list_id ORDER BY r.run_id DESC LIMIT 1");
        if (!last.ok()) {
            return last.code();
        }
        const int code = sqlite3_step(last.get());
        if (code == SQLITE_ROW) {
            lastListId_ = last.integer(0);
            lastList_ = last.text(1);
            return SQLITE_DONE;
        }
        return code;
    }

private:
    sqlite3* db_;
    Statement insertChange_;
    Statement insertRun_;
    Statement insertList_;
    // Empty until a list is loaded or inserted, which forces the next run to insert one.
    std::optional<std::int64_t> lastListId_;
    std::string lastList_;
};

// The offers a report asked and the regions that answered (see PriceRunReport).
struct Asked {
    std::vector<std::string> offerIds;
    // Bit k-1 set for each region index k that answered.
    std::uint32_t answered = 0;
};

// With askedOfferIds given, the offers are those ids in first-seen order, skipping empty ids and
// repeats, and regionAnswered supplies the answered bits. Otherwise the offers are those of the
// received prices. In both cases every received price with a known region and a non-empty offer id
// sets its region's bit.
Asked askedBy(const PriceRunReport& report) {
    Asked asked;
    std::unordered_set<std::string_view> seen;
    const bool listed = !report.askedOfferIds.empty();
    if (listed) {
        for (const std::string& id : report.askedOfferIds) {
            if (!id.empty() && seen.insert(id).second) {
                asked.offerIds.push_back(id);
            }
        }
        for (std::size_t k = 0; k < report.regionAnswered.size(); ++k) {
            if (report.regionAnswered[k]) {
                asked.answered |= regionBit(static_cast<int>(k) + 1);
            }
        }
    }
    for (const ReceivedPrice& received : report.received) {
        if (regionAt(received.region) == nullptr || received.offerId.empty()) {
            continue;
        }
        // Whatever was received was read from an answer.
        asked.answered |= regionBit(received.region);
        if (!listed && seen.insert(received.offerId).second) {
            asked.offerIds.push_back(received.offerId);
        }
    }
    return asked;
}

// Writes 7 bits per byte, lowest first, setting the high bit when more bytes follow: 300 becomes
// 0xAC 0x02, and 0 becomes a single 0x00.
void appendVarint(std::string& out, std::uint64_t value) {
    do {
        unsigned char byte = value & 0x7f;
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        out.push_back(static_cast<char>(byte));
    } while (value != 0);
}

} // namespace

// The prepare result is kept for callers to read. Only the first SQL statement is prepared, which
// is why multi-statement scripts go through runScript.
Statement::Statement(sqlite3* db, const char* sql) {
    code_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
}

// sqlite3_finalize accepts a null handle, so a statement whose prepare failed is destroyed without
// harm.
Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

// Clearing the bindings as well makes every parameter not bound again NULL on the next step.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may point into a temporary.
void Statement::bindText(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindInt(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void Statement::bindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void Statement::bindAmount(int index, const std::optional<double>& value) {
    if (value) {
        sqlite3_bind_double(stmt_, index, *value);
    } else {
        sqlite3_bind_null(stmt_, index);
    }
}

std::string Statement::text(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

// Keeps a NULL amount apart from an amount of 0.
std::optional<double> Statement::amount(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return sqlite3_column_double(stmt_, column);
}

// Steps through all rows, keeping the first column of the first row as text. It returns the last
// step code, SQLITE_DONE on success rather than SQLITE_OK, and leaves firstText untouched when
// there is no row.
int runStatement(sqlite3* db, const char* sql, std::string* firstText) {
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

// Runs every statement of the script and discards their rows; SQLITE_OK on success.
int runScript(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The first delta counts from 0: keys {3, 5, 130} give deltas 3, 2, 125 and bytes 03 02 7D. The
// keys must be ascending.
std::string encodeKeys(const std::vector<std::int64_t>& sortedKeys) {
    std::string out;
    out.reserve(sortedKeys.size() * 2);
    std::int64_t previous = 0;
    for (const std::int64_t key : sortedKeys) {
        appendVarint(out, static_cast<std::uint64_t>(key - previous));
        previous = key;
    }
    return out;
}

// Reverses encodeKeys by summing the deltas. It refuses a value that would need a tenth byte
// (shift past 56) and a blob that ends inside a value; an empty blob gives an empty list.
std::optional<std::vector<std::int64_t>> decodeKeys(std::string_view bytes) {
    std::vector<std::int64_t> keys;
    std::uint64_t key = 0;
    std::uint64_t delta = 0;
    int shift = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (shift > 56) {
            return std::nullopt;
        }
        delta |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (byte & 0x80) {
            shift += 7;
            continue;
        }
        key += delta;
        keys.push_back(static_cast<std::int64_t>(key));
        delta = 0;
        shift = 0;
    }
    if (shift != 0) {
        return std::nullopt;
    }
    return keys;
}

int createTables(sqlite3* db) {
    return runScript(db, version2Tables);
}

// Gives SQLITE_DONE in *code both when the row exists and when it does not. The latter returns
// nothing, which openChecked reads as never checked; any other code is an error.
std::optional<std::int64_t> lastCheckMs(sqlite3* db, int* code) {
    Statement select(db, "SELECT value FROM history_meta WHERE name = 'last_check_ms'");
    if (!select.ok()) {
        *code = select.code();
        return std::nullopt;
    }
    *code = sqlite3_step(select.get());
    if (*code == SQLITE_ROW) {
        *code = SQLITE_DONE;
        return select.integer(0);
    }
    return std::nullopt;
}

// OR REPLACE on the name key keeps a single row. DONE is turned into SQLITE_OK to match runScript.
int setLastCheckMs(sqlite3* db, std::int64_t ms) {
    Statement upsert(db, "INSERT OR REPLACE INTO history_meta(name, value)"
                         " VALUES ('last_check_ms', ?1)");
    if (!upsert.ok()) {
        return upsert.code();
    }
    upsert.bindInt(1, ms);
    const int code = sqlite3_step(upsert.get());
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

// Runs inside openChecked's transaction, so a failure at any step is rolled back with the old
// table intact. Offer keys are numbered here rather than left to SQLite.
int migrateFromVersion1(sqlite3* db, const Progress& progress) {
    std::string lastRunText;
    // The highest old run id is the progress total; an empty table gives 0, and no progress is
    // reported.
    int code = runStatement(db, "SELECT COALESCE(MAX(run_id), 0) FROM prices", &lastRunText);
    if (code != SQLITE_DONE) {
        return code;
    }
    const std::int64_t lastRun = leadingInteger(lastRunText);
    if ((code = createTables(db)) != SQLITE_OK) {
        return code;
    }
    ChangeWriter writer(db);
    Statement insertOffer(db, "INSERT INTO offers(offer_key, offer_id) VALUES (?1, ?2)");
    // In key order: the runs come one after the other, each whole.
    Statement select(db, "SELECT run_id, time_ms, offer_id, region, price_text, rate_text,"
                         " yuan_amount FROM prices ORDER BY run_id, offer_id, region");
    if (!writer.ok() || !insertOffer.ok() || !select.ok()) {
        // Reports the failing statement's own code. When only the writer's inserts failed, their
        // codes are not reachable, so SQLITE_ERROR stands in.
        return !select.ok() ? select.code() : insertOffer.ok() ? SQLITE_ERROR : insertOffer.code();
    }

    // Whoever shows the progress hears of the end too, also when the rewriting fails.
    struct Finish {
        const Progress& progress;
        std::int64_t total;
        // Runs on every return after this point, so a failed rewrite still sends one (total,
        // total) call when there is a handler and a total above 0.
        ~Finish() {
            if (progress && total > 0) {
                progress(total, total);
            }
        }
    } finish{progress, lastRun};
    // Offer id to key, numbered 1, 2, 3 in first-seen order.
    std::unordered_map<std::string, std::int64_t> keys;
    // The last row of every pair (offer key * 32 + region index).
    std::unordered_map<std::int64_t, Stored> last;
    std::vector<HistoryEntry> runRows;
    // Progress is reported at most once per whole percent: with lastRun 400, runs 4 to 7 all give
    // 1 percent and only run 4 reports it. The last run is never reported here; the Finish guard
    // sends that call.
    int lastPercent = -1;

    const auto flushRun = [&]() -> int {
        if (runRows.empty()) {
            return SQLITE_OK;
        }
        const std::int64_t run = runRows.front().run;
        // Version 1 did not record which regions answered. A region counts as answered when the
        // run kept any row for it, so its absence for another offer becomes a gone mark.
        std::uint32_t answered = 0;
        for (const HistoryEntry& row : runRows) {
            answered |= regionBit(row.region);
        }
        // Rows of one offer are together (ordered by offer id, then region).
        std::vector<std::int64_t> runKeys;
        for (std::size_t begin = 0; begin < runRows.size();) {
            std::size_t end = begin;
            // One slot per region index from 1 to 23; an empty slot means no price for this offer.
            std::array<const HistoryEntry*, 23> byRegion{};
            while (end < runRows.size() && runRows[end].offerId == runRows[begin].offerId) {
                byRegion[static_cast<std::size_t>(runRows[end].region - 1)] = &runRows[end];
                ++end;
            }
            const std::string& offerId = runRows[begin].offerId;
            // The new key is keys.size()+1, computed before the insertion, so the first offer gets
            // key 1.
            auto [found, added] = keys.try_emplace(offerId, std::int64_t(keys.size()) + 1);
            if (added) {
                insertOffer.reset();
                insertOffer.bindInt(1, found->second);
                insertOffer.bindText(2, offerId);
                if (const int c = sqlite3_step(insertOffer.get()); c != SQLITE_DONE) {
                    return c;
                }
            }
            const std::int64_t key = found->second;
            runKeys.push_back(key);
            for (const Region& region : regionTable()) {
                if (!(answered & regionBit(region.index))) {
                    continue;
                }
                // Region indices stay below 32, so key*32+index is unique per pair: key 2 and
                // region 5 give 69.
                const std::int64_t pair = key * 32 + region.index;
                const auto stored = last.find(pair);
                const std::optional<Stored> before =
                    stored == last.end() ? std::nullopt : std::optional<Stored>(stored->second);
                const auto row =
                    changeOf(before, byRegion[static_cast<std::size_t>(region.index - 1)],
                             region.countryCode);
                if (!row) {
                    continue;
                }
                if (const int c = writer.change(key, run, *row); c != SQLITE_DONE) {
                    return c;
                }
                // The stored row, gone marks included, becomes the pair's last row for the next
                // run's comparison.
                last[pair] = Stored{row->priceText, row->rateText};
            }
            begin = end;
        }
        // Version 1 knew neither the data region nor the offers asked without a price: the
        // offers it kept a row for stand for the offers asked.
        if (const int c = writer.run(run, runRows.front().timeMs, "", std::move(runKeys), answered);
            c != SQLITE_DONE) {
            return c;
        }
        // run < lastRun leaves the final run to the Finish guard.
        if (progress && lastRun > 0 && run < lastRun) {
            const int percent = static_cast<int>(run * 100 / lastRun);
            if (percent != lastPercent) {
                lastPercent = percent;
                progress(run, lastRun);
            }
        }
        runRows.clear();
        return SQLITE_OK;
    };

    // Rows arrive ordered by run, so a new run id means the collected run is complete.
    while ((code = sqlite3_step(select.get())) == SQLITE_ROW) {
        HistoryEntry row;
        row.run = select.integer(0);
        row.timeMs = select.integer(1);
        row.offerId = select.text(2);
        row.regionCode = select.text(3);
        row.region = regionIndexOf(row.regionCode);
        row.priceText = select.text(4);
        row.rateText = select.text(5);
        row.yuanAmount = select.amount(6);
        // Dropped before the run boundary is checked, so a run whose rows are all dropped gets no
        // runs row.
        if (row.region == 0 || row.priceText.empty()) {
            continue; // never written by version 1; nothing to carry over
        }
        if (!runRows.empty() && runRows.front().run != row.run) {
            if (const int c = flushRun(); c != SQLITE_OK) {
                return c;
            }
        }
        runRows.push_back(std::move(row));
    }
    if (code != SQLITE_DONE) {
        return code;
    }
    // The last run has no following row to trigger it and is flushed here.
    if ((code = flushRun()) != SQLITE_OK) {
        return code;
    }
    // The old table goes last, inside the caller's transaction.
    return runScript(db, "DROP TABLE prices");
}

int writeRun(sqlite3* db, const PriceRunReport& report, WriteCache& cache) {
    const Asked asked = askedBy(report);
    // A report that asked no offer writes nothing, not even a runs row.
    if (asked.offerIds.empty()) {
        return SQLITE_OK;
    }
    // This run's rows by offer and region, only for offers asked and regions that answered.
    const std::vector<HistoryEntry> rows = historyRows(report);
    // Only asked offers get slots; rows for any other offer are dropped. The string_view keys
    // point into asked.offerIds, which outlives the map.
    std::unordered_map<std::string_view, std::array<const HistoryEntry*, 23>> byOffer;
    for (const std::string& id : asked.offerIds) {
        byOffer.try_emplace(id);
    }
    for (const HistoryEntry& row : rows) {
        const auto found = byOffer.find(row.offerId);
        if (found != byOffer.end()) {
            found->second[static_cast<std::size_t>(row.region - 1)] = &row;
        }
    }

    // Inside a caller's transaction (a check that keeps its prices with what it concluded) the
    // run is a savepoint of it, and stands or falls with it.
    const bool inOuter = sqlite3_get_autocommit(db) == 0;
    // Autocommit off means a transaction is already open, and a nested BEGIN would fail there; a
    // savepoint nests inside it instead.
    int code = runScript(db, inOuter ? "SAVEPOINT history_run" : "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) {
        return code;
    }
    const auto attempt = [&]() -> int {
        // Another instance's runs make what the cache remembers stale.
        std::string version;
        int c = runStatement(db, "PRAGMA data_version", &version);
        if (c != SQLITE_DONE) {
            return c;
        }
        // data_version changes when another connection commits, not when this one does. A change
        // empties the cache of keys and last rows before it is used.
        if (leadingInteger(version) != cache.dataVersion) {
            cache.clear();
            cache.dataVersion = leadingInteger(version);
        }
        std::string nextRun;
        // The next run id is read only after the transaction or savepoint has begun.
        c = runStatement(db, "SELECT COALESCE(MAX(run_id), 0) + 1 FROM runs", &nextRun);
        if (c != SQLITE_DONE) {
            return c;
        }
        const std::int64_t run = leadingInteger(nextRun);
        ChangeWriter writer(db);
        // INSERT OR IGNORE followed by the SELECT yields the key whether the offer is new or
        // already stored.
        Statement insertOffer(db, "INSERT OR IGNORE INTO offers(offer_id) VALUES (?1)");
        Statement selectOffer(db, "SELECT offer_key FROM offers WHERE offer_id = ?1");
        // SQLite takes the other columns of an aggregate query with MAX from the row of the
        // maximum: each region's last row.
        Statement latest(db, "SELECT region, price_text, rate_text, MAX(run_id)"
                             " FROM price_changes WHERE offer_key = ?1 GROUP BY region");
        // SQLITE_ERROR stands in for the code of whichever prepare failed.
        if (!writer.ok() || !insertOffer.ok() || !selectOffer.ok() || !latest.ok()) {
            return SQLITE_ERROR;
        }
        // Lets a run that asks the same offers as the last stored run reuse its list, also across
        // program starts.
        if ((c = writer.loadLastList()) != SQLITE_DONE) {
            return c;
        }
        std::vector<std::int64_t> keys;
        keys.reserve(asked.offerIds.size());
        for (const std::string& id : asked.offerIds) {
            auto knownKey = cache.keys.find(id);
            if (knownKey == cache.keys.end()) {
                insertOffer.reset();
                insertOffer.bindText(1, id);
                if ((c = sqlite3_step(insertOffer.get())) != SQLITE_DONE) {
                    return c;
                }
                selectOffer.reset();
                selectOffer.bindText(1, id);
                if ((c = sqlite3_step(selectOffer.get())) != SQLITE_ROW) {
                    // The offer row just inserted or ignored should exist, so finding no row is
                    // reported as SQLITE_ERROR.
                    return c == SQLITE_DONE ? SQLITE_ERROR : c;
                }
                knownKey = cache.keys.emplace(id, selectOffer.integer(0)).first;
            }
            const std::int64_t key = knownKey->second;
            keys.push_back(key);

            // Each key's slots are filled from the database the first time the key is met after a
            // clear; later runs compare against the cache alone.
            auto [before, unknown] = cache.last.try_emplace(key);
            if (unknown) {
                latest.reset();
                latest.bindInt(1, key);
                while ((c = sqlite3_step(latest.get())) == SQLITE_ROW) {
                    if (const int k = regionIndexOf(latest.text(0)); k > 0) {
                        before->second[static_cast<std::size_t>(k - 1)] =
                            Stored{latest.text(1), latest.text(2)};
                    }
                }
                if (c != SQLITE_DONE) {
                    return c;
                }
            }
            const auto& now = byOffer.at(id);
            for (const Region& region : regionTable()) {
                // A region that did not answer gets no row at all, so its last row stands and a
                // missing price there is not taken as gone.
                if (!(asked.answered & regionBit(region.index))) {
                    continue;
                }
                const auto slot = static_cast<std::size_t>(region.index - 1);
                const auto row = changeOf(before->second[slot], now[slot], region.countryCode);
                if (!row) {
                    continue;
                }
                if ((c = writer.change(key, run, *row)) != SQLITE_DONE) {
                    return c;
                }
                // Updated at once so the cache keeps matching the stored rows for the next run.
                before->second[slot] = Stored{row->priceText, row->rateText};
            }
        }
        // The run's time is the report's time, not the time of writing.
        const std::int64_t timeMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(report.time.time_since_epoch())
                .count();
        if ((c = writer.run(run, timeMs, report.dataRegion, std::move(keys), asked.answered)) !=
            SQLITE_DONE) {
            return c;
        }
        return SQLITE_OK;
    };
    code = attempt();
    if (code == SQLITE_OK) {
        code = runScript(db, inOuter ? "RELEASE history_run" : "COMMIT");
    }
    if (code != SQLITE_OK) {
        // ROLLBACK TO undoes the work but keeps the savepoint open, so RELEASE follows to remove
        // it; the outer transaction goes on.
        runScript(db, inOuter ? "ROLLBACK TO history_run" : "ROLLBACK");
        if (inOuter) {
            runScript(db, "RELEASE history_run");
        }
        // Clearing the cache stops it from keeping keys or last rows that were never committed.
        cache.clear(); // it may hold what was rolled back
    }
    return code;
}

std::vector<HistoryEntry> readEntries(sqlite3* db, std::string_view offerId) {
    std::vector<HistoryEntry> entries;
    Statement selectOffer(db, "SELECT offer_key FROM offers WHERE offer_id = ?1");
    if (!selectOffer.ok()) {
        return entries;
    }
    selectOffer.bindText(1, offerId);
    // An unknown offer gives an empty list.
    if (sqlite3_step(selectOffer.get()) != SQLITE_ROW) {
        return entries;
    }
    const std::int64_t key = selectOffer.integer(0);

    // The pair's rows, region by region in run order (the table's own order).
    Statement changes(db, "SELECT c.region, c.run_id, r.time_ms, c.price_text, c.rate_text,"
                          " c.yuan_amount FROM price_changes c JOIN runs r ON r.run_id = c.run_id"
                          " WHERE c.offer_key = ?1 ORDER BY c.region, c.run_id");
    if (!changes.ok()) {
        return entries;
    }
    changes.bindInt(1, key);
    std::vector<HistoryEntry> stored;
    // Rows come region by region, so the earliest run has to be taken as a minimum over all of
    // them.
    std::int64_t firstRun = -1;
    while (sqlite3_step(changes.get()) == SQLITE_ROW) {
        HistoryEntry entry;
        entry.regionCode = changes.text(0);
        entry.region = regionIndexOf(entry.regionCode);
        entry.run = changes.integer(1);
        entry.timeMs = changes.integer(2);
        entry.offerId = std::string(offerId);
        entry.priceText = changes.text(3);
        entry.rateText = changes.text(4);
        entry.yuanAmount = changes.amount(5);
        if (const Region* region = regionAt(entry.region)) {
            entry.currency = std::string(region->currencyCode);
        }
        firstRun = firstRun < 0 ? entry.run : std::min(firstRun, entry.run);
        stored.push_back(std::move(entry));
    }
    if (stored.empty()) {
        return entries;
    }

    // The runs since the first row that asked for the offer, with the regions that answered.
    struct Checked {
        std::int64_t run;
        std::int64_t timeMs;
        std::uint32_t answered;
    };
    // Runs from the earliest row on whose offer list holds this offer, with the regions that
    // answered.
    std::vector<Checked> checked;
    {
        Statement runs(db, "SELECT run_id, time_ms, list_id, answered FROM runs"
                           " WHERE run_id >= ?1 ORDER BY run_id");
        Statement list(db, "SELECT offer_keys FROM offer_lists WHERE list_id = ?1");
        if (!runs.ok() || !list.ok()) {
            return entries;
        }
        runs.bindInt(1, firstRun);
        // Caches, per list id, whether the list holds the key. A missing or undecodable list
        // counts as not holding it.
        std::unordered_map<std::int64_t, bool> listHolds;
        while (sqlite3_step(runs.get()) == SQLITE_ROW) {
            const std::int64_t listId = runs.integer(2);
            auto [found, added] = listHolds.try_emplace(listId, false);
            if (added) {
                list.reset();
                list.bindInt(1, listId);
                if (sqlite3_step(list.get()) == SQLITE_ROW) {
                    const auto keys = decodeKeys(list.text(0));
                    // Binary search works because every list was sorted before it was encoded.
                    found->second = keys && std::binary_search(keys->begin(), keys->end(), key);
                }
            }
            if (found->second) {
                checked.push_back({runs.integer(0), runs.integer(1),
                                   static_cast<std::uint32_t>(runs.integer(3))});
            }
        }
    }

    // Each stretch of one price: its first row, and its last sighting when it was seen again
    // before the next row.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const HistoryEntry& row = stored[i];
        // Computed before gone marks are skipped, so a gone mark also ends the stretch before it.
        const bool nextInRegion = i + 1 < stored.size() && stored[i + 1].region == row.region;
        if (row.priceText.empty()) {
            continue; // the mark of a price gone
        }
        entries.push_back(row);
        // Rows of an unknown region are kept but get no last sighting.
        if (row.region == 0) {
            continue;
        }
        const std::int64_t end = nextInRegion ? stored[i + 1].run : INT64_MAX;
        // First checked run at or after the stretch's end; the walk goes back from it to the
        // latest run that answered this region. With rows at runs 10 and 20 and checked runs 10,
        // 12, 15 and 18, where only 12 and 15 answered, run 18 is passed and run 15 gives the
        // sighting.
        auto it = std::lower_bound(checked.begin(), checked.end(), end,
                                   [](const Checked& c, std::int64_t run) { return c.run < run; });
        while (it != checked.begin()) {
            --it;
            if (it->run <= row.run) {
                break;
            }
            if (it->answered & regionBit(row.region)) {
                HistoryEntry seen = row;
                seen.run = it->run;
                seen.timeMs = it->timeMs;
                entries.push_back(std::move(seen));
                // At most one sighting per stretch: its last one.
                break;
            }
        }
    }
    // Restores run order across regions, region order within a run.
    std::sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        return std::tie(a.run, a.region) < std::tie(b.run, b.region);
    });
    return entries;
}

} // namespace pricewren::history_db
