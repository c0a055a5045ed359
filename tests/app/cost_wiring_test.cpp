// What the buyer really pays, on the real main window (offscreen) with price runs against the
// demo store: a Hong Kong buyer with a 2 % card fee who cannot use the Russian shop nor,
// say for a region-locked key, the Hong Kong one, as Tarn.ini keeps those choices.

#include "app/background_work.h"
#include "app/cost_wiring.h"
#include "app/csv_export_wiring.h"
#include "app/feature_wiring.h"
#include "app/list_wiring.h"
#include "app/price_views.h"
#include "app/rate_wiring.h"
#include "platform/platform.h"
#include "prices/landed_cost.h"
#include "prices/price_cells.h"
#include "prices/price_table_snapshot.h"
#include "support/core/numbers.h"
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "tests/prices/csv_reader.h"
#include "tests/prices/price_store_fixture.h"
#include "tests/ui/query_menu_item.h"
#include "tools/demo_store/demo_pages.h"
#include "ui/cost_box.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QWidget>
#include <charconv>

namespace pricewren {
namespace {

namespace fs = std::filesystem;
using testing::PriceStoreTest;

template <typename Condition> bool pumpUntil(Condition done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// The amounts of a ranking line "name(HK$1.23) < name(HK$4.56) ...", up to a stop text.
std::vector<double> rankedAmounts(std::string_view line, std::string_view symbol) {
    std::vector<double> amounts;
    for (std::size_t at = line.find(symbol); at != std::string_view::npos;
         at = line.find(symbol, at + 1)) {
        const char* first = line.data() + at + symbol.size();
        double amount = 0;
        std::from_chars(first, line.data() + line.size(), amount);
        amounts.push_back(amount);
    }
    return amounts;
}

class CostWiringTest : public PriceStoreTest {
protected:
    void SetUp() override {
        PriceStoreTest::SetUp();
        dataFolder = testing::freshFolder("cost");
        platform::setDataFolderOverride(dataFolder.string());
        globals().dataRegionCode = "TW";
        publishPriceTableSnapshot({});
        testing::writeBytes(dataFolder / "Tarn.ini",
                            "[Choices]\nHomeCurrency=HKD\nCardFeePercent=2\n"
                            "ExcludedRegions=RU,HK,XX\n");
    }
    void TearDown() override {
        window.reset();
        EXPECT_TRUE(pumpUntil([] { return BackgroundWork::runningCount() == 0; }));
        setExportFileHook({});
        platform::setDataFolderOverride({});
        fs::remove_all(dataFolder);
        PriceStoreTest::TearDown();
    }

    MainWindow& makeWindow() {
        window = std::make_unique<MainWindow>();
        wireCost(*window);
        wireHistoryChartAndExport(*window);
        priceViewsOf(*window);
        for (const Region& region : regionTable()) {
            const double rate = demoRate(RateSite::Ip138, std::string(region.currencyCode));
            rateUpdaterOf(*window).setRate(static_cast<std::size_t>(region.index - 1),
                                           formatNumber(roundHalfAway(rate, 4)));
        }
        return *window;
    }

    // The first purchasable base games of the demo catalog, all selected.
    std::vector<std::string> addDemoGames(int count) {
        std::vector<GameRow> rows;
        for (const GeneratedOffer& offer : store->catalog(true).offers) {
            if (!offer.purchasable || offer.displayName.empty() || offer.offerType != "Base Game") {
                continue;
            }
            GameRow row;
            row[column::offerId] = offer.offerId;
            row[column::typeLabel] = "本体";
            row[column::displayName] = offer.displayName;
            row[column::offerPath] = offer.offerPath;
            rows.push_back(row);
            if (static_cast<int>(rows.size()) == count) {
                break;
            }
        }
        std::vector<std::string> ids;
        for (const GameRow& row : rows) {
            ids.push_back(row[column::offerId]);
        }
        GameList& list = window->gameList();
        list.appendRows(rows);
        for (int row = 0; row < count; ++row) {
            list.selectRow(row);
        }
        list.setCurrentRow(0);
        return ids;
    }

    void runQuery() {
        queryPrices(*window);
        ASSERT_TRUE(pumpUntil([] { return !priceQueryRunning(); }));
        ASSERT_TRUE(messages.empty());
        priceViewsOf(*window).showDetails();
        QApplication::processEvents();
    }

    test::UsesApp app_;
    fs::path dataFolder;
    std::unique_ptr<MainWindow> window;
};

TEST_F(CostWiringTest, TheRankingIsWhatAHongKongBuyerPays) {
    makeWindow();
    // What could not be taken as written is said once.
    EXPECT_EQ(window->controlText("status"), "未知的区域代码已忽略: XX");
    const std::vector<std::string> ids = addDemoGames(3);
    runQuery();

    const std::string ranking = window->controlText("price");
    const std::size_t unusable = ranking.find("| 不可购买: ");
    ASSERT_NE(unusable, std::string::npos) << ranking;
    const std::vector<double> amounts = rankedAmounts(ranking.substr(0, unusable), "(HK$");
    ASSERT_EQ(amounts.size(), static_cast<std::size_t>(kRankedRegions)) << ranking;
    EXPECT_TRUE(std::is_sorted(amounts.begin(), amounts.end())) << ranking;
    // The unusable shops come after every usable one, whatever they cost.
    EXPECT_EQ(ranking.find("香港("), ranking.find("香港(HK$", unusable)) << ranking;
    const PriceRecord* record = priceTableSnapshot()->find(ids[0]);
    ASSERT_NE(record, nullptr);
    if (priceAmount(record->prices[5]).value_or(0) > 0) { // Russia sells it
        EXPECT_NE(ranking.find("俄罗斯(HK$", unusable), std::string::npos) << ranking;
    }

    // The breakdown: the fee on every foreign currency, none on the Hong Kong shop's own price.
    const std::string breakdown = window->controlToolTip("price");
    EXPECT_NE(breakdown.find(" = HK$"), std::string::npos) << breakdown;
    EXPECT_NE(breakdown.find("+ 手续费 2% HK$"), std::string::npos) << breakdown;
    const std::size_t hongKong = breakdown.find("香港 (不可购买): HK$");
    ASSERT_NE(hongKong, std::string::npos) << breakdown;
    const std::string hongKongLine =
        breakdown.substr(hongKong, breakdown.find('\n', hongKong) - hongKong);
    EXPECT_EQ(hongKongLine.find("手续费"), std::string::npos) << hongKongLine;

    // Three games priced and selected: the basket line adds them up.
    EXPECT_TRUE(window->control("basket")->isVisible() || !window->isVisible());
    EXPECT_TRUE(window->controlText("basket").starts_with("所选 3 个游戏合计: "))
        << window->controlText("basket");

    // The export speaks the same money and never names the unusable shop as the cheapest.
    std::string answer = (dataFolder / "costs.csv").string();
    setExportFileHook([&](const std::string&) { return answer; });
    QAction* item = testing::queryMenuItem(*window, exportItemText);
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(pumpUntil([&] { return window->controlText("status").starts_with("已导出"); }));
    const std::string bytes = testing::readBytes(dataFolder / "costs.csv");
    const auto records = testing::readCsv(std::string_view(bytes).substr(3));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 4u);
    EXPECT_EQ((*records)[0].back(), "币种");
    EXPECT_EQ((*records)[0][5], "台湾(HKD)");
    for (std::size_t r = 1; r < records->size(); ++r) {
        EXPECT_EQ((*records)[r].back(), "HKD");
        EXPECT_NE((*records)[r][50], "俄罗斯");
        EXPECT_NE((*records)[r][50], "香港");
    }
}

TEST_F(CostWiringTest, ChangingTheHomeCurrencyIsKeptAndShownAtOnce) {
    makeWindow();
    addDemoGames(2);
    runQuery();
    auto* box = window->findChild<CostBox*>();
    ASSERT_NE(box, nullptr);
    auto* home = box->findChild<QComboBox*>(QStringLiteral("homeCurrency"));
    ASSERT_NE(home, nullptr);
    home->setCurrentIndex(home->findData(QStringLiteral("SGD")));
    EXPECT_NE(window->controlText("price").find("(S$"), std::string::npos)
        << window->controlText("price");
    const std::string ini = testing::readBytes(dataFolder / "Tarn.ini");
    EXPECT_NE(ini.find("HomeCurrency=SGD"), std::string::npos) << ini;
    EXPECT_NE(ini.find("CardFeePercent=2"), std::string::npos) << ini;
    // Written back in region order, without the code that was never a region.
    EXPECT_NE(ini.find("ExcludedRegions=HK,RU\n"), std::string::npos) << ini;
    EXPECT_EQ(costSettingsOf(*window).homeCurrency, "SGD");

    // A home currency without a rate: the ranking says so rather than guessing.
    rateUpdaterOf(*window).setRate(3, "0"); // Singapore
    EXPECT_EQ(window->controlText("price").rfind("本币 SGD 没有汇率", 0), 0u)
        << window->controlText("price");
}

} // namespace
} // namespace pricewren
