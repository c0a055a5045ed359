#include "prices/price_history.h"
#include "prices/price_history_amounts.h"
#include "tests/fakes/temp_folder.h"

#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace pricewren {
namespace {

namespace fs = std::filesystem;
using testing::freshFolder;

// Turns milliseconds since the clock's epoch into a time point, so a report made with 1000 is read
// back with a `timeMs` of 1000.
std::chrono::system_clock::time_point at(std::int64_t ms) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

// Builds the 23 rate texts one report carries, all set to `fill`. Region r reads index r - 1, as
// the tests below show: region 2 (HK) reads index 1, and region 23 (VN) reads index 22.
std::array<std::string, 23> rates(std::string fill = "1") {
    std::array<std::string, 23> texts;
    texts.fill(fill);
    return texts;
}

// Assembles a run report from a time in milliseconds, the prices received and the rate texts,
// which default to a rate of "1" everywhere.
PriceRunReport report(std::int64_t ms, std::vector<ReceivedPrice> received,
                      std::array<std::string, 23> rateTexts = rates()) {
    PriceRunReport r;
    r.time = at(ms);
    r.received = std::move(received);
    r.rateTexts = std::move(rateTexts);
    return r;
}

// Notes the writer sends, collected across threads.
struct Notes {
    std::mutex mutex;
    std::vector<std::string> texts;
    // The handler may be called from the writer's thread, so each append takes the mutex.
    PriceHistory::NoteHandler handler() {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex);
            texts.push_back(text);
        };
    }
    // Returns a copy made under the lock, so callers can inspect it while the writer keeps adding.
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return texts;
    }
};

class PriceHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { folder = freshFolder("history"); }
    // Some cases leave the folder read-only, so write access is restored first; otherwise
    // `remove_all` could fail on its contents.
    void TearDown() override {
        testing::makeFolderWritable(folder);
        fs::remove_all(folder);
    }
    fs::path database() const { return folder / "prices.sqlite"; }
    // Lists files whose names begin with the set-aside prefix. The error code makes a missing
    // folder yield an empty list instead of throwing, which the "data folder is missing" case
    // relies on.
    std::vector<fs::path> setAsideFiles() const {
        std::vector<fs::path> found;
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(folder, missing)) {
            if (entry.path().filename().string().starts_with("prices.sqlite.corrupt-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    fs::path folder;
    Notes notes;
};

TEST(YuanAmount, ConvertsWithTheRateOrGivesNone) {
    struct Case {
        const char* price;
        const char* rate;
        std::optional<double> amount;
        const char* text;
    };
    const Case cases[] = {
        {"1990.00", "4.5", 442.22, "442.22"},
        {"1", "8", 0.13, "0.13"}, // 0.125 rounds away from zero
        {"100", "3", 33.33, "33.33"},
        {" 100 ", "4", 25.0, "25"},
        {"0.00", "4", 0.0, "0"}, // a free game costs nothing anywhere
        // No price: nothing received, or a text that is no plain amount below the bound.
        {"", "4.5", std::nullopt, ""},
        {"-10", "4", std::nullopt, ""},
        {"-5", "1", std::nullopt, ""},
        {"abc", "1", std::nullopt, ""},
        {"12abc", "1", std::nullopt, ""},
        {"NaN", "1", std::nullopt, ""},
        {"inf", "1", std::nullopt, ""},
        {"1e18", "1", std::nullopt, ""},
        {"1000000000", "1", std::nullopt, ""},
        {"1.2.3", "1", std::nullopt, ""},
        {".", "1", std::nullopt, ""},
        {"999999999.99", "1", 999999999.99, "999999999.99"},
        // No rate: none, or not finite, or beyond any currency's rate to the yuan.
        {"1990.00", "0", std::nullopt, ""},
        {"1990.00", "1e-300", std::nullopt, ""},
        {"1990.00", "1e300", std::nullopt, ""},
        {"1990.00", "nan", std::nullopt, ""},
        {"1990.00", "", std::nullopt, ""},
        {"1990.00", "abc", std::nullopt, ""},
        {"1990.00", "-4.5", std::nullopt, ""},
        {"1990.00", "1e-320", std::nullopt, ""}, // the quotient is not finite
        {"25.27", "0.128336", 196.9, "196.9"},   // the rate as written, in double precision
    };
    // Worked example: 1990.00 / 4.5 = 442.222…, kept as 442.22. The last case's quotient is just
    // under 196.905, so it rounds to 196.90 and its text drops the trailing zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " / " + c.rate);
        const auto amount = knownYuanAmount(c.price, c.rate);
        EXPECT_EQ(amount, c.amount);
        if (amount) {
            EXPECT_EQ(amountText(*amount), c.text);
        }
    }
    // Negative zero prints as "0", not "-0".
    EXPECT_EQ(amountText(-0.0), "0");
}

TEST(HistoryRows, OnePerOfferAndRegionWithAPrice) {
    auto rateTexts = rates("2");
    rateTexts[1] = "0"; // HK has no rate
    // Only A in region 1 and A in region 2 survive. Empty, non-numeric, negative and too-large
    // prices give no row, and neither do regions 0 and 24.
    const auto rows = historyRows(report(1700000000123,
                                         {{"A", 1, "100"},
                                          {"B", 1, ""},    // nothing received
                                          {"C", 1, "0"},   // a result without an amount
                                          {"D", 1, "NaN"}, // no price at all
                                          {"E", 1, "-5"},
                                          {"F", 1, "1e18"},
                                          {"A", 2, "50"}, // no rate: kept, without amount
                                          {"A", 1, "90"}, // the later answer wins
                                          {"A", 24, "1"}, // no such region
                                          {"A", 0, "1"}},
                                         rateTexts));
    // Rows come out in region order: TW (region 1) before HK (region 2).
    ASSERT_EQ(rows.size(), 2u);
    HistoryEntry tw;
    tw.timeMs = 1700000000123;
    tw.offerId = "A";
    tw.region = 1;
    tw.regionCode = "TW";
    tw.currency = "TWD";
    tw.priceText = "90";
    tw.rateText = "2";
    // 90 / 2 = 45, using the later of A's two answers for region 1.
    tw.yuanAmount = 45.0;
    EXPECT_EQ(rows[0], tw);
    EXPECT_EQ(rows[1].regionCode, "HK");
    EXPECT_EQ(rows[1].currency, "HKD");
    EXPECT_EQ(rows[1].priceText, "50");
    EXPECT_EQ(rows[1].rateText, "0");
    EXPECT_EQ(rows[1].yuanAmount, std::nullopt);
}

TEST_F(PriceHistoryTest, TwoRunsGiveTwoRowsPerOfferAndRegionAndReopeningFindsThem) {
    auto secondRates = rates("4");
    // Index 22 is VN's rate, so VN in the second run keeps its price but gets no yuan amount.
    secondRates[22] = "0";
    {
        PriceHistory history(folder.string(), notes.handler());
        history.record(report(1000, {{"A", 1, "100"}, {"B", 1, "7"}, {"A", 23, "23000"}}));
        history.record(report(
            2000, {{"A", 1, "120"}, {"B", 1, ""}, {"A", 23, "24000"}, {"A", 5, "0"}}, secondRates));
        // `flush` waits until both queued reports are written; the history is closed when the
        // block ends.
        history.flush();
        EXPECT_TRUE(history.isOpen());
    }
    PriceHistory reopened(folder.string(), notes.handler());
    reopened.flush();
    // Reading after reopening proves the rows were stored, not just held in memory. Rows are
    // ordered by run and then by region.
    const auto a = reopened.entriesFor("A");
    ASSERT_EQ(a.size(), 4u);
    struct Want {
        std::int64_t run, timeMs;
        const char* code;
        const char* currency;
        const char* price;
        const char* rate;
        std::optional<double> yuan;
    };
    // Run 2, TW: 120 / 4 = 30. A's region-5 answer of "0" left no row.
    const Want want[] = {
        {1, 1000, "TW", "TWD", "100", "1", 100.0},
        {1, 1000, "VN", "VND", "23000", "1", 23000.0},
        {2, 2000, "TW", "TWD", "120", "4", 30.0},
        {2, 2000, "VN", "VND", "24000", "0", std::nullopt},
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].offerId, "A");
        EXPECT_EQ(a[i].run, want[i].run);
        EXPECT_EQ(a[i].timeMs, want[i].timeMs);
        EXPECT_EQ(a[i].regionCode, want[i].code);
        EXPECT_EQ(a[i].currency, want[i].currency);
        EXPECT_EQ(a[i].priceText, want[i].price);
        EXPECT_EQ(a[i].rateText, want[i].rate);
        EXPECT_EQ(a[i].yuanAmount, want[i].yuan);
    }
    // B's second answer held no price: only the first run is kept.
    const auto b = reopened.entriesFor("B");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].run, 1);
    EXPECT_TRUE(reopened.entriesFor("never priced").empty());

    // A third run continues the numbering of the reopened file.
    reopened.record(report(3000, {{"B", 2, "8"}}));
    reopened.flush();
    const auto b3 = reopened.entriesFor("B");
    ASSERT_EQ(b3.size(), 2u);
    EXPECT_EQ(b3[1].run, 3);
    EXPECT_TRUE(notes.taken().empty());
}

