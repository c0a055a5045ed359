// How the history stores runs: a row per change, the runs and the offers they asked, the
// rewriting of version 1 files, when the file is checked, and a file busy at start.
#include "prices/price_history.h"
#include "prices/price_history_db.h"
#include "prices/region_table.h"
#include "tests/fakes/temp_folder.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace pricewren {
namespace {

namespace fs = std::filesystem;

std::array<std::string, 23> rates(std::string fill = "1") {
    std::array<std::string, 23> texts;
    texts.fill(fill);
    return texts;
}

// A run asking for `asked`, with every region answering.
PriceRunReport askingRun(std::int64_t ms, std::vector<std::string> asked,
                         std::vector<ReceivedPrice> received,
                         std::array<std::string, 23> rateTexts = rates()) {
    PriceRunReport r;
    r.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    r.received = std::move(received);
    r.rateTexts = std::move(rateTexts);
    r.askedOfferIds = std::move(asked);
    r.regionAnswered.fill(true);
    r.dataRegion = "TW";
    return r;
}

// A statement over a test's own connection.
struct Query {
    Query(sqlite3* db, const std::string& sql) {
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    }
    ~Query() { sqlite3_finalize(stmt); }
    bool next() { return stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt, column); }
    std::string text(int column) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return bytes ? std::string(bytes, sqlite3_column_bytes(stmt, column)) : std::string();
    }
    bool isNull(int column) const { return sqlite3_column_type(stmt, column) == SQLITE_NULL; }
    sqlite3_stmt* stmt = nullptr;
};

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
}

// One observation as version 1 kept it: a row per offer, region and run with a price.
using Observation = std::tuple<std::int64_t /*run*/, std::int64_t /*time*/, std::string /*offer*/,
                               std::string /*region*/, std::string /*price*/, std::string /*rate*/,
                               std::optional<double> /*yuan*/>;

// Every observation the version 2 tables stand for, read from their documented meaning: at
// run r, for each offer on r's list and each region that answered, the pair's last row up to r.
std::set<Observation> observationsOf(sqlite3* db) {
    std::map<std::int64_t, std::string> offers;
    for (Query q(db, "SELECT offer_key, offer_id FROM offers"); q.next();) {
        offers[q.integer(0)] = q.text(1);
    }
    std::map<std::int64_t, std::vector<std::int64_t>> lists;
    for (Query q(db, "SELECT list_id, offer_keys FROM offer_lists"); q.next();) {
        const auto keys = history_db::decodeKeys(q.text(1));
        EXPECT_TRUE(keys.has_value());
        lists[q.integer(0)] = keys.value_or(std::vector<std::int64_t>{});
    }
    struct Row {
        std::int64_t run;
        std::string price, rate;
        std::optional<double> yuan;
    };
    std::map<std::pair<std::int64_t, std::string>, std::vector<Row>> changes;
    for (Query q(db, "SELECT offer_key, region, run_id, price_text, rate_text, yuan_amount"
                     " FROM price_changes ORDER BY run_id");
         q.next();) {
        Row row{q.integer(2), q.text(3), q.text(4), std::nullopt};
        if (!q.isNull(5)) {
            row.yuan = sqlite3_column_double(q.stmt, 5);
        }
        changes[{q.integer(0), q.text(1)}].push_back(row);
    }
    std::set<Observation> seen;
    for (Query q(db, "SELECT run_id, time_ms, list_id, answered FROM runs"); q.next();) {
        const std::int64_t run = q.integer(0);
        for (const std::int64_t key : lists[q.integer(2)]) {
            for (const Region& region : regionTable()) {
                if (!(q.integer(3) & (1LL << (region.index - 1)))) {
                    continue;
                }
                const Row* last = nullptr;
                for (const Row& row : changes[{key, std::string(region.countryCode)}]) {
                    if (row.run <= run) {
                        last = &row;
                    }
                }
                if (last != nullptr && !last->price.empty()) {
                    seen.emplace(run, q.integer(1), offers[key], std::string(region.countryCode),
                                 last->price, last->rate, last->yuan);
                }
            }
        }
    }
    return seen;
}

