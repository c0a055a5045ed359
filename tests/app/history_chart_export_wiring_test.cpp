// History, chart and export on the real main window (offscreen) with real price runs against the
// demo store on loopback: the context menu, the history note, the chart following the list, the
// export.

#include "app/background_work.h"
#include "app/csv_export_wiring.h"
#include "app/feature_wiring.h"
#include "app/list_wiring.h"
#include "app/price_chart_wiring.h"
#include "app/price_views.h"
#include "app/rate_wiring.h"
#include "listui/selection_details.h"
#include "platform/platform.h"
#include "prices/csv_export.h"
#include "prices/price_table_snapshot.h"
#include "support/core/numbers.h"
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "tests/prices/csv_reader.h"
#include "tests/prices/price_store_fixture.h"
#include "tests/ui/query_menu_item.h"
#include "tools/demo_store/demo_pages.h"
#include "ui/main_window.h"
#include "ui/price_chart_window.h"
#include "ui/rate_field.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QDate>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <fstream>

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

void pumpFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

class HistoryChartExportWiringTest : public PriceStoreTest {
protected:
    void SetUp() override {
        PriceStoreTest::SetUp();
        dataFolder = testing::freshFolder("wiring");
        platform::setDataFolderOverride(dataFolder.string());
        globals().dataRegionCode = "TW";
        publishPriceTableSnapshot({}); // no settled prices from an earlier test
    }
    void TearDown() override {
        window.reset();
        // The window's own work is joined as the window goes.
        EXPECT_EQ(BackgroundWork::runningCount(), 0);
        // A worker that outlives the window still holds the history, and closing it removes
        // the database's side files: the folder goes once every worker has ended.
        EXPECT_TRUE(pumpUntil([] { return BackgroundWork::runningCount() == 0; }));
        setExportFileHook({});
        platform::setDataFolderOverride({});
        testing::makeFolderWritable(dataFolder);
        fs::remove_all(dataFolder);
        PriceStoreTest::TearDown();
    }

    MainWindow& makeWindow() {
        window = std::make_unique<MainWindow>();
        chartWiring = &wireHistoryChartAndExport(*window).chart;
        // As the program wires it: each showing of a run's cells shows the current game's
        // ranking.
        priceViewsOf(*window);
        setRates(1.0);
        return *window;
    }

    // The demo sites' rates, scaled, in every rate field.
    void setRates(double scale) {
        for (const Region& region : regionTable()) {
            const double rate = demoRate(RateSite::Ip138, std::string(region.currencyCode)) * scale;
            rateUpdaterOf(*window).setRate(static_cast<std::size_t>(region.index - 1),
                                           formatNumber(roundHalfAway(rate, 2)));
        }
    }

