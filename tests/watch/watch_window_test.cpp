// The watch list on the real main window (offscreen) with checks against the demo store on
// loopback: the context-menu items, the ★ in painting only, the watch window's check, target,
// removal and double-click, and the badges over a prepared history.

#include "app/background_work.h"
#include "app/feature_wiring.h"
#include "app/price_history_wiring.h"
#include "app/watch_wiring.h"
#include "platform/platform.h"
#include "prices/price_history.h"
#include "support/core/numbers.h"
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "tests/prices/price_store_fixture.h"
#include "tools/demo_store/demo_pages.h"
#include "ui/list_painting.h"
#include "ui/main_window.h"
#include "ui/watch_window.h"
#include "watch/watch_store.h"
#include "ui/rate_field.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>

namespace pricewren {
namespace {

namespace fs = std::filesystem;

template <typename Condition> bool pumpUntil(Condition done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

class WatchWindowTest : public testing::PriceStoreTest {
protected:
    void SetUp() override {
        PriceStoreTest::SetUp();
        dataFolder = testing::freshFolder("watch-window");
        platform::setDataFolderOverride(dataFolder.string());
        globals().dataRegionCode = "TW";
        globals().nameLanguage = "zh_TW";
        window = std::make_unique<MainWindow>();
        wireHistoryChartAndExport(*window);
        wireWatchList(*window);
        installListPainting(*window->gameListView(), Qt::white, Qt::darkBlue, false);
        for (const Region& region : regionTable()) {
            window->setControlText(
                rateFieldName(region),
                demoRateText(RateSite::Cha123, std::string(region.currencyCode)));
        }
        wiring = watchWiringOf(*window);
        ASSERT_NE(wiring, nullptr);
    }
    void TearDown() override {
        window.reset();
        // The window's own work is joined as the window goes.
        EXPECT_EQ(BackgroundWork::runningCount(), 0);
        // A worker that outlives the window still holds the history, and closing it removes
        // the database's side files: the folder goes once every worker has ended.
        EXPECT_TRUE(pumpUntil([] { return BackgroundWork::runningCount() == 0; }));
        platform::setDataFolderOverride({});
        fs::remove_all(dataFolder);
        PriceStoreTest::TearDown();
    }

    std::vector<std::string> addGames(int count) {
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
        return ids;
    }

    void select(const std::vector<int>& rows) {
        GameList& list = window->gameList();
        for (int row : list.selectedRows()) {
            list.deselectRow(row);
        }
        for (int row : rows) {
            list.selectRow(row);
        }
    }

    QImage paintedCell(int row, int columnIndex) {
        QTreeView* view = window->gameListView();
        const QModelIndex index = view->model()->index(row, columnIndex);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = QRect(0, 0, 120, 24);
        option.font = view->font();
        option.state = QStyle::State_Enabled;
        QImage image(120, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        view->itemDelegate()->paint(&painter, option, index);
        return image;
    }

    QString itemText(int row, int columnIndex) const {
        const QTableWidgetItem* item = wiring->watchWindow()->table()->item(row, columnIndex);
        return item != nullptr ? item->text() : QString();
    }

    // The window's figures are read off the window thread: waits until a check and the
    // refresh after it have been answered.
    bool waitForFigures() {
        return pumpUntil([&] { return !wiring->checking() && !wiring->refreshing(); });
    }

    int windowRowOf(const std::string& id) const {
        const WatchWindow* shown = wiring->watchWindow();
        for (int row = 0; row < shown->table()->rowCount(); ++row) {
            if (shown->offerIdAt(row).toStdString() == id) {
                return row;
            }
        }
        return -1;
    }

    test::UsesApp app_;
    fs::path dataFolder;
    std::unique_ptr<MainWindow> window;
    WatchWiring* wiring = nullptr;
};

TEST_F(WatchWindowTest, MenuItemsAddAndRemoveAndTheStarIsPaintedOnly) {
    QStringList texts;
    for (const QAction* action : window->queryMenu()->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts.mid(texts.size() - 4),
              (QStringList{"-", "加入关注列表", "移出关注列表", "关注列表"}));

    const std::vector<std::string> ids = addGames(3);
    select({0, 1});
    wiring->addAction()->trigger();
    EXPECT_TRUE(wiring->isWatched(ids[0]));
    EXPECT_TRUE(wiring->isWatched(ids[1]));
    EXPECT_FALSE(wiring->isWatched(ids[2]));
    const std::vector<WatchItem> kept = WatchStore(dataFolder.string()).items();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, "游戏 1");
    EXPECT_EQ(kept[0].dataRegion, "TW");
    EXPECT_EQ(kept[0].nameLanguage, "zh_TW");

    // Same text in the cell, a star in the painting.
    select({});
    EXPECT_EQ(window->gameList().cell(0, column::typeLabel), "本体");
    EXPECT_NE(paintedCell(0, column::typeLabel), paintedCell(2, column::typeLabel));
    EXPECT_EQ(paintedCell(1, column::typeLabel), paintedCell(0, column::typeLabel));

    select({0});
    wiring->removeAction()->trigger();
    EXPECT_FALSE(wiring->isWatched(ids[0]));
    EXPECT_TRUE(wiring->isWatched(ids[1]));
    EXPECT_EQ(paintedCell(0, column::typeLabel), paintedCell(2, column::typeLabel));
}

TEST_F(WatchWindowTest, TheWindowChecksEditsTargetsRemovesAndFindsTheGame) {
    const std::vector<std::string> ids = addGames(4);
    select({0, 2});
    wiring->addAction()->trigger();
    wiring->openAction()->trigger();
    WatchWindow* shown = wiring->watchWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("关注列表"));
    ASSERT_EQ(shown->table()->rowCount(), 2);
    ASSERT_TRUE(waitForFigures());
    EXPECT_EQ(itemText(windowRowOf(ids[0]), WatchWindow::CheapestNow), QStringLiteral("未查询"));

    shown->checkButton()->click();
    EXPECT_TRUE(wiring->checking());
    ASSERT_TRUE(waitForFigures());
    const int first = windowRowOf(ids[0]);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(itemText(first, WatchWindow::CheapestNow).contains(QStringLiteral(" ¥")))
        << itemText(first, WatchWindow::CheapestNow).toStdString();
    EXPECT_TRUE(itemText(first, WatchWindow::CheapestNow).contains(QLatin1Char('(')));
    // The history kept the check as a run.
    EXPECT_FALSE(priceHistoryWiringOf(*window)->history()->entriesFor(ids[0]).empty());

    // A target typed in place (yuan); a target far above the price is met at once.
    shown->table()->item(first, WatchWindow::Target)->setText(QStringLiteral("99999"));
    EXPECT_EQ(WatchStore(dataFolder.string()).items()[0].target, 99999.0);
    ASSERT_TRUE(waitForFigures());
    EXPECT_TRUE(
        itemText(windowRowOf(ids[0]), WatchWindow::Badge).contains(QStringLiteral("达到目标")));
    // Text that is no amount changes nothing; an empty cell removes the target.
    shown->table()->item(windowRowOf(ids[0]), WatchWindow::Target)->setText(QStringLiteral("12,5"));
    EXPECT_EQ(WatchStore(dataFolder.string()).items()[0].target, 99999.0);
    shown->table()->item(windowRowOf(ids[0]), WatchWindow::Target)->setText(QString());
    EXPECT_FALSE(WatchStore(dataFolder.string()).items()[0].target);

    // Double-click makes the game current in the main list.
    emit shown->table()->cellDoubleClicked(windowRowOf(ids[2]), WatchWindow::Name);
    EXPECT_EQ(window->gameList().currentRow(), 2);

    // Delete removes the selected game.
    shown->table()->selectRow(windowRowOf(ids[2]));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(shown->table(), &press);
    EXPECT_EQ(shown->table()->rowCount(), 1);
    EXPECT_FALSE(wiring->isWatched(ids[2]));
    EXPECT_TRUE(wiring->isWatched(ids[0]));
}

TEST_F(WatchWindowTest, WithoutANotificationServiceTheAlertIsNotedInTheStatusLine) {
    // No session bus for this program: the alert has nowhere to go but the window.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
    const std::vector<std::string> ids = addGames(1);
    select({0});
    wiring->addAction()->trigger();
    ASSERT_TRUE(WatchStore(dataFolder.string()).setTarget(ids[0], 99999.0));
    window->setControlText("status", "");
    ASSERT_TRUE(wiring->startCheck());
    ASSERT_TRUE(pumpUntil([&] { return !wiring->checking(); }));
    const std::string status = window->controlText("status");
    EXPECT_EQ(status.rfind("降价提醒: 游戏 1: ", 0), 0u) << status;
    EXPECT_NE(status.find("(达到目标)"), std::string::npos) << status;

    // The same amount at the next check: nothing new to say.
    window->setControlText("status", "");
    ASSERT_TRUE(wiring->startCheck());
    ASSERT_TRUE(pumpUntil([&] { return !wiring->checking(); }));
    EXPECT_EQ(window->controlText("status"), "");
}

TEST_F(WatchWindowTest, EachBadgeShowsForItsGame) {
    constexpr std::int64_t day = 24LL * 3600 * 1000;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const auto report = [](std::int64_t ms, std::vector<ReceivedPrice> received) {
        PriceRunReport made;
        made.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
        made.received = std::move(received);
        made.rateTexts.fill("1");
        made.rateTexts[6] = "4.5"; // THB
        return made;
    };
    const std::vector<std::string> ids = addGames(3);
    std::shared_ptr<PriceHistory> history = priceHistoryWiringOf(*window)->history();
    // Game 1 at its low again; game 2 within 5 % of its low after six weeks; game 3 under its
    // target.
    history->record(report(now - 42 * day,
                           {{ids[0], 7, "360.00"}, {ids[1], 2, "100.00"}, {ids[2], 2, "140.00"}}));
    history->record(report(now - 10 * day,
                           {{ids[0], 7, "450.00"}, {ids[1], 2, "120.00"}, {ids[2], 2, "170.00"}}));
    history->record(report(now, {{ids[0], 7, "360.00"},
                                 {ids[1], 2, "104.00"},
                                 {ids[2], 2, "150.00"},
                                 {ids[2], 8, "160.00"}}));
    history->flush();
    select({0, 1, 2});
    wiring->addAction()->trigger();
    {
        WatchStore store(dataFolder.string());
        store.setTarget(ids[2], 155.0);
        for (const std::string& id : ids) {
            store.recordCheck(id, now, std::nullopt);
        }
    }
    wiring->openAction()->trigger();
    WatchWindow* shown = wiring->watchWindow();
    ASSERT_EQ(shown->table()->rowCount(), 3);
    ASSERT_TRUE(waitForFigures());
    EXPECT_EQ(itemText(windowRowOf(ids[0]), WatchWindow::Badge), QStringLiteral("史低"));
    EXPECT_EQ(itemText(windowRowOf(ids[1]), WatchWindow::Badge), QStringLiteral("好价"));
    EXPECT_EQ(itemText(windowRowOf(ids[2]), WatchWindow::Badge), QStringLiteral("达到目标"));
    EXPECT_EQ(itemText(windowRowOf(ids[0]), WatchWindow::CheapestNow),
              QStringLiteral("泰国 ¥80.00 (360.00 THB)"));
    EXPECT_EQ(itemText(windowRowOf(ids[1]), WatchWindow::Change), QStringLiteral("-13.3%"));
    EXPECT_EQ(itemText(windowRowOf(ids[2]), WatchWindow::Target), QStringLiteral("155.00"));

    // Sorting by the cheapest amount puts game 1 (80) before game 2 (104) and game 3 (150).
    shown->table()->sortByColumn(WatchWindow::CheapestNow, Qt::AscendingOrder);
    EXPECT_EQ(shown->offerIdAt(0).toStdString(), ids[0]);
    EXPECT_EQ(shown->offerIdAt(2).toStdString(), ids[2]);

    // Under Xvfb the window can be pictured for the guides: PRICEWREN_WATCH_SHOT names the file
    // (docs/images/watch-window.png was taken so).
    if (const char* shot = std::getenv("PRICEWREN_WATCH_SHOT")) {
        wiring->watchWindow()->setNote(QStringLiteral("关注列表已检查,没有新的降价"));
        wiring->watchWindow()->table()->resizeColumnsToContents();
        pumpUntil([] { return false; }, 500);
        EXPECT_TRUE(shown->grab().save(QString::fromUtf8(shot)));
    }
}

TEST_F(WatchWindowTest, ReadingTheFiguresLeavesTheWindowThreadAnswering) {
    // Every run changes every price, so each watched game has thousands of stored rows.
    constexpr int runs = 200;
    constexpr std::int64_t hour = 3600LL * 1000;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::vector<std::string> ids = addGames(12);
    std::shared_ptr<PriceHistory> history = priceHistoryWiringOf(*window)->history();
    for (int run = 0; run < runs; ++run) {
        PriceRunReport made;
        made.time = std::chrono::system_clock::time_point(
            std::chrono::milliseconds(now - (runs - run) * hour));
        made.rateTexts.fill("1");
        for (const std::string& id : ids) {
            for (int k = 1; k <= kRegionCount; ++k) {
                made.received.push_back({id, k, formatInteger(100 + k + (run % 2) * 10) + ".00"});
            }
        }
        history->record(made);
    }
    history->flush();
    ASSERT_GT(history->entriesFor(ids[0]).size(), static_cast<std::size_t>(runs));
    std::vector<int> all;
    for (int row = 0; row < static_cast<int>(ids.size()); ++row) {
        all.push_back(row);
    }
    select(all);
    wiring->addAction()->trigger();

    // A timer on the window thread that counts its ticks while the figures are being read.
    int ticksWhileReading = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (wiring->refreshing()) {
            ++ticksWhileReading;
        }
    });
    ticker.start();

