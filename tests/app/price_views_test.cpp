// Every number the window shows of the prices follows its inputs, on the real main window
// (offscreen) with price runs against the demo store: after a query, a typed rate, a rate update,
// another home currency, a card fee, an unusable region and each display mode, every priced cell,
// the ranking and the basket are what the derivation gives for the inputs now in force, at once
// and without another row becoming current.

#include "app/background_work.h"
#include "app/cost_wiring.h"
#include "app/feature_wiring.h"
#include "app/price_query_wiring.h"
#include "app/price_views.h"
#include "app/rate_wiring.h"
#include "listui/price_derivation.h"
#include "platform/platform.h"
#include "prices/price_table_snapshot.h"
#include "support/core/numbers.h"
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "tests/prices/price_store_fixture.h"
#include "tools/demo_store/demo_pages.h"
#include "ui/cost_box.h"
#include "ui/game_list_model.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>

namespace pricewren {
namespace {

namespace fs = std::filesystem;
using testing::PriceStoreTest;

template <typename Condition> bool pumpUntil(Condition done, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

constexpr int kGames = 4;

class PriceViewsTest : public PriceStoreTest {
protected:
    void SetUp() override {
        PriceStoreTest::SetUp();
        dataFolder = testing::freshFolder("views");
        platform::setDataFolderOverride(dataFolder.string());
        globals().dataRegionCode = "TW";
        publishPriceTableSnapshot({});
    }
    void TearDown() override {
        window.reset();
        EXPECT_TRUE(pumpUntil([] { return BackgroundWork::runningCount() == 0; }));
        platform::setDataFolderOverride({});
        fs::remove_all(dataFolder);
        PriceStoreTest::TearDown();
    }

    // The window as the program wires it, with rates a tenth above the demo sites' (so that an
    // update changes every one), the yuan as home currency, no fee, every region usable.
    void makeWindow() {
        window = std::make_unique<MainWindow>();
        wireCost(*window);
        wirePriceQuery(*window);
        wireRates(*window);
        for (const Region& region : regionTable()) {
            const auto index = static_cast<std::size_t>(region.index - 1);
            const double rate = demoRate(RateSite::Ip138, std::string(region.currencyCode)) * 1.1;
            expected.rates[index] = formatNumber(roundHalfAway(rate, 4));
            rateUpdaterOf(*window).setRate(index, expected.rates[index]);
        }
        expected.mode = DisplayMode::RmbOnly;
    }

    // The first base games of the demo catalog, the first kGames selected, one more not; the
    // first is the current row.
    void addDemoGames() {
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
            if (static_cast<int>(rows.size()) == kGames + 1) {
                break;
            }
        }
        GameList& list = window->gameList();
        list.appendRows(rows);
        for (int row = 0; row < kGames; ++row) {
            list.selectRow(row);
        }
        list.setCurrentRow(0);
    }

    void runQuery() {
        queryPrices(*window);
        ASSERT_TRUE(pumpUntil([] { return !priceQueryRunning(); }));
        ASSERT_TRUE(messages.empty());
    }

    // Every priced cell, the ranking and the basket against the derivation from `expected`,
    // with the rows as they were: the first current, the first kGames selected.
    void expectDerivedFromExpected(const std::string& step) {
        SCOPED_TRACE(step);
        QApplication::processEvents();
        // The rate table is what the fields show, and the inputs the test expects.
        for (const Region& region : regionTable()) {
            const auto index = static_cast<std::size_t>(region.index - 1);
            EXPECT_EQ(ratesOf(*window)[index], expected.rates[index]) << region.currencyCode;
            EXPECT_EQ(window->controlText(rateFieldName(region)), expected.rates[index]);
        }
        GameList& list = window->gameList();
        EXPECT_EQ(list.currentRow(), 0);
        EXPECT_EQ(list.selectedRows().size(), static_cast<std::size_t>(kGames));
        const std::shared_ptr<const PriceTableSnapshot> table = priceTableSnapshot();
        ASSERT_TRUE(table);
        std::vector<BasketEntry> basket;
        int priced = 0;
        for (int row = 0; row < list.rowCount(); ++row) {
            const PriceRecord* record = table->find(list.cell(row, column::offerId));
            if (record == nullptr) {
                // Not queried: its cells were never written.
                EXPECT_EQ(list.cell(row, column::firstPrice), "") << row;
                continue;
            }
            ++priced;
            basket.push_back({list.cell(row, column::displayName), record});
            for (const auto& [column, text] : deriveRow(*record, expected).cells) {
                EXPECT_EQ(list.cell(row, column), text) << "row " << row << " column " << column;
            }
        }
        EXPECT_EQ(priced, kGames);
        const DerivedRanking ranking =
            deriveRanking(table->find(list.cell(0, column::offerId)), expected);
        EXPECT_EQ(window->controlText("price"), ranking.text);
        EXPECT_NE(ranking.text, "未查询/无价格/免费");
        const BasketLine line = deriveBasket(basket, expected);
        EXPECT_EQ(window->controlText("basket"), line.text);
        EXPECT_TRUE(line.text.starts_with("所选 4 个游戏合计: ")) << line.text;
    }

    // Types a rate into a currency's field and ends the edit with Enter.
    void typeRate(std::string_view code, const char* text) {
        for (const Region& region : regionTable()) {
            if (region.currencyCode != code) {
                continue;
            }
            auto* field = window->findChild<QLineEdit*>(qtText(rateFieldName(region)));
            ASSERT_NE(field, nullptr);
            field->setFocus();
            field->selectAll();
            for (const char* c = text; *c != '\0'; ++c) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(*c)));
                QCoreApplication::sendEvent(field, &press);
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &enter);
        }
    }

    static QString qtText(const std::string& text) { return QString::fromStdString(text); }

    test::UsesApp app_;
    fs::path dataFolder;
    std::unique_ptr<MainWindow> window;
    PriceInputs expected;
};