class HistoryStorageTest : public ::testing::Test {
protected:
    void SetUp() override { folder = testing::freshFolder("history-storage"); }
    void TearDown() override { fs::remove_all(folder); }
    fs::path database() const { return folder / "prices.sqlite"; }
    sqlite3* connect() {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
        return db;
    }
    std::int64_t count(const std::string& sql) {
        sqlite3* db = connect();
        std::int64_t n = -1;
        {
            Query q(db, sql);
            if (q.next()) {
                n = q.integer(0);
            }
        }
        sqlite3_close(db);
        return n;
    }

    fs::path folder;
};

// Unchanged prices add no rows; a stretch of one price reads back as its first and its last
// sighting; a region that answered without the offer ends the stretch; a run that did not ask
// for the offer, or a region that did not answer, tells nothing.
TEST_F(HistoryStorageTest, AChangeIsStoredOnceAndAStretchReadsAsItsFirstAndLastRun) {
    auto newRate = rates();
    newRate[0] = "5";
    {
        PriceHistory history(folder.string(), nullptr);
        history.record(askingRun(1000, {"A"}, {{"A", 1, "100"}, {"A", 2, "50"}}));
        history.record(askingRun(2000, {"A"}, {{"A", 1, "100"}, {"A", 2, "50"}}));
        history.record(askingRun(3000, {"B"}, {{"B", 1, "7"}}));   // A not asked
        history.record(askingRun(4000, {"A"}, {{"A", 1, "100"}})); // HK answered without A
        PriceRunReport silent = askingRun(5000, {"A"}, {{"A", 2, "50"}});
        silent.regionAnswered[0] = false; // TW's request failed
        history.record(silent);
        history.record(askingRun(6000, {"A"}, {{"A", 1, "100"}, {"A", 2, "50"}}, newRate));
        history.flush();
        EXPECT_TRUE(history.isOpen());
    }
    // TW: 100 at run 1, the new rate at run 6. HK: 50 at run 1, gone at run 4, back at run 5.
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes WHERE offer_key ="
                    " (SELECT offer_key FROM offers WHERE offer_id = 'A')"),
              5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM runs WHERE data_region = 'TW'"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM offer_lists"), 3); // A, then B, then A again

    PriceHistory history(folder.string(), nullptr);
    history.flush();
    struct Want {
        std::int64_t run;
        const char* region;
        const char* price;
        const char* rate;
    };
    const Want want[] = {
        {1, "TW", "100", "1"}, {1, "HK", "50", "1"},  {2, "HK", "50", "1"}, {4, "TW", "100", "1"},
        {5, "HK", "50", "1"},  {6, "TW", "100", "5"}, {6, "HK", "50", "1"},
    };
    const auto rows = history.entriesFor("A");
    ASSERT_EQ(rows.size(), std::size(want));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].run, want[i].run);
        EXPECT_EQ(rows[i].timeMs, want[i].run * 1000);
        EXPECT_EQ(rows[i].regionCode, want[i].region);
        EXPECT_EQ(rows[i].priceText, want[i].price);
        EXPECT_EQ(rows[i].rateText, want[i].rate);
    }
    EXPECT_EQ(rows.back().currency, "HKD");
    EXPECT_EQ(rows[5].yuanAmount, 20.0);
}

