// What the watch table does with rows it did not write itself (an edited or damaged file, or
// one written by a hostile tool): offer ids not of the store's form and targets that are no
// amount never reach a request or the rules, and each is noted.

#include "prices/offer_id.h"
#include "tests/fakes/temp_folder.h"
#include "watch/watch_store.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>

namespace pricewren {
namespace {

namespace fs = std::filesystem;

TEST(OfferIdForm, OnlyTheStoresFormPasses) {
    const std::string tooLong(kMaxOfferIdLength + 1, 'A');
    struct Case {
        std::string id;
        bool store;
    };
    const Case cases[] = {
        {"Origin.OFR.50.0001234", true},
        {"OFB-EAST:109552419", true},
        {"DR_225064100", true},
        {std::string(kMaxOfferIdLength, 'A'), true},
        {"", false},
        {tooLong, false},
        {"OFB-1&country=US", false},
        {"OFB-1,OFB-2", false},
        {"a b", false},
        {"x'); DROP TABLE watch; --", false},
        {"\x1b[31mred", false},
        {"游戏", false},
        {"OFB%2D1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(isStoreOfferId(c.id), c.store);
    }
}

class WatchStoreInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::freshFolder("watch-input");
        WatchStore made(folder.string()); // the table, as the program makes it
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes a row the way a hand or another tool would, past the store's checks.
    void insertRaw(const std::string& offerId, const std::string& targetSql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder / "prices.sqlite").string().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "INSERT INTO watch(offer_id, data_region, name_language, name,"
                                " target_yuan, added_ms) VALUES (?1, 'TW', 'zh_TW', 'n', " +
                                targetSql + ", " + std::to_string(++added) + ")";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        sqlite3_bind_text(stmt, 1, offerId.data(), static_cast<int>(offerId.size()),
                          SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    fs::path folder;
    int added = 0;
};

TEST_F(WatchStoreInputTest, RowsWithForeignIdsAreLeftOutWithANote) {
    insertRaw("OFB-1&country=US", "NULL");
    insertRaw("OFB-2", "NULL");
    insertRaw(std::string("OFB-\x1b]0;x\x07", 10), "NULL");
    WatchStore store(folder.string());
    std::vector<std::string> notes;
    const std::vector<WatchItem> items = store.items(&notes);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].offerId, "OFB-2");
    ASSERT_EQ(notes.size(), 2u);
    for (const std::string& note : notes) {
        EXPECT_EQ(note.find('\x1b'), std::string::npos) << note; // no control text in a note
        EXPECT_EQ(note.find('\x07'), std::string::npos) << note;
    }
}

TEST_F(WatchStoreInputTest, ATargetThatIsNoAmountCountsAsNone) {
    struct Case {
        const char* sql;
        std::optional<double> target;
        bool noted;
    };
    const Case cases[] = {
        {"88.5", 88.5, false},
        {"'88.5'", 88.5, false}, // a number kept as text still reads as the number
        {"0", 0.0, false},
        {"NULL", std::nullopt, false},
        {"'abc'", std::nullopt, true}, // SQLite itself would read it as 0
        {"'12abc'", std::nullopt, true},
        {"-5", std::nullopt, true},
        {"1e300", std::nullopt, true},
        {"1e9", std::nullopt, true},
        {"X'00'", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        fs::remove(folder / "prices.sqlite");
        { WatchStore made(folder.string()); }
        insertRaw("OFB-1", c.sql);
        WatchStore store(folder.string());
        std::vector<std::string> notes;
        const std::vector<WatchItem> items = store.items(&notes);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].target, c.target);
        EXPECT_EQ(notes.size(), c.noted ? 1u : 0u);
    }
}

TEST_F(WatchStoreInputTest, OnlyUsableTargetsAreStored) {
    WatchStore store(folder.string());
    WatchItem item;
    item.offerId = "OFB-1";
    ASSERT_TRUE(store.add(item));
    const double refused[] = {-0.01, 1e9, 1e300, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (const double target : refused) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(store.setTarget("OFB-1", target));
    }
    EXPECT_TRUE(store.setTarget("OFB-1", 99.99));
    EXPECT_EQ(store.items().at(0).target, 99.99);
    EXPECT_FALSE(store.setTarget("OFB-1", 5, "hk$"));
    EXPECT_EQ(store.items().at(0).target, 99.99);
}

TEST_F(WatchStoreInputTest, ATargetKeepsTheCurrencyItWasSetIn) {
    WatchItem item;
    item.offerId = "OFB-1";
    {
        WatchStore store(folder.string());
        ASSERT_TRUE(store.add(item));
        ASSERT_TRUE(store.setTarget("OFB-1", 120.5, "HKD"));
    }
    WatchStore store(folder.string()); // as the next start reads it
    WatchItem read = store.items().at(0);
    EXPECT_EQ(read.target, 120.5);
    EXPECT_EQ(read.targetCurrency, "HKD");
    // A copy of the program that knows only yuan targets sees none rather than a wrong one.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "prices.sqlite").string().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT target_yuan FROM watch", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_type(stmt, 0), SQLITE_NULL);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Back to yuan, then removed with its game: nothing of it stays.
    ASSERT_TRUE(store.setTarget("OFB-1", 99.0, "CNY"));
    read = store.items().at(0);
    EXPECT_EQ(read.target, 99.0);
    EXPECT_EQ(read.targetCurrency, "CNY");
    ASSERT_TRUE(store.setTarget("OFB-1", 10.0, "HKD"));
    ASSERT_TRUE(store.remove("OFB-1"));
    ASSERT_TRUE(store.add(item));
    EXPECT_FALSE(store.items().at(0).target);
}

} // namespace
} // namespace pricewren