TEST_F(PriceViewsTest, EveryChangeOfAnInputDerivesEveryPricedViewAgain) {
    makeWindow();
    addDemoGames();
    runQuery();
    expectDerivedFromExpected("after the query");

    // A typed rate counts from the end of its edit.
    typeRate("JPY", "25");
    expected.rates[4] = "25";
    expectDerivedFromExpected("a typed rate");

    // A rate that is none is refused: nothing changes but the note.
    typeRate("JPY", "0");
    EXPECT_NE(window->controlText("status").find("不是可用的汇率"), std::string::npos)
        << window->controlText("status");
    expectDerivedFromExpected("a refused rate");

    // An update from the demo store's rate sites: every rate new.
    startRateUpdate(*window);
    auto* button = window->findChild<QPushButton*>(QStringLiteral("按钮2"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        return button->isEnabled() && !rateUpdaterOf(*window).running() &&
               window->controlText("status").rfind("正在查询", 0) != 0;
    }));
    for (const Region& region : regionTable()) {
        const auto index = static_cast<std::size_t>(region.index - 1);
        EXPECT_NE(window->controlText(rateFieldName(region)), expected.rates[index]);
        expected.rates[index] = window->controlText(rateFieldName(region));
    }
    expectDerivedFromExpected("a rate update");

    CostBox* box = &window->costBox();
    auto* home = box->findChild<QComboBox*>(QStringLiteral("homeCurrency"));
    ASSERT_NE(home, nullptr);
    home->setCurrentIndex(home->findData(QStringLiteral("HKD")));
    expected.cost.homeCurrency = "HKD";
    expectDerivedFromExpected("another home currency");
    EXPECT_TRUE(window->controlText("price").find("(HK$") != std::string::npos)
        << window->controlText("price");
    // The buttons name the money the amounts are in.
    EXPECT_EQ(window->displayModeButton(DisplayMode::RmbOnly).text(),
              QString::fromUtf8("仅显示港币价格"));

    auto* fee = box->findChild<QDoubleSpinBox*>(QStringLiteral("cardFeePercent"));
    ASSERT_NE(fee, nullptr);
    fee->setValue(2);
    expected.cost.cardFeePercent = 2;
    expectDerivedFromExpected("a card fee");

    auto* menu = box->findChild<QMenu*>(QStringLiteral("excludedRegionsMenu"));
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        if (action->data().toString() == QStringLiteral("RU")) {
            action->setChecked(true);
        }
    }
    expected.cost.excludedCountries = {"RU"};
    expectDerivedFromExpected("an unusable region");

    for (const DisplayMode mode :
         {DisplayMode::SourceAndRmb, DisplayMode::SourceOnly, DisplayMode::RmbOnly}) {
        window->displayModeButton(mode).click();
        expected.mode = mode;
        expectDerivedFromExpected("display mode " + std::to_string(static_cast<int>(mode)));
    }

    // Back to the yuan: the texts name the yuan again.
    home->setCurrentIndex(home->findData(QStringLiteral("CNY")));
    expected.cost.homeCurrency = "CNY";
    expectDerivedFromExpected("the yuan again");
    EXPECT_EQ(window->displayModeButton(DisplayMode::RmbOnly).text(),
              QString::fromUtf8("仅显示人民币价格"));
}