// Two instances writing the same file in turn: each sees the other's runs.
TEST_F(HistoryStorageTest, RunsOfAnotherInstanceCountAsTheLastRows) {
    PriceHistory first(folder.string(), nullptr);
    PriceHistory second(folder.string(), nullptr);
    const char* prices[] = {"100", "90", "100", "100"};
    PriceHistory* writers[] = {&first, &second, &first, &second};
    for (int i = 0; i < 4; ++i) {
        writers[i]->record(askingRun(1000 * (i + 1), {"A"}, {{"A", 1, prices[i]}}));
        writers[i]->flush();
    }
    const auto rows = first.entriesFor("A");
    std::vector<std::pair<std::int64_t, std::string>> seen;
    for (const HistoryEntry& row : rows) {
        seen.emplace_back(row.run, row.priceText);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, std::string>>{
                        {1, "100"}, {2, "90"}, {3, "100"}, {4, "100"}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes"), 3);
}

// The offers a run received but never asked for leave no trace.
TEST_F(HistoryStorageTest, AnAnswerForAnOfferNotAskedForIsNotKept) {
    PriceHistory history(folder.string(), nullptr);
    history.record(askingRun(1000, {"A"}, {{"A", 1, "100"}, {"X", 1, "1"}}));
    history.flush();
    EXPECT_EQ(history.entriesFor("A").size(), 1u);
    EXPECT_TRUE(history.entriesFor("X").empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM offers WHERE offer_id = 'X'"), 0);
}

// A version 1 file, as that version wrote it, with the gaps it could hold.
void writeVersion1(const fs::path& file, const std::vector<Observation>& rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "CREATE TABLE prices(run_id INTEGER NOT NULL, time_ms INTEGER NOT NULL,"
             " offer_id TEXT NOT NULL, region TEXT NOT NULL, currency TEXT NOT NULL,"
             " price_text TEXT NOT NULL, rate_text TEXT NOT NULL, yuan_amount REAL,"
             " PRIMARY KEY (run_id, offer_id, region));"
             "CREATE INDEX prices_by_offer ON prices(offer_id, run_id);"
             "PRAGMA user_version=1");
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO prices VALUES (?1, ?2, ?3, ?4, 'XXX', ?5, ?6, ?7)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    for (const auto& [run, time, offer, region, price, rate, yuan] : rows) {
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, run);
        sqlite3_bind_int64(insert, 2, time);
        sqlite3_bind_text(insert, 3, offer.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, region.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, price.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, rate.c_str(), -1, SQLITE_TRANSIENT);
        if (yuan) {
            sqlite3_bind_double(insert, 7, *yuan);
        } else {
            sqlite3_bind_null(insert, 7);
        }
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

TEST_F(HistoryStorageTest, AVersion1FileIsRewrittenKeepingEveryObservationOnce) {
    const std::vector<Observation> v1 = {
        // A in TW: unchanged, then a sale, then back; in HK: gone at run 3, back at run 4.
        {1, 1000, "A", "TW", "100", "4.5", 22.22},
        {1, 1000, "A", "HK", "50", "1", 50.0},
        {2, 2000, "A", "TW", "100", "4.5", 22.22},
        {2, 2000, "A", "HK", "50", "1", 50.0},
        {3, 3000, "A", "TW", "60", "4.5", 13.33},
        {4, 4000, "A", "TW", "100", "4.4", 22.73},
        {4, 4000, "A", "HK", "50", "1", 50.0},
        // B priced in run 1 and 4 only; VN without a rate.
        {1, 1000, "B", "TW", "7", "4.5", 1.56},
        {4, 4000, "B", "TW", "7", "4.5", 1.56},
        {4, 4000, "B", "VN", "23000", "0", std::nullopt},
        // A run that priced only C.
        {5, 5000, "C", "KR", "3000", "190", 15.79},
    };
    writeVersion1(database(), v1);

    std::mutex mutex;
    std::vector<std::pair<std::int64_t, std::int64_t>> steps;
    PriceHistory::Options options;
    options.onProgress = [&](std::int64_t done, std::int64_t total) {
        std::lock_guard lock(mutex);
        steps.emplace_back(done, total);
    };
    {
        PriceHistory history(folder.string(), nullptr, options);
        history.flush();
        EXPECT_TRUE(history.isOpen());
        EXPECT_TRUE(history.migratedOnOpen());
        EXPECT_TRUE(history.checkedOnOpen());
    }
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), std::make_pair(std::int64_t{5}, std::int64_t{5}));
    }
    EXPECT_EQ(count("PRAGMA user_version"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'prices'"), 0);
    // Fewer rows than version 1 kept: the repeats are gone.
    EXPECT_LT(count("SELECT COUNT(*) FROM price_changes"), static_cast<std::int64_t>(v1.size()));
    {
        sqlite3* db = connect();
        EXPECT_EQ(observationsOf(db), std::set<Observation>(v1.begin(), v1.end()));
        sqlite3_close(db);
    }

    // A second opening finds nothing to do and leaves the file as it is.
    const std::string before = testing::readBytes(database());
    {
        PriceHistory again(folder.string(), nullptr, options);
        again.flush();
        EXPECT_TRUE(again.isOpen());
        EXPECT_FALSE(again.migratedOnOpen());
        EXPECT_FALSE(again.checkedOnOpen());
        EXPECT_EQ(again.entriesFor("B").size(), 3u); // TW at runs 1 and 4, VN at run 4
    }
    EXPECT_EQ(testing::readBytes(database()), before);

    // The numbering goes on.
    PriceHistory later(folder.string(), nullptr);
    later.record(askingRun(6000, {"C"}, {{"C", 3, "3000"}}, rates("190")));
    later.flush();
    const auto c = later.entriesFor("C");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].run, 6);
    EXPECT_EQ(c[1].priceText, "3000");
}

