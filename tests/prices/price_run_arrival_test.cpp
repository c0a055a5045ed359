// The price run as answers come in whatever order and size the rating service chooses: the
// end state is that of the regions applied in region order, a region silent too long is given
// up, and an answer for offers nobody asked about is neither kept nor recorded.

#include "listui/selection_details.h"
#include "prices/price_cells.h"
#include "prices/price_run_report.h"
#include "prices/rating_answer.h"
#include "support/core/numbers.h"
#include "tests/prices/price_store_fixture.h"
#include "tools/demo_store/demo_pages.h"

#include <algorithm>
#include <unordered_set>

namespace pricewren {
namespace {

using testing::PriceStoreTest;
using testing::StatusWindow;

constexpr int kLate = 5;      // JP
constexpr int kRefusing = 10; // GB
const std::string kPreviousText = "旧价";

std::vector<std::string> demoOffers(int count, int first) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back("Origin.OFR.50." + formatInteger(first + i));
    }
    return ids;
}

std::string code(int k) {
    return std::string(regionAt(k)->countryCode);
}

class PriceRunArrivalTest : public PriceStoreTest {
protected:
    void TearDown() override {
        setPriceRunObserver({});
        PriceStoreTest::TearDown();
    }

    // Hears the run's report.
    void listen() {
        setPriceRunObserver([this](const PriceRunReport& report) {
            std::lock_guard lock(reportMutex);
            reports.push_back(report);
        });
    }
    std::vector<PriceRunReport> heard() {
        std::lock_guard lock(reportMutex);
        return reports;
    }

    std::mutex reportMutex;
    std::vector<PriceRunReport> reports;
};

// The texts of the status line, as opposed to those of the ranking line (the fake window keeps
// both in one list).
bool isStatusText(const std::string& text) {
    return text.starts_with("正在查询 ") || text.starts_with("已放弃等待 ") ||
           text.starts_with("价格查询") || text.starts_with("已查询 ");
}