TEST_F(PriceViewsTest, PricesOfAnEarlierQuerySayHowOldTheyAreWithCostSettings) {
    testing::writeBytes(dataFolder / "Tarn.ini",
                        "[Choices]\nHomeCurrency=HKD\nCardFeePercent=2\nExcludedRegions=RU\n");
    makeWindow();
    expected.cost.homeCurrency = "HKD";
    expected.cost.cardFeePercent = 2;
    expected.cost.excludedCountries = {"RU"};
    addDemoGames();
    runQuery();
    expectDerivedFromExpected("the first query");
    EXPECT_EQ(window->controlText("price").find("旧价格"), std::string::npos);

    // The store fails every region of the second query: every amount rests on the first.
    for (const Region& region : regionTable()) {
        store->setRatingFault(std::string(region.countryCode), RatingFault::Status500);
    }
    runQuery();
    expectDerivedFromExpected("the failed query");
    EXPECT_TRUE(window->controlText("price").starts_with("旧价格(查询于 "))
        << window->controlText("price");
    EXPECT_TRUE(window->controlText("basket").starts_with("所选 4 个游戏合计: 旧价格(查询于 "))
        << window->controlText("basket");
}

TEST_F(PriceViewsTest, WithoutAHomeRateTheBasketSaysSoAsTheRankingDoes) {
    makeWindow();
    addDemoGames();
    runQuery();
    auto* home = window->costBox().findChild<QComboBox*>(QStringLiteral("homeCurrency"));
    home->setCurrentIndex(home->findData(QStringLiteral("SGD")));
    rateUpdaterOf(*window).setRate(3, ""); // Singapore
    QApplication::processEvents();
    EXPECT_EQ(window->controlText("price"), "本币 SGD 没有汇率,无法换算 ");
    EXPECT_EQ(window->controlText("basket"), "所选 4 个游戏合计: 本币 SGD 没有汇率,无法换算 ");
}