    // Rows for the first purchasable offers of the demo catalog, the first `selected` selected.
    std::vector<std::string> addDemoGames(int count, int selected, bool baseGamesOnly = true) {
        std::vector<GameRow> rows;
        for (const GeneratedOffer& offer : store->catalog(true).offers) {
            if (!offer.purchasable || offer.displayName.empty() ||
                (baseGamesOnly && offer.offerType != "Base Game")) {
                continue;
            }
            GameRow row;
            row[column::offerId] = offer.offerId;
            row[column::typeLabel] = "本体";
            row[column::itemName] = offer.itemName;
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
        for (int row = 0; row < selected; ++row) {
            list.selectRow(row);
        }
        list.setCurrentRow(0);
        return ids;
    }

    void runQuery() {
        queryPrices(*window);
        ASSERT_TRUE(pumpUntil([] { return !priceQueryRunning(); }));
        ASSERT_TRUE(messages.empty());
    }

    QAction* menuItem(std::string_view text) const {
        QAction* item = testing::queryMenuItem(*window, text);
        if (item == nullptr) {
            ADD_FAILURE() << "no menu item " << text;
        }
        return item;
    }

    test::UsesApp app_;
    fs::path dataFolder;
    std::unique_ptr<MainWindow> window;
    PriceChartWiring* chartWiring = nullptr; // the window's
};

TEST_F(HistoryChartExportWiringTest, MenuItemsComeAfterTheQueryMenusOwnAndASeparator) {
    makeWindow();
    QStringList texts;
    for (const QAction* action : window->queryMenu()->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(texts, (QStringList{"查询选中游戏的价格", "输入网址查询", "-", "在网页中查看", "-",
                                  "价格图表", "导出价格 (CSV)..."}));
}

TEST_F(HistoryChartExportWiringTest, AHistoryProblemGoesToTheStatusBarOnceAfterTheRun) {
    ASSERT_TRUE(testing::makeFolderReadOnly(dataFolder));
    makeWindow();
    addDemoGames(3, 3);

    runQuery();
    ASSERT_TRUE(pumpUntil([&] { return contains(window->controlText("status"), "价格历史"); }));
    EXPECT_EQ(window->controlText("status"), "价格历史未保存(prices.sqlite 无法打开或写入)");
    const std::string shownRanking = window->controlText("price");
    priceViewsOf(*window).showDetails();
    const std::string ranking = window->controlText("price");
    EXPECT_FALSE(contains(ranking, "价格历史"));
    EXPECT_EQ(shownRanking, ranking) << "the note leaves the ranking line alone";
    EXPECT_FALSE(fs::exists(dataFolder / "prices.sqlite"));

    window->setControlText("status", "");
    runQuery();
    pumpFor(500); // room for a second note, which must not come
    EXPECT_FALSE(contains(window->controlText("status"), "价格历史"));
    EXPECT_EQ(window->controlText("price"), ranking);
}

TEST_F(HistoryChartExportWiringTest, TheChartFollowsTheCurrentRowWithBothTabs) {
    makeWindow();
    const std::vector<std::string> ids = addDemoGames(4, 3); // the fourth is never priced
    runQuery();
    setRates(0.97);
    runQuery();

    QAction* item = menuItem(chartItemText);
    ASSERT_NE(item, nullptr);
    item->trigger();
    PriceChartWindow* chart = chartWiring->chart();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
    // The window shows at once; the game's chart is drawn on the next turn of the event loop.
    ASSERT_TRUE(pumpUntil([&] { return chart->offerId() == ids[0]; }));
    // All of it on the main window's screen, its frame too.
    EXPECT_TRUE(window->screen()->availableGeometry().contains(chart->frameGeometry()));
    EXPECT_EQ(chart->offerId(), ids[0]);
    ASSERT_NE(chart->priceChart(), nullptr);
    EXPECT_FALSE(chart->bars().empty());
    // The data region (台湾) is drawn in orange, and its label carries 0%.
    int orange = 0;
    for (const PriceBar& bar : chart->bars()) {
        if (bar.dataRegion) {
            ++orange;
            EXPECT_EQ(bar.regionName, "台湾");
            EXPECT_TRUE(bar.label.ends_with("  0%")) << bar.label;
        }
    }
    EXPECT_EQ(orange, 1);
    // Two runs, two points per shown line (the history is written by its own thread).
    ASSERT_TRUE(pumpUntil([&] { return chart->historyChart() != nullptr; }));
    int shownLines = 0;
    for (QAbstractSeries* series : chart->historyChart()->series()) {
        if (series->isVisible()) {
            ++shownLines;
        }
    }
    EXPECT_EQ(shownLines,
              std::min<int>(5, static_cast<int>(chart->historyChart()->series().size())));

    const std::string shotFolder = qEnvironmentVariable("PRICEWREN_SHOT_DIR").toStdString();
    const auto shoot = [&](const char* name) {
        if (!shotFolder.empty()) {
            chart->resize(900, 620);
            pumpFor(200);
            EXPECT_TRUE(chart->grab().save(QString::fromStdString(shotFolder + "/" + name)));
        }
    };
    chart->tabs()->setCurrentIndex(0);
    shoot("chart-prices.png");
    chart->tabs()->setCurrentIndex(1);
    shoot("chart-history.png");

    window->gameList().setCurrentRow(1);
    EXPECT_EQ(chart->offerId(), ids[1]);
    EXPECT_NE(chart->priceChart(), nullptr);
    window->gameList().setCurrentRow(3);
    EXPECT_EQ(chart->offerId(), ids[3]);
    EXPECT_EQ(chart->pricesSentence().toStdString(), neverPricedSentence);
    EXPECT_EQ(chart->historySentence().toStdString(), neverPricedSentence);
    EXPECT_EQ(chart->priceChart(), nullptr);
    shoot("chart-never-priced.png");

    // Closed, it stops following; opened again, it shows the current row.
    chart->close();
    window->gameList().setCurrentRow(0);
    EXPECT_EQ(chart->offerId(), ids[3]);
    item->trigger();
    EXPECT_TRUE(pumpUntil([&] { return chart->offerId() == ids[0]; }));
}

TEST_F(HistoryChartExportWiringTest, ExportWritesThePricedRowsInListOrder) {
    makeWindow();
    const std::vector<std::string> ids = addDemoGames(5, 0);
    GameList& list = window->gameList();
    // Rows 3 and 1 are priced, row 4 too but in a separate run; rows 0 and 2 never.
    list.selectRow(3);
    list.selectRow(1);
    runQuery();
    list.deselectRow(3);
    list.deselectRow(1);
    list.selectRow(4);
    runQuery();

    std::vector<std::string> suggested;
    std::string answer = (dataFolder / "prices-out").string(); // no suffix: ".csv" is added
    setExportFileHook([&](const std::string& path) {
        suggested.push_back(path);
        return answer;
    });
    QAction* item = menuItem(exportItemText);
    ASSERT_NE(item, nullptr);
    item->trigger();
    // The file is written by a worker; the status line says when it is done.
    ASSERT_TRUE(pumpUntil([&] { return contains(window->controlText("status"), "已导出"); }));

    ASSERT_EQ(suggested.size(), 1u);
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(
        suggested[0].ends_with("/" + csvFileName("TW", today.year(), today.month(), today.day())))
        << suggested[0];
    const fs::path written = dataFolder / "prices-out.csv";
    ASSERT_TRUE(fs::exists(written));
    const std::string bytes = testing::readBytes(written);
    ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
    const auto records = testing::readCsv(std::string_view(bytes).substr(3));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 4u);
    EXPECT_EQ((*records)[1][0], ids[1]);
    EXPECT_EQ((*records)[2][0], ids[3]);
    EXPECT_EQ((*records)[3][0], ids[4]);
    for (std::size_t r = 1; r < records->size(); ++r) {
        const auto& record = (*records)[r];
        const PriceRecord* priced = nullptr;
        for (const PriceRecord& p : globals().priceTable) {
            if (p.offerId == record[0]) {
                priced = &p;
            }
        }
        ASSERT_NE(priced, nullptr);
        for (std::size_t k = 0; k < 23; ++k) {
            EXPECT_EQ(record[4 + 2 * k], priced->prices[k]) << record[0] << " region " << k + 1;
        }
    }
    EXPECT_EQ(window->controlText("status"), "已导出 3 个游戏的价格:" + written.string());
    EXPECT_TRUE(messages.empty());

    // Cancelled: nothing is written.
    fs::remove(written);
    answer.clear();
    item->trigger();
    pumpFor(200);
    EXPECT_FALSE(fs::exists(written));

    // A place that cannot be written: an error box, no file.
    answer = (dataFolder / "missing" / "x.csv").string();
    item->trigger();
    ASSERT_TRUE(pumpUntil([&] { return !messages.empty(); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "错误");
    EXPECT_EQ(messages[0].text, "无法写入文件:" + answer);
}

TEST_F(HistoryChartExportWiringTest, NothingToExportBeforeAnyPrice) {
    makeWindow();
    addDemoGames(2, 2);
    bool asked = false;
    setExportFileHook([&](const std::string&) {
        asked = true;
        return std::string();
    });
    QAction* item = menuItem(exportItemText);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_FALSE(asked);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "还没有已查询价格的游戏可以导出。");
    EXPECT_EQ(messages[0].title, "提示");
}

// The window's own save dialog (not the hook), answered with the name of a file that exists,
// typed without its suffix: the dialog asks before replacing it.
TEST_F(HistoryChartExportWiringTest, TheSaveDialogAsksBeforeReplacingAFile) {
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    makeWindow();
    const std::vector<std::string> ids = addDemoGames(2, 2);
    runQuery();
    QAction* item = menuItem(exportItemText);
    ASSERT_NE(item, nullptr);
    const fs::path existing = dataFolder / "prices.csv";
    const std::string before = "an older export\r\n";

    struct Case {
        const char* what;
        QMessageBox::StandardButton answer;
        bool replaced;
    };
    const Case cases[] = {{"declined", QMessageBox::No, false},
                          {"accepted", QMessageBox::Yes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(existing, std::ios::binary) << before;
        window->setControlText("price", "");
        window->setControlText("status", ""); // the last run's note goes: the export's alone stays
        QString question;
        bool dialogSeen = false;
        // The dialog and then its question are modal: they are answered from timers while
        // the export waits in their event loops.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            dialogSeen = true;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr) {
                dialog->reject();
                return;
            }
            name->setText(QString::fromStdString((dataFolder / "prices").string()));
            QTimer::singleShot(0, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    question = box->text();
                    box->button(c.answer)->click();
                }
            });
            static_cast<QDialog*>(dialog)->accept(); // as the save button does
            if (dialog->isVisible()) {
                dialog->reject(); // still open after a "no": the person gives up
            }
        });
        item->trigger();
        EXPECT_TRUE(dialogSeen);
        EXPECT_TRUE(question.contains(QStringLiteral("prices.csv"))) << question.toStdString();
        if (c.replaced) {
            ASSERT_TRUE(
                pumpUntil([&] { return contains(window->controlText("status"), "已导出"); }));
            EXPECT_EQ(window->controlText("status"), "已导出 2 个游戏的价格:" + existing.string());
            EXPECT_TRUE(testing::readBytes(existing).starts_with("\xEF\xBB\xBF"));
        } else {
            pumpFor(200);
            EXPECT_EQ(testing::readBytes(existing), before);
            EXPECT_EQ(window->controlText("status"), "");
        }
    }
    EXPECT_TRUE(messages.empty());
}

