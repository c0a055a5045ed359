// The query by store address on the real main window (offscreen), priced against the demo store
// on loopback: the game it finds becomes the current row, so the details box, the ranking and an
// open chart describe it and not the row that was current before.

#include "app/feature_wiring.h"
#include "app/price_chart_wiring.h"
#include "app/rate_wiring.h"
#include "listui/selection_details.h"
#include "support/core/numbers.h"
#include "tests/platform/test_app.h"
#include "tests/prices/price_store_fixture.h"
#include "tests/ui/query_menu_item.h"
#include "tools/demo_store/demo_pages.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/price_chart_window.h"
#include "ui/rate_field.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>

namespace pricewren {
namespace {

using testing::PriceStoreTest;

// Runs the event loop in 20 ms slices until done holds or the time runs out; done is checked once
// more, so a condition met at the last moment still counts.
template <typename Condition> bool pumpUntil(Condition done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

class StoreAddressWiringTest : public PriceStoreTest {
protected:
    void SetUp() override {
        PriceStoreTest::SetUp();
        globals().dataRegionCode = "TW";
        platform::setDataFolderOverride(folder.string());
        // Every input prompt is answered with whatever answer holds, so the test sets the address
        // before it triggers the query.
        ui::setInputHook([this](std::string_view, std::string_view) { return answer; });
        window = std::make_unique<MainWindow>();
        wirePriceQuery(*window);
        chartWiring = &wireHistoryChartAndExport(*window).chart;
        for (const Region& region : regionTable()) {
            // The demo store's Ip138 rates, rounded to two places, are put in directly, so pricing
            // needs no rate update.
            const double rate = demoRate(RateSite::Ip138, std::string(region.currencyCode));
            rateUpdaterOf(*window).setRate(static_cast<std::size_t>(region.index - 1),
                                           formatNumber(roundHalfAway(rate, 2)));
        }
        for (const GeneratedOffer& offer : store->catalog(true).offers) {
            // Only purchasable base games with a name and a store path are taken; the loop stops
            // at three, and the assert below fails the setup if the catalog has fewer.
            if (offer.purchasable && !offer.displayName.empty() && !offer.offerPath.empty() &&
                offer.offerType == "Base Game") {
                GameRow row;
                row[column::offerId] = offer.offerId;
                row[column::displayName] = offer.displayName;
                row[column::offerPath] = offer.offerPath;
                rows.push_back(row);
            }
            if (rows.size() == 3) {
                break;
            }
        }
        ASSERT_EQ(rows.size(), 3u);
        window->gameList().appendRows(rows);
        window->show();
    }
    void TearDown() override {
        // The window is destroyed while the input hook and the data folder it was set up with are
        // still in place.
        window.reset();
        ui::setInputHook(nullptr);
        platform::setDataFolderOverride({});
        PriceStoreTest::TearDown();
    }

    QAction* menuItem(std::string_view text) const {
        QAction* item = testing::queryMenuItem(*window, text);
        if (item == nullptr) {
            // The failure is not fatal; the null that comes back is caught by the caller's
            // ASSERT_NE.
            ADD_FAILURE() << "no menu item " << text;
        }
        return item;
    }

    test::UsesApp app_;
    std::string answer;
    std::vector<GameRow> rows;
    std::unique_ptr<MainWindow> window;
    PriceChartWiring* chartWiring = nullptr; // the window's
};

TEST_F(StoreAddressWiringTest, TheFoundGameIsTheCurrentRowOfDetailsRankingAndChart) {
    GameList& list = window->gameList();
    // Before: row 0 is current and shown in an open chart, rows 0 and 1 are selected.
    list.setCurrentRow(0);
    list.selectRow(0);
    list.selectRow(1);
    QAction* chartItem = menuItem(chartItemText);
    ASSERT_NE(chartItem, nullptr);
    chartItem->trigger();
    PriceChartWindow* chart = chartWiring->chart();
    ASSERT_NE(chart, nullptr);
    // The chart loads row 0 through the event loop; the test waits for it, so the later switch to
    // row 2 is a real change.
    ASSERT_TRUE(pumpUntil([&] { return chart->offerId() == rows[0][column::offerId]; }));

    // The address ends in row 2's offer path, so the query has to find the third row rather than
    // the current one.
    answer = "https://www.example.com/usa/zh-tw/store" + rows[2][column::offerPath] + "/";
    window->queryByAddressAction()->trigger();
    ASSERT_TRUE(pumpUntil([] { return !priceQueryRunning(); }));
    // The query ran to its end without showing a message box.
    ASSERT_TRUE(messages.empty());

    EXPECT_EQ(list.selectedRows(), std::vector<int>{2});
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(window->controlText("分组框4"),
              "当前选中游戏的价格排序 - " + rows[2][column::displayName]);
    // The 23 price cells from firstPrice onward are the input the ranking text is built from.
    std::array<std::string, 23> cells;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        cells[k] = list.cell(2, column::firstPrice + static_cast<int>(k));
    }
    EXPECT_NE(cells[0], "") << "the found row was not priced";
    EXPECT_EQ(window->controlText("price"), rankingText(cells));
    EXPECT_EQ(chart->offerId(), rows[2][column::offerId]);
    // The chart draws the new prices once the run's end reaches it through the event loop.
    EXPECT_TRUE(pumpUntil([&] { return chart->priceChart() != nullptr; }, 5000));
}

} // namespace
} // namespace pricewren