// A region whose price is a sale marks its cell and says the regular price and the discount in
// the cell's tool tip, in every display mode and in the buyer's money; a region at its regular
// price carries neither. The selection details count the regions on sale.
TEST_F(PriceViewsTest, ASaleMarksItsCellAndNamesItsRegularPriceInEveryMoney) {
    makeWindow();
    addDemoGames();
    GameList& list = window->gameList();
    const std::string offer = list.cell(0, column::offerId);
    // The first region that prices the game as it is, and another one.
    const Region* sale = nullptr;
    const Region* plain = nullptr;
    for (const Region& region : regionTable()) {
        if (demoRatingQuirk(offer, std::string(region.countryCode)) != RatingQuirk::None) {
            continue;
        }
        (sale == nullptr ? sale : plain) = &region;
        if (plain != nullptr) {
            break;
        }
    }
    ASSERT_NE(plain, nullptr);
    const std::string shop(sale->currencyCode);
    const std::string price = demoRatedPrice(offer, std::string(sale->countryCode), shop);
    const std::string regular = formatNumber(roundHalfAway(leadingNumber(price) * 4, 2));
    store->setRegularPrice(offer, std::string(sale->countryCode), regular);
    runQuery();

    QAbstractItemModel* model = window->gameListView()->model();
    const auto cellIndex = [&](const Region& region) {
        return model->index(0, column::firstPrice + region.index - 1);
    };
    struct Setting {
        const char* name;
        DisplayMode mode;
        const char* home;
        double fee;
        const char* converted; // what the regular price converts into, when it does
    };
    const Setting settings[] = {
        {"yuan", DisplayMode::RmbOnly, "CNY", 0, "= ¥"},
        {"source prices", DisplayMode::SourceOnly, "CNY", 0, "= ¥"},
        {"both", DisplayMode::SourceAndRmb, "CNY", 0, "= ¥"},
        {"HK$ with a fee, yuan mode", DisplayMode::RmbOnly, "HKD", 2, "= HK$"},
        {"HK$ with a fee, both", DisplayMode::SourceAndRmb, "HKD", 2, "= HK$"},
    };
    CostBox* box = &window->costBox();
    auto* home = box->findChild<QComboBox*>(QStringLiteral("homeCurrency"));
    auto* fee = box->findChild<QDoubleSpinBox*>(QStringLiteral("cardFeePercent"));
    ASSERT_NE(home, nullptr);
    ASSERT_NE(fee, nullptr);
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        window->displayModeButton(setting.mode).click();
        home->setCurrentIndex(home->findData(QString::fromLatin1(setting.home)));
        fee->setValue(setting.fee);
        QApplication::processEvents();
        const QModelIndex onSale = cellIndex(*sale);
        EXPECT_EQ(onSale.data(GameListModel::saleRole).toInt(), 75);
        const std::string tip = onSale.data(Qt::ToolTipRole).toString().toStdString();
        EXPECT_NE(tip.find("原价 " + moneyText(shop, leadingNumber(regular))), std::string::npos)
            << tip;
        EXPECT_NE(tip.find("，−75%"), std::string::npos) << tip;
        if (shop != setting.home) {
            EXPECT_NE(tip.find(setting.converted), std::string::npos) << tip;
        }
        // The cell's own text is what the derivation gives, mark or not.
        const PriceRecord* record = priceTableSnapshot()->find(offer);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->regularPrices[static_cast<std::size_t>(sale->index - 1)], regular);
        PriceInputs now = expected;
        now.mode = setting.mode;
        now.cost.homeCurrency = setting.home;
        now.cost.cardFeePercent = setting.fee;
        for (const auto& [column, text] : deriveRow(*record, now).cells) {
            if (column == onSale.column()) {
                EXPECT_EQ(onSale.data(Qt::DisplayRole).toString().toStdString(), text);
            }
        }

        // The ranking's tool tip names the sale after its breakdown.
        const std::string rankingTip = window->rankingLine()->toolTip().toStdString();
        EXPECT_NE(rankingTip.find(std::string(sale->priceColumnName) + ": 原价 "),
                  std::string::npos)
            << rankingTip;
        EXPECT_NE(rankingTip.find("，−75%"), std::string::npos) << rankingTip;

        const QModelIndex regularOnly = cellIndex(*plain);
        EXPECT_FALSE(regularOnly.data(GameListModel::saleRole).isValid());
        EXPECT_EQ(regularOnly.data(Qt::ToolTipRole).toString().toStdString().find("原价"),
                  std::string::npos);
        EXPECT_NE(
            window->languagesLine()->text().toStdString().find("1 个可购区域在打折,最多 −75%"),
            std::string::npos)
            << window->languagesLine()->text().toStdString();
    }
}

} // namespace
} // namespace pricewren