// A large export is written while the window goes on answering: a timer on the window's thread
// keeps firing between the choice of the item and the end of the export.
TEST_F(HistoryChartExportWiringTest, ALargeExportLeavesTheWindowAnswering) {
    makeWindow();
    constexpr int games = 30000;
    std::vector<GameRow> rows;
    std::vector<PriceRecord> table;
    for (int i = 0; i < games; ++i) {
        GameRow row;
        row[column::offerId] = "OFB-" + std::to_string(i);
        row[column::typeLabel] = "本体";
        row[column::displayName] = "游戏 " + std::to_string(i);
        row[column::offerPath] = "/game/" + std::to_string(i);
        rows.push_back(row);
        PriceRecord record;
        record.offerId = row[column::offerId];
        for (std::size_t k = 0; k < record.prices.size(); ++k) {
            record.prices[k] = std::to_string(10 + (i + static_cast<int>(k)) % 90) + ".99";
        }
        table.push_back(std::move(record));
    }
    window->gameList().appendRows(std::move(rows));
    publishPriceTableSnapshot(table);
    const fs::path written = dataFolder / "large.csv";
    setExportFileHook([&](const std::string&) { return written.string(); });

    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    QAction* item = menuItem(exportItemText);
    ASSERT_NE(item, nullptr);
    item->trigger();
    const int ticksAtChoice = ticks;
    ASSERT_TRUE(pumpUntil([&] { return contains(window->controlText("status"), "已导出"); }));
    const int ticksDuringExport = ticks - ticksAtChoice;
    EXPECT_GE(ticksDuringExport, 3);
    EXPECT_EQ(window->controlText("status"), "已导出 30000 个游戏的价格:" + written.string());
    const std::string bytes = testing::readBytes(written);
    const auto records = testing::readCsv(std::string_view(bytes).substr(3));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), static_cast<std::size_t>(games) + 1);
    EXPECT_EQ(records->back()[0], "OFB-29999");
    EXPECT_EQ(records->back()[4], table.back().prices[0]);
    // Nothing is left beside the file.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dataFolder)) {
        files += entry.path().extension() == ".csv" ||
                         entry.path().filename().string().starts_with(".large")
                     ? 1
                     : 0;
    }
    EXPECT_EQ(files, 1);
}

