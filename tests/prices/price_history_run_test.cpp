// The price history beside the real price query against the demo store on loopback: what the
// history keeps of a run, and that it never changes what the run shows.

#include "prices/price_history.h"
#include "prices/price_run_report.h"
#include "support/core/numbers.h"
#include "tests/fakes/temp_folder.h"
#include "tests/prices/price_store_fixture.h"
#include "tools/demo_store/demo_pages.h"

#include <map>
#include <mutex>
#include <sqlite3.h>

namespace pricewren {
namespace {

namespace fs = std::filesystem;
using testing::PriceStoreTest;
using testing::StatusWindow;

std::vector<std::string> demoOffers() {
    std::vector<std::string> ids;
    for (int n = 1; n <= 40; ++n) {
        ids.push_back("Origin.OFR.50." + formatInteger(n));
    }
    return ids;
}

// What a run shows: every cell of every row, the status line, the list's state.
struct Shown {
    std::vector<GameRow> rows;
    std::string status;
    bool enabled = false;
    bool operator==(const Shown&) const = default;
};

class HistoryRunTest : public PriceStoreTest {
protected:
    void TearDown() override {
        setPriceRunObserver({});
        testing::makeFolderWritable(historyFolder);
        fs::remove_all(historyFolder);
        PriceStoreTest::TearDown();
    }

    // One run over the demo offers, from fresh program globals.
    Shown run() {
        StatusWindow window;
        prepareWindow(window, "4.5", "sourceandrmb");
        addSelectedRows(window, demoOffers());
        queryAndWait(window);
        Shown shown;
        for (int row = 0; row < window.list().rowCount(); ++row) {
            GameRow cells;
            for (int c = 0; c < column::count; ++c) {
                cells[static_cast<std::size_t>(c)] = window.list().cell(row, c);
            }
            shown.rows.push_back(cells);
        }
        shown.status = window.controlText("price");
        shown.enabled = window.list().enabled();
        return shown;
    }

    std::vector<std::string> notes() {
        std::lock_guard lock(notesMutex);
        return noteTexts;
    }

    fs::path historyFolder;
    std::mutex notesMutex;
    std::vector<std::string> noteTexts;
};

TEST_F(HistoryRunTest, TheRunShowsTheSameWhateverBecomesOfTheHistory) {
    setUpGlobals();
    const Shown without = run();
    ASSERT_EQ(without.rows.size(), 40u);
    ASSERT_FALSE(without.rows[0][column::firstPrice].empty());

    struct Case {
        const char* name;
        bool readOnly;
        bool corrupt;
        bool kept; // the run's prices end up in the history
    };
    const Case cases[] = {
        {"kept", false, false, true},
        {"read-only folder", true, false, false},
        {"corrupt database", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        historyFolder = testing::freshFolder("run");
        if (c.corrupt) {
            testing::writeBytes(historyFolder / "prices.sqlite", std::string(8192, '\x7f'));
        }
        if (c.readOnly) {
            ASSERT_TRUE(testing::makeFolderReadOnly(historyFolder));
        }
        {
            std::lock_guard lock(notesMutex);
            noteTexts.clear();
        }
        PriceHistory history(historyFolder.string(), [this](const std::string& note) {
            std::lock_guard lock(notesMutex);
            noteTexts.push_back(note);
        });
        setPriceRunObserver([&history](const PriceRunReport& report) { history.record(report); });

        setUpGlobals();
        EXPECT_EQ(run(), without);
        history.flush();
        setPriceRunObserver({});

        EXPECT_EQ(notes().size(), c.kept && !c.corrupt ? 0u : 1u);
        const auto rows = history.entriesFor(demoOffers()[0]);
        EXPECT_EQ(rows.empty(), !c.kept);
        testing::makeFolderWritable(historyFolder);
        fs::remove_all(historyFolder);
    }
}

// Two runs with the same prices read back as two rows for each offer and region that had a
// price (the first and the last run of an unchanged price) while the file holds one; a region
// whose answer had none for the offer (not sold there, or a result without an amount) keeps
// nothing.
TEST_F(HistoryRunTest, TwoRunsKeepTwoRowsPerPricedOfferAndRegion) {
    historyFolder = testing::freshFolder("run");
    PriceHistory history(historyFolder.string(), nullptr);
    std::vector<PriceRunReport> reports;
    setPriceRunObserver([&history, &reports](const PriceRunReport& report) {
        reports.push_back(report);
        history.record(report);
    });
    setUpGlobals();
    run();
    run(); // the price table keeps its records: the second run updates them
    history.flush();

    // The history tells "unchanged" from "not asked" by what the run says it asked and which
    // regions' answers it read: every demo offer, every region.
    ASSERT_EQ(reports.size(), 2u);
    for (const PriceRunReport& report : reports) {
        EXPECT_EQ(report.askedOfferIds, demoOffers());
        for (std::size_t k = 0; k < report.regionAnswered.size(); ++k) {
            EXPECT_TRUE(report.regionAnswered[k]) << "region " << k + 1;
        }
    }

    int priced = 0;
    int unpriced = 0;
    for (const std::string& id : demoOffers()) {
        SCOPED_TRACE(id);
        std::map<std::string, std::vector<HistoryEntry>> byRegion;
        for (HistoryEntry& entry : history.entriesFor(id)) {
            byRegion[entry.regionCode].push_back(std::move(entry));
        }
        for (const Region& region : regionTable()) {
            const std::string country(region.countryCode);
            const RatingQuirk quirk = demoRatingQuirk(id, country);
            const auto found = byRegion.find(country);
            if (quirk == RatingQuirk::Missing || quirk == RatingQuirk::WithoutFinalAmount) {
                EXPECT_EQ(found, byRegion.end()) << country;
                ++unpriced;
                continue;
            }
            ++priced;
            ASSERT_NE(found, byRegion.end()) << country;
            const auto& rows = found->second;
            ASSERT_EQ(rows.size(), 2u) << country;
            const std::string price = demoRatedPrice(id, country, std::string(region.currencyCode));
            for (std::size_t run = 0; run < 2; ++run) {
                EXPECT_EQ(rows[run].run, static_cast<std::int64_t>(run + 1));
                EXPECT_EQ(rows[run].priceText, price);
                EXPECT_EQ(rows[run].currency, region.currencyCode);
                EXPECT_EQ(rows[run].rateText, "4.5");
                ASSERT_TRUE(rows[run].yuanAmount.has_value());
                EXPECT_DOUBLE_EQ(*rows[run].yuanAmount,
                                 roundHalfAway(leadingNumber(price) / 4.5, 2));
            }
            EXPECT_LE(rows[0].timeMs, rows[1].timeMs);
        }
    }
    // The demo store's answers hold both kinds, so both branches above were taken.
    EXPECT_GT(priced, 0);
    EXPECT_GT(unpriced, 0);

    // The second run changed nothing, so it added no price row.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((historyFolder / "prices.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM price_changes", -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(stmt, 0), priced);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

} // namespace
} // namespace pricewren