TEST_F(PriceRunArrivalTest, RegionsInReverseOrderOneLateOneRefusingEndAsInRegionOrder) {
    // The regions answer last to first, 40 ms apart; JP far past the give-up time; GB refuses.
    // A connection each, so that no answer waits behind another.
    batchOptions.maxConnections = kRegionCount;
    lateRegionGiveUp = std::chrono::milliseconds(1500);
    for (int k = 1; k <= kRegionCount; ++k) {
        store->setRegionDelay(code(k), k == kLate ? 8000 : (kRegionCount - k) * 40 + 1);
    }
    store->setRatingFault(code(kRefusing), RatingFault::Status500);

    const std::vector<std::string> ids = demoOffers(40, 200);
    const std::unordered_set<std::string> asked(ids.begin(), ids.end());
    // An earlier run left a record for one offer, with a price in the late region.
    PriceRecord earlier;
    earlier.offerId = ids[7];
    earlier.prices[0] = "11.00";
    earlier.prices[kLate - 1] = "1234";
    const auto earlierQuery = std::chrono::system_clock::now() - std::chrono::hours(30);
    earlier.receivedAt[0] = earlierQuery; // the slots that have prices
    earlier.receivedAt[kLate - 1] = earlierQuery;
    earlier.askedAt = earlierQuery;
    globals().priceTable.push_back(earlier);

    StatusWindow window;
    prepareWindow(window, "4.5", "sourceandrmb");
    addSelectedRows(window, ids);
    for (int row = 0; row < window.list().rowCount(); ++row) {
        window.list().setCell(row, column::firstPrice + kLate - 1, kPreviousText);
    }
    window.list().setCurrentRow(0);
    listen();

    queryAndWait(window);

    // The serial order: each answer applied in region order, the late and the refusing region
    // bringing nothing.
    std::vector<PriceRecord> table = {earlier};
    PriceTableWriter writer(table);
    std::vector<ReceivedPrice> received;
    for (const Region& region : regionTable()) {
        if (region.index == kLate || region.index == kRefusing) {
            continue;
        }
        const std::string body =
            ratingAnswer(ids, std::string(region.countryCode), std::string(region.currencyCode));
        for (const RatingResult& result : readRatingAnswer(body, asked)) {
            writer.store(region.index, result);
            received.push_back({result.offerId, region.index, result.amount});
        }
    }

    // The price table.
    const std::vector<PriceRecord>& got = globals().priceTable;
    ASSERT_EQ(got.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(got[i].offerId, table[i].offerId) << i;
        EXPECT_EQ(got[i].prices, table[i].prices) << i;
    }

    // The cells: every region from the table, the late one as it was.
    std::array<std::string, kRegionCount> currentCells;
    for (int row = 0; row < window.list().rowCount(); ++row) {
        const PriceRecord* record = writer.find(ids[static_cast<std::size_t>(row)]);
        for (int k = 1; k <= kRegionCount; ++k) {
            const auto slot = static_cast<std::size_t>(k - 1);
            // Every cell of a priced row is derived from its record: the late region's too, which
            // shows the price it had before, if any (the text the test wrote is no price).
            std::string want = k == kLate && record == nullptr ? kPreviousText : "";
            if (record != nullptr && k == kLate) {
                want = priceCellText(DisplayMode::SourceAndRmb, record->prices[slot], 4.5F);
            } else if (record != nullptr) {
                want = priceCellText(DisplayMode::SourceAndRmb, record->prices[slot], 4.5F);
                // A region that answered without naming the offer does not sell it.
                const std::string& id = ids[static_cast<std::size_t>(row)];
                if (k != kRefusing &&
                    !std::any_of(received.begin(), received.end(), [&](const ReceivedPrice& price) {
                        return price.offerId == id && price.region == k;
                    })) {
                    want = notSoldText;
                }
            }
            const std::string cell = window.list().cell(row, column::firstPrice + k - 1);
            EXPECT_EQ(cell, want) << "row " << row << " region " << code(k);
            if (row == 0) {
                currentCells[slot] = cell;
            }
        }
    }

    // The ranking of the current row, written last before the note on the late region.
    const std::vector<std::string> texts = window.statusTexts();
    auto ranking = std::find_if(texts.rbegin(), texts.rend(),
                                [](const std::string& text) { return !isStatusText(text); });
    ASSERT_NE(ranking, texts.rend());
    EXPECT_EQ(*ranking, rankingText(currentCells));
    EXPECT_TRUE(contains(*ranking, ") < ")) << *ranking;
    // The status line names the refusing region and the one given up, then what was queried;
    // the earlier price of the region given up is still shown, as an older one.
    const std::string status = window.controlText("status");
    EXPECT_TRUE(status.starts_with("价格查询失败: 英国 区域没有回应 · 已放弃等待 日本 区域的价格 · "
                                   "已查询 40 个游戏 · 21 区 · 用时 "))
        << status;
    EXPECT_TRUE(status.ends_with(" 秒 · 灰色为旧价格")) << status;
    const auto earlierMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(earlierQuery.time_since_epoch())
            .count();
    for (int row = 0; row < window.list().rowCount(); ++row) {
        for (int k = 1; k <= kRegionCount; ++k) {
            // Only the late region's price of the game priced before is older; its first
            // region's came again, unless that answer left the game out.
            const bool older =
                row == 7 &&
                (k == kLate || (k == 1 && demoRatingQuirk(ids[7], "TW") == RatingQuirk::Missing));
            EXPECT_EQ(window.list().cellOlderFrom(row, column::firstPrice + k - 1),
                      older ? earlierMs : 0)
                << "row " << row << " region " << code(k);
        }
    }
    EXPECT_EQ(lastStats.givenUpRegions, std::vector<int>{kLate});

    // The history hears the regions in region order, and nothing of the late one.
    const std::vector<PriceRunReport> reports = heard();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].received.size(), received.size());
    for (std::size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(reports[0].received[i].offerId, received[i].offerId) << i;
        EXPECT_EQ(reports[0].received[i].region, received[i].region) << i;
        EXPECT_EQ(reports[0].received[i].priceText, received[i].priceText) << i;
    }

    // The answers did come last to first: VN was in while TW was still awaited.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.starts_with("正在查询 台湾") && !contains(text, "越南");
    }));
    // The window is usable again.
    EXPECT_TRUE(window.list().enabled());
    EXPECT_EQ(window.list().focusCount(), 1);
}