// The chart follows the current row while a slow run writes the price table: every row change
// and every refresh of the history reads prices, and none may read the table the run is
// changing. The run's new records grow the table past several reallocations.
TEST_F(HistoryChartExportWiringTest, TheChartFollowsRowChangesDuringASlowRun) {
    testing::stopDemoStore(store);
    DemoStoreOptions options;
    options.catalogOffers = 3000;
    store = testing::startDemoStore(folder, options);
    ASSERT_TRUE(store != nullptr);
    makeWindow();
    const std::vector<std::string> ids = addDemoGames(900, 1, false);
    ASSERT_GE(ids.size(), 600u);
    runQuery(); // the first row has prices
    menuItem(chartItemText)->trigger();
    PriceChartWindow* chart = chartWiring->chart();
    ASSERT_NE(chart, nullptr);
    GameList& list = window->gameList();

    store->setRatingDelay(300);
    int changes = 0;
    QTimer rowChanger;
    rowChanger.setInterval(0);
    QObject::connect(&rowChanger, &QTimer::timeout, [&] {
        list.setCurrentRow(changes % 2 == 0 ? 1 : 0);
        chart->refreshHistory(); // as a written run would
        ++changes;
    });
    for (std::size_t first = 1; first + 300 <= ids.size(); first += 300) {
        SCOPED_TRACE(first);
        for (int row = 0; row < list.rowCount(); ++row) {
            list.deselectRow(row);
        }
        for (std::size_t row = first; row < first + 300; ++row) {
            list.selectRow(static_cast<int>(row));
        }
        queryPrices(*window);
        rowChanger.start();
        ASSERT_TRUE(pumpUntil([] { return !priceQueryRunning(); }));
        rowChanger.stop();
    }
    EXPECT_GT(changes, 10);
    ASSERT_TRUE(messages.empty());

    // Settled: the chart shows the current game's prices from the finished run.
    list.setCurrentRow(1);
    ASSERT_TRUE(pumpUntil([&] { return chart->priceChart() != nullptr; }));
    EXPECT_EQ(chart->offerId(), ids[1]);
    const auto table = priceTableSnapshot();
    const PriceRecord* record = table->find(ids[1]);
    ASSERT_NE(record, nullptr);
    const std::array<std::string, 23> rates = ratesOf(*window);
    EXPECT_EQ(chart->bars(), priceBars(record->prices, rates, regionIndexOfCode("TW")));
    EXPECT_FALSE(chart->bars().empty());
}

} // namespace
} // namespace pricewren