// A file written before regular prices were kept: it gains their column on opening, keeps its
// rows and its version, and what older copies of the program ask of it still works.
TEST_F(HistoryStorageTest, AFileFromBeforeRegularPricesGainsTheirColumnAndStaysReadable) {
    {
        PriceHistory history(folder.string(), nullptr);
        history.record(askingRun(1000, {"A"}, {{"A", 1, "100"}, {"A", 2, "50"}}));
        history.record(askingRun(2000, {"A"}, {{"A", 1, "80"}, {"A", 2, "50"}}));
        history.flush();
    }
    {
        sqlite3* db = connect();
        exec(db, "ALTER TABLE price_changes DROP COLUMN regular_text");
        sqlite3_close(db);
    }
    std::vector<HistoryEntry> before;
    {
        PriceHistory history(folder.string(), nullptr);
        history.flush();
        EXPECT_TRUE(history.isOpen());
        before = history.entriesFor("A");
        ASSERT_EQ(before.size(), 4u);
        // A sale in HK: same price as before, now with a regular price above it.
        history.record(askingRun(3000, {"A"}, {{"A", 1, "80"}, {"A", 2, "50", "100"}}));
        history.flush();
        const auto after = history.entriesFor("A");
        ASSERT_EQ(after.size(), 6u);
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i], before[i]) << i;
            EXPECT_EQ(after[i].regularText, "");
        }
        EXPECT_EQ(after[5].regionCode, "HK");
        EXPECT_EQ(after[5].priceText, "50");
        EXPECT_EQ(after[5].regularText, "100");
    }
    EXPECT_EQ(count("PRAGMA user_version"), 2); // older copies refuse a higher one
    sqlite3* db = connect();
    {
        Query check(db, "PRAGMA quick_check");
        ASSERT_TRUE(check.next());
        EXPECT_EQ(check.text(0), "ok");
    }
    // What an older copy asks: its own columns, and its own insert without the new one.
    EXPECT_EQ(observationsOf(db).size(), 6u);
    exec(db, "INSERT INTO price_changes(offer_key, region, run_id, price_text, rate_text,"
             " yuan_amount) VALUES (1, 'JP', 3, '1000', '20', 50.0)");
    sqlite3_close(db);
    PriceHistory reopened(folder.string(), nullptr);
    reopened.flush();
    const auto rows = reopened.entriesFor("A");
    const auto jp = std::find_if(rows.begin(), rows.end(),
                                 [](const HistoryEntry& row) { return row.regionCode == "JP"; });
    ASSERT_NE(jp, rows.end());
    EXPECT_EQ(jp->priceText, "1000");
    EXPECT_EQ(jp->regularText, ""); // a row without it stays valid: no sale
}

