// The watch window over checks against the demo store on loopback when the store gets a price
// wrong or stops selling a game: the badge cells say "⚠ 可疑" and "商店已下架", and both go when
// a later check has seen the price again or the store sells the game again.

#include "app/background_work.h"
#include "app/feature_wiring.h"
#include "app/price_history_wiring.h"
#include "app/rate_wiring.h"
#include "app/watch_wiring.h"
#include "platform/platform.h"
#include "prices/landed_cost.h"
#include "prices/price_history_amounts.h"
#include "support/core/numbers.h"
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "tests/prices/price_store_fixture.h"
#include "tests/watch/demo_yuan_prices.h"
#include "tools/demo_store/demo_pages.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"
#include "ui/watch_window.h"
#include "watch/watch_rules.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTableWidget>
#include <cstdlib>

namespace pricewren {
namespace {

namespace fs = std::filesystem;

class WatchWindowGlitchTest : public testing::PriceStoreTest {
protected:
    void SetUp() override {
        PriceStoreTest::SetUp();
        // No notification service: an alert has nowhere to go but the window.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        dataFolder = testing::freshFolder("watch-glitch");
        platform::setDataFolderOverride(dataFolder.string());
        globals().dataRegionCode = "TW";
        globals().nameLanguage = "zh_TW";
        window = std::make_unique<MainWindow>();
        wiring = &wireWatchList(*window, wireHistoryChartAndExport(*window).history);
        for (const Region& region : regionTable()) {
            rateUpdaterOf(*window).setRate(
                static_cast<std::size_t>(region.index - 1),
                demoRateText(RateSite::Cha123, std::string(region.currencyCode)));
        }
    }
    void TearDown() override {
        window.reset();
        EXPECT_TRUE(testing::pumpEventsUntil([] { return BackgroundWork::runningCount() == 0; }));
        platform::setDataFolderOverride({});
        fs::remove_all(dataFolder);
        PriceStoreTest::TearDown();
    }

    // Lists the games in the main window, watches them all (their own check prices them) and
    // opens the watch window.
    std::vector<std::string> watchGames(int count) {
        std::vector<GameRow> rows;
        std::vector<std::string> ids;
        for (int n = 1; n <= count; ++n) {
            GameRow row;
            row[column::offerId] = "Origin.OFR.50." + formatInteger(n);
            row[column::typeLabel] = "本体";
            row[column::displayName] = "游戏 " + formatInteger(n);
            ids.push_back(row[column::offerId]);
            rows.push_back(row);
        }
        window->gameList().appendRows(rows);
        for (int row = 0; row < count; ++row) {
            window->gameList().selectRow(row);
        }
        wiring->addAction()->trigger();
        EXPECT_TRUE(waitForFigures());
        wiring->openAction()->trigger();
        EXPECT_TRUE(waitForFigures());
        return ids;
    }

    // A check of the whole list, and the window's figures read after it.
    bool checkAndWait() { return wiring->startCheck() && waitForFigures(); }

    bool waitForFigures() {
        return testing::pumpEventsUntil(
            [&] { return !wiring->checking() && !wiring->refreshing(); });
    }

    const QTableWidgetItem* cellOf(const std::string& id, int columnIndex) const {
        const WatchWindow* shown = wiring->watchWindow();
        for (int row = 0; row < shown->table()->rowCount(); ++row) {
            if (shown->offerIdAt(row).toStdString() == id) {
                return shown->table()->item(row, columnIndex);
            }
        }
        return nullptr;
    }

    std::string textOf(const std::string& id, int columnIndex) const {
        const QTableWidgetItem* cell = cellOf(id, columnIndex);
        return cell != nullptr ? cell->text().toStdString() : std::string("(no row)");
    }