// A query is answered on the history's thread after the reports queued before it, with the
// same rows the direct read gives.
TEST_F(PriceHistoryTest, AQueryIsAnsweredAfterTheReportsQueuedBeforeIt) {
    // The two reports and both queries are queued in that order, and each query sees only what was
    // written before it.
    PriceHistory history(folder.string(), notes.handler());
    history.record(report(1000, {{"A", 1, "100"}, {"A", 2, "50"}}));
    history.record(report(2000, {{"A", 1, "120"}}));
    std::mutex mutex;
    std::vector<std::vector<HistoryEntry>> answers;
    std::vector<std::thread::id> threads;
    for (const char* id : {"A", "never priced"}) {
        history.queryEntries(id, [&](std::vector<HistoryEntry> entries) {
            std::lock_guard lock(mutex);
            answers.push_back(std::move(entries));
            threads.push_back(std::this_thread::get_id());
        });
    }
    // After `flush`, both callbacks have run, so the answers can be read under the same mutex.
    history.flush();
    std::lock_guard lock(mutex);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], history.entriesFor("A"));
    ASSERT_FALSE(answers[0].empty());
    EXPECT_EQ(answers[0].back().priceText, "120");
    EXPECT_TRUE(answers[1].empty());
    // The callback ran on the history's own thread, not the caller's.
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST_F(PriceHistoryTest, TheDatabaseIsInWalModeWithTheSchemaVersion) {
    {
        PriceHistory history(folder.string(), notes.handler());
        history.record(report(1, {{"A", 1, "1"}}));
        history.flush();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        // The history must use journal mode "wal" and mark the file with user_version 2.
        for (const auto& [pragma, want] :
             {std::pair{"PRAGMA journal_mode", "wal"}, std::pair{"PRAGMA user_version", "2"}}) {
            ASSERT_EQ(sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), want)
                << pragma;
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
    }
}

// The writer works on its own: a run hands over its report even while the database is locked
// by someone else, and the rows arrive once the lock is gone.
TEST_F(PriceHistoryTest, RecordingDoesNotWaitForTheDatabase) {
    PriceHistory history(folder.string(), notes.handler());
    // The first `flush` lets the history create the file before another connection locks it.
    history.flush();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(database().c_str(), &other), SQLITE_OK);
    // The exclusive transaction blocks the writer until it commits.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    // These calls return at once even though the database is locked; the reports wait in the
    // writer's queue.
    history.record(report(1, {{"A", 1, "1"}}));
    history.record(report(2, {{"A", 1, "2"}}));
    EXPECT_TRUE(history.entriesFor("A").empty()); // still held back by the lock

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Once the lock is released, `flush` lets both queued reports land. The empty notes show that
    // waiting for the lock produced no note.
    history.flush();
    EXPECT_EQ(history.entriesFor("A").size(), 2u);
    EXPECT_TRUE(notes.taken().empty());
}