TEST_F(PriceRunArrivalTest, TheOtherRegionsAreShownWhileOneIsStillAwaited) {
    store->setRegionDelay(code(kLate), 4000);
    StatusWindow window;
    prepareWindow(window, "4.5", "sourceandrmb");
    addSelectedRows(window, demoOffers(3, 300));
    window.list().setCurrentRow(0);
    auto othersShown = [&] {
        for (int row = 0; row < window.list().rowCount(); ++row) {
            for (int k = 1; k <= kRegionCount; ++k) {
                if (k != kLate && window.list().cell(row, column::firstPrice + k - 1).empty()) {
                    return false;
                }
            }
        }
        return true;
    };

    const std::unique_ptr<PriceQueryWiring> wiring = wiringFor(window);
    wiring->queryPrices();
    bool shownWhileRunning = false;
    testing::pumpEventsUntil([&] {
        // The status line is written just after the cells: wait for both.
        if (othersShown() && window.controlText("status") == "正在查询 日本 区域的价格") {
            shownWhileRunning = wiring->busy();
            return true;
        }
        return !wiring->busy();
    });
    // Shown with the status line naming JP alone, the list open to the user meanwhile.
    EXPECT_TRUE(shownWhileRunning);
    EXPECT_TRUE(window.list().enabled());
    EXPECT_TRUE(window.list().cell(0, column::firstPrice + kLate - 1).empty());

    ASSERT_TRUE(testing::pumpEventsUntil([&] { return !wiring->busy(); }));
    lastStats = wiring->lastStats();
    EXPECT_FALSE(window.list().cell(0, column::firstPrice + kLate - 1).empty());
    EXPECT_TRUE(lastStats.givenUpRegions.empty());
    EXPECT_TRUE(window.list().enabled());
    store->setRegionDelay(code(kLate), 0);
}

TEST_F(PriceRunArrivalTest, AFloodOfOffersNotAskedForIsNeitherKeptNorRecorded) {
    struct Case {
        const char* name;
        int flood;    // results for made-up offers in every answer
        bool refused; // the answers pass the cap
    };
    const Case cases[] = {
        {"within the cap", 300, false},
        {"past the cap", 20000, true},
    };
    const std::vector<std::string> ids = demoOffers(2, 60);
    const std::unordered_set<std::string> asked(ids.begin(), ids.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpGlobals();
        reports.clear();
        store->setRatingFlood(c.flood);
        fakes::FakeWindow window;
        prepareWindow(window);
        addSelectedRows(window, ids);
        listen();

        queryAndWait(window);

        const PriceRunStats stats = lastStats;
        EXPECT_EQ(stats.answersTooLarge, c.refused ? kRegionCount : 0);
        EXPECT_LE(stats.largestBodyRead, stats.answerCap);
        EXPECT_LT(stats.answerCap, std::size_t{1024} * 1024); // two offers asked
        for (const PriceRecord& record : globals().priceTable) {
            EXPECT_TRUE(asked.contains(record.offerId)) << record.offerId;
        }
        const std::vector<PriceRunReport> got = heard();
        ASSERT_EQ(got.size(), 1u);
        for (const ReceivedPrice& price : got[0].received) {
            EXPECT_TRUE(asked.contains(price.offerId)) << price.offerId;
        }
        if (c.refused) {
            EXPECT_TRUE(globals().priceTable.empty());
            EXPECT_TRUE(got[0].received.empty());
        } else {
            // The flood was read (its body is far longer than two results) and dropped.
            EXPECT_GT(stats.largestBodyRead, std::size_t{300} * 100);
            EXPECT_EQ(globals().priceTable.size(), 2u);
            EXPECT_FALSE(got[0].received.empty());
        }
        EXPECT_TRUE(window.list().enabled());
    }
    store->setRatingFlood(0);
}

} // namespace
} // namespace pricewren