    wiring->openAction()->trigger();
    // The names are there as soon as the window opens; the figures are not read yet.
    WatchWindow* shown = wiring->watchWindow();
    ASSERT_EQ(shown->table()->rowCount(), static_cast<int>(ids.size()));
    EXPECT_EQ(itemText(windowRowOf(ids[0]), WatchWindow::Name), QStringLiteral("游戏 1"));
    EXPECT_EQ(itemText(windowRowOf(ids[0]), WatchWindow::CheapestNow), QString());
    EXPECT_TRUE(wiring->refreshing());

    ASSERT_TRUE(waitForFigures());
    EXPECT_GE(ticksWhileReading, 2);
    // The answer is the state as read on the spot.
    const std::vector<CheckedGame> expected =
        watchListState(WatchStore(dataFolder.string()), history.get());
    ASSERT_EQ(expected.size(), ids.size());
    for (const CheckedGame& game : expected) {
        ASSERT_TRUE(game.verdict.cheapestNow) << game.item.offerId;
        EXPECT_TRUE(itemText(windowRowOf(game.item.offerId), WatchWindow::CheapestNow)
                        .contains(QStringLiteral("¥") +
                                  QString::fromStdString(yuanText(game.verdict.cheapestNow->yuan))))
            << game.item.offerId;
    }