// The file is checked after an unclean end (the marker left behind) and once a week, not at
// every start.
TEST_F(HistoryStorageTest, TheFileIsCheckedAfterAnUncleanEndOrAWeekAfterTheLastCheck) {
    {
        PriceHistory first(folder.string(), nullptr);
        first.record(askingRun(1000, {"A"}, {{"A", 1, "100"}}));
        first.flush();
        EXPECT_TRUE(fs::exists(first.markerPath()));
    }
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t day = 24LL * 60 * 60 * 1000;
    struct Case {
        const char* name;
        std::function<void(const fs::path& marker)> prepare;
        bool checked;
    };
    const auto lastCheck = [this](std::int64_t ms) {
        sqlite3* db = connect();
        exec(db, "UPDATE history_meta SET value = " + std::to_string(ms) +
                     " WHERE name = 'last_check_ms'");
        sqlite3_close(db);
    };
    const Case cases[] = {
        {"after a clean end", [](const fs::path&) {}, false},
        {"after a kill", [](const fs::path& marker) { testing::writeBytes(marker, ""); }, true},
        {"six days after the last check", [&](const fs::path&) { lastCheck(now - 6 * day); },
         false},
        {"eight days after the last check", [&](const fs::path&) { lastCheck(now - 8 * day); },
         true},
        {"a last check in the future", [&](const fs::path&) { lastCheck(now + 30 * day); }, true},
        {"checked at the opening before", [](const fs::path&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path marker = folder / "prices.sqlite.open";
        c.prepare(marker);
        PriceHistory history(folder.string(), nullptr);
        history.flush();
        EXPECT_TRUE(history.isOpen());
        EXPECT_EQ(history.checkedOnOpen(), c.checked);
        EXPECT_EQ(history.entriesFor("A").size(), 1u);
    }
    EXPECT_FALSE(fs::exists(folder / "prices.sqlite.open")); // removed at the clean end
}

// A program killed while its history is open (no destructor, no exit handler) leaves the
// marker behind, and the next open checks the file; the run it had written is still there.
TEST_F(HistoryStorageTest, AKilledProgramLeavesTheCheckToTheNextOpen) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A process of its own, killed with the history open and a run written.
        PriceHistory dying(folder.string(), nullptr);
        dying.record(askingRun(1000, {"A"}, {{"A", 1, "100"}}));
        dying.flush();
        raise(SIGKILL);
        _exit(1); // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_TRUE(fs::exists(folder / "prices.sqlite.open"));

    {
        PriceHistory next(folder.string(), nullptr);
        next.flush();
        EXPECT_TRUE(next.isOpen());
        EXPECT_TRUE(next.checkedOnOpen());
        EXPECT_EQ(next.entriesFor("A").size(), 1u);
    }
    // That open ended cleanly: the one after it does not check again.
    PriceHistory after(folder.string(), nullptr);
    after.flush();
    EXPECT_FALSE(after.checkedOnOpen());
}

// Another instance writing when the history opens: the open waits a little, gives up without
// switching the history off, and the next run finds the file free.
TEST_F(HistoryStorageTest, AFileBusyAtStartKeepsTheRunsAfterItIsReleased) {
    struct Case {
        const char* name;
        bool version1;
    };
    for (const Case& c : {Case{"a new file", false}, Case{"a version 1 file", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.version1) {
            writeVersion1(database(), {{1, 1000, "A", "TW", "90", "1", 90.0}});
        }
        sqlite3* other = connect();
        exec(other, "PRAGMA journal_mode=WAL");
        exec(other, "BEGIN IMMEDIATE");

        std::mutex mutex;
        std::vector<std::string> notes;
        PriceHistory::Options options;
        options.busyTimeoutMs = 50;
        PriceHistory history(
            folder.string(),
            [&](const std::string& note) {
                std::lock_guard lock(mutex);
                notes.push_back(note);
            },
            options);
        history.flush();
        EXPECT_FALSE(history.isOpen());

        exec(other, "COMMIT");
        sqlite3_close(other);
        history.record(askingRun(5000, {"A"}, {{"A", 1, "100"}}));
        history.flush();
        EXPECT_TRUE(history.isOpen());
        const auto rows = history.entriesFor("A");
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().priceText, "100");
        EXPECT_EQ(rows.size(), c.version1 ? 2u : 1u);
        std::lock_guard lock(mutex);
        EXPECT_TRUE(notes.empty());
    }
}

TEST(OfferKeyLists, RoundTripAndRefuseDamagedBytes) {
    const std::vector<std::int64_t> keys = {1, 2, 3, 130, 20000, 1LL << 40};
    const std::string bytes = history_db::encodeKeys(keys);
    EXPECT_EQ(bytes.size(), 1u + 1 + 1 + 1 + 3 + 6);
    EXPECT_EQ(history_db::decodeKeys(bytes), keys);
    EXPECT_EQ(history_db::decodeKeys(""), std::vector<std::int64_t>{});
    EXPECT_EQ(history_db::decodeKeys("\x81"), std::nullopt);                  // cut short
    EXPECT_EQ(history_db::decodeKeys(std::string(10, '\xff')), std::nullopt); // too long
}

} // namespace
} // namespace pricewren