TEST_F(PriceHistoryTest, ACorruptDatabaseIsSetAsideAndTheHistoryStartsAfresh) {
    struct Case {
        const char* name;
        bool damagePages; // else: a text file where the database should be
    };
    for (const Case& c : {Case{"not a database", false}, Case{"damaged pages", true}}) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's files, including its set-aside copy, so each case counts
        // exactly one.
        for (const auto& entry : fs::directory_iterator(folder)) {
            fs::remove(entry.path());
        }
        std::string damaged;
        if (c.damagePages) {
            {
                PriceHistory history(folder.string(), nullptr);
                std::vector<ReceivedPrice> many;
                // 2000 offers make the file large enough to damage well past its start.
                for (int i = 0; i < 2000; ++i) {
                    many.push_back({"OFFER-" + std::to_string(i), 1 + i % 23, "99.99"});
                }
                history.record(report(1, many));
                history.flush();
            }
            damaged = testing::readBytes(database());
            // The file must exceed 3 × 4096 bytes so the overwritten tail is substantial.
            ASSERT_GT(damaged.size(), 3 * 4096u);
            // Every byte from offset 4096 onward is replaced with a pattern; the first 4096 bytes
            // stay intact.
            for (std::size_t i = 4096; i < damaged.size(); ++i) {
                damaged[i] = static_cast<char>(0xA5 ^ (i * 7));
            }
        } else {
            damaged = std::string(5000, 'x');
        }
        testing::writeBytes(database(), damaged);

        Notes caseNotes;
        {
            // A new history over the damaged file must still open and accept both runs.
            PriceHistory history(folder.string(), caseNotes.handler());
            history.record(report(5000, {{"A", 3, "15000"}}));
            history.record(report(6000, {{"A", 3, "16000"}}));
            history.flush();
            EXPECT_TRUE(history.isOpen());
            const auto rows = history.entriesFor("A");
            ASSERT_EQ(rows.size(), 2u);
            // Numbering restarts at 1 because the history began a new file.
            EXPECT_EQ(rows[0].run, 1);
            EXPECT_EQ(rows[1].priceText, "16000");
        }
        const auto aside = setAsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        // The damaged file is moved aside unchanged rather than repaired or deleted.
        EXPECT_EQ(testing::readBytes(aside[0]), damaged); // kept as it was, never deleted
        const auto taken = caseNotes.taken();
        ASSERT_EQ(taken.size(), 1u); // one note for both runs
        // The single note names the set-aside file, so a user can find it.
        EXPECT_NE(taken[0].find(aside[0].filename().string()), std::string::npos) << taken[0];
    }
}

TEST_F(PriceHistoryTest, AnUnusableDatabaseKeepsNothingAndNotesItOnce) {
    struct Case {
        const char* name;
        // Returns false when the condition cannot be created in this environment; the case is then
        // reported as a failure and skipped.
        std::function<bool(const fs::path& folder)> prepare; // false: cannot be set up here
    };
    const Case cases[] = {
        {"read-only folder", [](const fs::path& f) { return testing::makeFolderReadOnly(f); }},
        {"read-only folder with an earlier database",
         [](const fs::path& f) {
             {
                 PriceHistory earlier(f.string(), nullptr);
                 earlier.record(report(1, {{"OLD", 1, "1"}}));
                 earlier.flush();
             }
             return testing::makeFolderReadOnly(f);
         }},
        {"the database is a folder",
         [](const fs::path& f) { return fs::create_directory(f / "prices.sqlite"); }},
        {"the data folder is missing",
         [](const fs::path& f) {
             fs::remove_all(f);
             return true;
         }},
        {"made by a newer program",
         [](const fs::path& f) {
             sqlite3* db = nullptr;
             sqlite3_open((f / "prices.sqlite").c_str(), &db);
             const int code = sqlite3_exec(db, "PRAGMA user_version=7", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             return code == SQLITE_OK;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Write access is restored before `remove_all`, because the previous case may have left
        // the folder read-only.
        testing::makeFolderWritable(folder);
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (!c.prepare(folder)) {
            ADD_FAILURE() << "cannot prepare: " << c.name;
            continue;
        }
        std::string before;
        // If a database file exists before the run, its bytes are kept so the test can check that
        // the history left it untouched.
        if (fs::is_regular_file(database())) {
            before = testing::readBytes(database());
        }
        Notes caseNotes;
        {
            PriceHistory history(folder.string(), caseNotes.handler());
            history.record(report(1, {{"A", 1, "1"}}));
            history.record(report(2, {{"A", 1, "2"}}));
            history.flush();
            // In every case the history stays closed, keeps no rows, and sends exactly one note,
            // not one per run.
            EXPECT_FALSE(history.isOpen());
            EXPECT_TRUE(history.entriesFor("A").empty());
        }
        EXPECT_EQ(caseNotes.taken().size(), 1u);
        if (!before.empty()) {
            EXPECT_EQ(testing::readBytes(database()), before);
        }
        // An unusable database is never treated as corrupt, so nothing is moved aside.
        EXPECT_TRUE(setAsideFiles().empty());
    }
}

} // namespace
} // namespace pricewren