    // Refreshes asked in a row while one is read end in one answer for the last list.
    int answers = 0;
    QObject::connect(wiring, &WatchWiring::windowRefreshed, [&] { ++answers; });
    select({0});
    wiring->removeAction()->trigger();
    select({1});
    wiring->removeAction()->trigger();
    EXPECT_EQ(shown->table()->rowCount(), static_cast<int>(ids.size()) - 2);
    ASSERT_TRUE(waitForFigures());
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(shown->table()->rowCount(), static_cast<int>(ids.size()) - 2);
    EXPECT_EQ(windowRowOf(ids[0]), -1);
    EXPECT_FALSE(itemText(windowRowOf(ids[2]), WatchWindow::CheapestNow).isEmpty());
}

TEST_F(WatchWindowTest, AnAnswerAfterTheWiringIsGoneIsDropped) {
    const std::vector<std::string> ids = addGames(2);
    // Enough stored rows that the read is still going when the window goes.
    std::shared_ptr<PriceHistory> history = priceHistoryWiringOf(*window)->history();
    for (int run = 0; run < 60; ++run) {
        PriceRunReport made;
        made.time = std::chrono::system_clock::time_point(std::chrono::hours(400000 + run));
        made.rateTexts.fill("1");
        for (const std::string& id : ids) {
            for (int k = 1; k <= kRegionCount; ++k) {
                made.received.push_back({id, k, formatInteger(100 + k + (run % 2) * 10) + ".00"});
            }
        }
        history->record(made);
    }
    history->flush();
    history.reset();
    select({0, 1});
    wiring->addAction()->trigger();
    wiring->openAction()->trigger();
    EXPECT_TRUE(wiring->refreshing());
    // The window and its wiring go while the worker may still be reading; it is stopped and
    // joined on the way.
    window.reset();
    wiring = nullptr;
    EXPECT_EQ(BackgroundWork::runningCount(), 0);
    ASSERT_TRUE(pumpUntil([] { return BackgroundWork::runningCount() == 0; }));
    QApplication::processEvents();
}

} // namespace
} // namespace pricewren