    test::UsesApp app_;
    fs::path dataFolder;
    std::unique_ptr<MainWindow> window;
    WatchWiring* wiring = nullptr;
};

bool has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

TEST_F(WatchWindowGlitchTest, SuspectPricesAndWithdrawnGamesAreMarkedUntilALaterCheck) {
    const std::vector<std::string> ids = watchGames(3);
    ASSERT_EQ(wiring->watchWindow()->table()->rowCount(), 3);
    const std::string& zeroed = ids[0];    // 0 in its dearest region
    const std::string& slipped = ids[2];   // its decimal point slipped there
    const std::string& withdrawn = ids[1]; // no region sells it
    for (const std::string& id : ids) {
        EXPECT_EQ(textOf(id, WatchWindow::Badge), "") << id;
    }

    struct Glitch {
        std::string id;
        const Region* region;
        std::string price;
        testing::DemoYuanPrice normal;
    };
    std::vector<Glitch> glitches;
    for (const std::string& id : {zeroed, slipped}) {
        const testing::DemoYuanRange range = testing::demoYuanRange(id);
        ASSERT_NE(range.cheapest.region, nullptr);
        ASSERT_NE(range.dearest.region, range.cheapest.region);
        const std::string country(range.dearest.region->countryCode);
        const std::string currency(range.dearest.region->currencyCode);
        glitches.push_back(
            {id, range.dearest.region,
             id == zeroed ? std::string("0.00") : demoSlippedPrice(id, country, currency),
             range.cheapest});
        store->setRatedPrice(id, country, glitches.back().price);
    }
    store->setWithdrawn(withdrawn, true);

    // The check that first sees them: the glitches are shown as suspect beside the cheapest
    // price that counts, and the withdrawn game is marked.
    ASSERT_TRUE(checkAndWait());
    for (const Glitch& g : glitches) {
        SCOPED_TRACE(g.id);
        const std::string badge = textOf(g.id, WatchWindow::Badge);
        EXPECT_TRUE(has(badge, badgeSuspect)) << badge;
        // The low is still the one a counted price made.
        const std::string low = textOf(g.id, WatchWindow::HistoricalLow);
        EXPECT_EQ(low.rfind(moneyText("CNY", g.normal.yuan) + " " +
                                std::string(g.normal.region->priceColumnName) + " ",
                            0),
                  0u)
            << low;
        const QTableWidgetItem* cell = cellOf(g.id, WatchWindow::Badge);
        ASSERT_NE(cell, nullptr);
        const std::string tip = cell->toolTip().toStdString();
        EXPECT_TRUE(has(tip, std::string(g.region->priceColumnName) + " ")) << tip;
        EXPECT_TRUE(has(tip, g.price)) << tip;
        const std::string cheapest = textOf(g.id, WatchWindow::CheapestNow);
        EXPECT_EQ(cheapest.rfind(std::string(g.normal.region->priceColumnName) + " " +
                                     moneyText("CNY", g.normal.yuan),
                                 0),
                  0u)
            << cheapest;
        EXPECT_FALSE(has(textOf(g.id, WatchWindow::Badge), badgeDelisted));
    }
    EXPECT_TRUE(has(textOf(withdrawn, WatchWindow::Badge), badgeDelisted))
        << textOf(withdrawn, WatchWindow::Badge);
    EXPECT_FALSE(has(textOf(withdrawn, WatchWindow::Badge), badgeSuspect));
    EXPECT_EQ(wiring->watchWindow()->note(), QStringLiteral("关注列表已检查,没有新的降价"));

    // The store sells the game again and the glitches are still there: seen again two hours
    // later, they count (the cheapest, a new low), and no mark is left.
    store->setWithdrawn(withdrawn, false);
    wiring->setClock([] { return std::chrono::system_clock::now() + std::chrono::hours(2); });
    ASSERT_TRUE(checkAndWait());
    for (const Glitch& g : glitches) {
        SCOPED_TRACE(g.id);
        const std::string badge = textOf(g.id, WatchWindow::Badge);
        EXPECT_FALSE(has(badge, badgeSuspect)) << badge;
        EXPECT_TRUE(has(badge, badgeHistoricalLow)) << badge;
        const std::string low = textOf(g.id, WatchWindow::HistoricalLow);
        EXPECT_TRUE(has(low, " " + std::string(g.region->priceColumnName) + " ")) << low;
        const std::string cheapest = textOf(g.id, WatchWindow::CheapestNow);
        EXPECT_EQ(cheapest.rfind(std::string(g.region->priceColumnName) + " ", 0), 0u) << cheapest;
        EXPECT_TRUE(has(cheapest, "(" + g.price + " ")) << cheapest;
        EXPECT_TRUE(cellOf(g.id, WatchWindow::Badge)->toolTip().isEmpty());
    }
    EXPECT_FALSE(has(textOf(withdrawn, WatchWindow::Badge), badgeDelisted))
        << textOf(withdrawn, WatchWindow::Badge);
    EXPECT_TRUE(
        wiring->watchWindow()->note().startsWith(QStringLiteral("降价提醒: 游戏 1: 新史低 ")))
        << wiring->watchWindow()->note().toStdString();
}

} // namespace
} // namespace pricewren
