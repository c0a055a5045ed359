// The watch list on the real main window (offscreen) with checks against the demo store on
// loopback: the context-menu items, the ★ in painting only (and never cutting the type flags),
// adding with its check of the new game, the watch window's check, target, removal and
// double-click, its columns and place on a small screen, and the badges over a prepared history.

#include "app/background_work.h"
#include "app/feature_wiring.h"
#include "app/price_history_wiring.h"
#include "app/rate_wiring.h"
#include "app/watch_wiring.h"
#include "platform/platform.h"
#include "prices/price_history.h"
#include "support/core/numbers.h"
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "tests/prices/price_store_fixture.h"
#include "tools/demo_store/demo_pages.h"
#include "ui/alert_log_view.h"
#include "ui/list_painting.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"
#include "ui/watch_window.h"
#include "watch/watch_store.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <fstream>
#include <numeric>

// Readable texts in the failures' messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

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
        wireWindow();
        installListPainting(*window->gameListView(), Qt::white, Qt::darkBlue, false);
        for (const Region& region : regionTable()) {
            rateUpdaterOf(*window).setRate(
                static_cast<std::size_t>(region.index - 1),
                demoRateText(RateSite::Cha123, std::string(region.currencyCode)));
        }
    }
    // The history, chart, export and watch list of the window, as the program wires them.
    void wireWindow() {
        historyWiring = &wireHistoryChartAndExport(*window).history;
        wiring = &wireWatchList(*window, *historyWiring);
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

    // The cell as the list's delegate paints it into a cell `width` pixels wide.
    QImage paintedCell(int row, int columnIndex, int width = 120) {
        QTreeView* view = window->gameListView();
        const QModelIndex index = view->model()->index(row, columnIndex);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = QRect(0, 0, width, 24);
        option.font = view->font();
        option.state = QStyle::State_Enabled;
        option.textElideMode = view->textElideMode();
        QImage image(width, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        view->itemDelegate()->paint(&painter, option, index);
        return image;
    }

    // Adds the selected rows while no rate is filled in, so that no check prices them: the
    // figures then come only from what the test has put in the history.
    void addWithoutChecking() {
        const RateTexts kept = ratesOf(*window);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            rateUpdaterOf(*window).setRate(k, "");
        }
        wiring->addAction()->trigger();
        EXPECT_FALSE(wiring->checking());
        for (std::size_t k = 0; k < kept.size(); ++k) {
            rateUpdaterOf(*window).setRate(k, kept[k]);
        }
    }

    // Answers the question the list menu's "移出关注列表" asks with the button captioned so.
    bool answerRemoval(const QString& caption) {
        QMessageBox* box = wiring->removalQuestion();
        if (box == nullptr || !box->isVisible()) {
            return false;
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == caption) {
                button->click();
                return true;
            }
        }
        return false;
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
    PriceHistoryWiring* historyWiring = nullptr;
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
    EXPECT_EQ(window->controlText("status"), "已加入关注列表: 2 个游戏,正在检查价格…");
    ASSERT_TRUE(waitForFigures());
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

    // Removing asks first: kept when cancelled; removed when confirmed, and the status line
    // says so.
    select({0});
    wiring->removeAction()->trigger();
    ASSERT_NE(wiring->removalQuestion(), nullptr);
    EXPECT_EQ(wiring->removalQuestion()->text(), QStringLiteral("将“游戏 1”移出关注列表?"));
    EXPECT_EQ(wiring->removalQuestion()->defaultButton()->text(), QStringLiteral("取消"));
    ASSERT_TRUE(answerRemoval(QStringLiteral("取消")));
    EXPECT_TRUE(wiring->isWatched(ids[0]));
    wiring->removeAction()->trigger();
    ASSERT_TRUE(answerRemoval(QStringLiteral("移出")));
    EXPECT_FALSE(wiring->isWatched(ids[0]));
    EXPECT_TRUE(wiring->isWatched(ids[1]));
    EXPECT_EQ(window->controlText("status"), "已移出关注列表: 游戏 1");
    EXPECT_EQ(WatchStore(dataFolder.string()).items().size(), 1u);
    EXPECT_EQ(paintedCell(0, column::typeLabel), paintedCell(2, column::typeLabel));
    // A game that is not watched asks nothing and says so.
    select({2});
    wiring->removeAction()->trigger();
    EXPECT_EQ(wiring->removalQuestion() != nullptr && wiring->removalQuestion()->isVisible(),
              false);
    EXPECT_EQ(window->controlText("status"), "这个游戏不在关注列表中");
    // Several at once are counted.
    select({0, 1, 2});
    wiring->addAction()->trigger();
    ASSERT_TRUE(waitForFigures());
    select({0, 1, 2});
    wiring->removeAction()->trigger();
    ASSERT_NE(wiring->removalQuestion(), nullptr);
    EXPECT_EQ(wiring->removalQuestion()->text(), QStringLiteral("将选中的 3 个游戏移出关注列表?"));
    ASSERT_TRUE(answerRemoval(QStringLiteral("移出")));
    EXPECT_EQ(window->controlText("status"), "已移出关注列表: 3 个游戏");
    EXPECT_TRUE(WatchStore(dataFolder.string()).items().empty());
    select({0, 1});
    wiring->addAction()->trigger();
    ASSERT_TRUE(waitForFigures());

    // Adding a game already watched says so and checks nothing.
    select({1});
    wiring->addAction()->trigger();
    EXPECT_EQ(window->controlText("status"), "这个游戏已在关注列表中");
    EXPECT_FALSE(wiring->checking());
}

// The mark and the widest type labels fit the type column as the list has it: a watched row
// paints its whole label, flags and all, exactly as it would in a column with room to spare.
TEST_F(WatchWindowTest, TheMarkNeverCutsTheTypeFlags) {
    const std::vector<std::string> ids = addGames(5);
    const char* labels[] = {"同捆包(DGS)", "本体(DGS)", "DLC(DGS)", "内购(DGS)", "订阅(DGS)"};
    for (int row = 0; row < 5; ++row) {
        window->gameList().setCell(row, column::typeLabel, labels[row]);
    }
    select({0, 1, 2, 3, 4});
    addWithoutChecking();
    select({});
    const int width = window->gameListView()->header()->sectionSize(column::typeLabel);
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(labels[row]);
        ASSERT_TRUE(wiring->isWatched(ids[static_cast<std::size_t>(row)]));
        const QImage asListed = paintedCell(row, column::typeLabel, width);
        const QImage roomy = paintedCell(row, column::typeLabel, width + 200).copy(0, 0, width, 24);
        EXPECT_EQ(asListed, roomy) << "the label is cut in a column " << width << " px wide";
    }
}

TEST_F(WatchWindowTest, TheWindowChecksEditsTargetsRemovesAndFindsTheGame) {
    const std::vector<std::string> ids = addGames(4);
    select({0, 2});
    addWithoutChecking();
    wiring->openAction()->trigger();
    WatchWindow* shown = wiring->watchWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("关注列表"));
    ASSERT_EQ(shown->table()->rowCount(), 2);
    ASSERT_TRUE(waitForFigures());
    EXPECT_EQ(itemText(windowRowOf(ids[0]), WatchWindow::CheapestNow), QStringLiteral("未查询"));
    EXPECT_EQ(itemText(windowRowOf(ids[0]), WatchWindow::LastChecked), QStringLiteral("未检查"));

    shown->checkButton()->click();
    EXPECT_TRUE(wiring->checking());
    ASSERT_TRUE(waitForFigures());
    const int first = windowRowOf(ids[0]);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(itemText(first, WatchWindow::CheapestNow).contains(QStringLiteral(" ¥")))
        << itemText(first, WatchWindow::CheapestNow).toStdString();
    EXPECT_TRUE(itemText(first, WatchWindow::CheapestNow).contains(QLatin1Char('(')));
    // The history kept the check as a run.
    EXPECT_FALSE(historyWiring->history()->entriesFor(ids[0]).empty());

    // A target typed in place (yuan); a target far above the price is met at once.
    shown->table()->item(first, WatchWindow::Target)->setText(QStringLiteral("99999"));
    EXPECT_EQ(WatchStore(dataFolder.string()).items()[0].target, 99999.0);
    ASSERT_TRUE(waitForFigures());
    EXPECT_TRUE(
        itemText(windowRowOf(ids[0]), WatchWindow::Badge).contains(QStringLiteral("达到目标")));
    // Text that is no amount above 0 and below the bound changes nothing: the cell shows the
    // target as kept again, and the note says what a target must be.
    for (const char* typed : {"abc", "12,5", "0", "-3", "0.001", "1000000000", "1e3", "¥88"}) {
        SCOPED_TRACE(typed);
        shown->setNote(QString());
        QTableWidgetItem* cell = shown->table()->item(windowRowOf(ids[0]), WatchWindow::Target);
        cell->setText(QString::fromUtf8(typed));
        EXPECT_EQ(cell->text(), QStringLiteral("99999.00"));
        EXPECT_EQ(WatchStore(dataFolder.string()).items()[0].target, 99999.0);
        EXPECT_TRUE(shown->note().startsWith(QStringLiteral("目标价无效")))
            << shown->note().toStdString();
    }
    // The same for a game without a target: its cell is empty again.
    QTableWidgetItem* none = shown->table()->item(windowRowOf(ids[2]), WatchWindow::Target);
    none->setText(QStringLiteral("abc"));
    EXPECT_EQ(none->text(), QString());
    EXPECT_FALSE(WatchStore(dataFolder.string()).items()[1].target);
    // An empty cell removes the target, and the note of the rejected entry goes.
    shown->table()->item(windowRowOf(ids[0]), WatchWindow::Target)->setText(QString());
    EXPECT_FALSE(WatchStore(dataFolder.string()).items()[0].target);
    EXPECT_EQ(shown->note(), QString());

    // Double-click makes the game current in the main list.
    emit shown->table()->cellDoubleClicked(windowRowOf(ids[2]), WatchWindow::Name);
    EXPECT_EQ(window->gameList().currentRow(), 2);

    // Delete asks first: cancelled, the game stays; confirmed, it goes.
    const auto pressDelete = [&](const std::string& id) {
        shown->table()->clearSelection();
        shown->table()->selectRow(windowRowOf(id));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(shown->table(), &press);
        return shown->removalQuestion();
    };
    const auto answer = [](QMessageBox* box, const QString& text) {
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                button->click();
                return true;
            }
        }
        return false;
    };
    QMessageBox* question = pressDelete(ids[2]);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("将“游戏 3”移出关注列表?"));
    EXPECT_EQ(question->defaultButton()->text(), QStringLiteral("取消"));
    ASSERT_TRUE(answer(question, QStringLiteral("取消")));
    ASSERT_TRUE(pumpUntil([&] { return shown->removalQuestion() == nullptr; }));
    EXPECT_EQ(shown->table()->rowCount(), 2);
    EXPECT_TRUE(wiring->isWatched(ids[2]));

    question = pressDelete(ids[2]);
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(answer(question, QStringLiteral("移出")));
    EXPECT_EQ(shown->table()->rowCount(), 1);
    EXPECT_FALSE(wiring->isWatched(ids[2]));
    EXPECT_TRUE(wiring->isWatched(ids[0]));
    EXPECT_EQ(WatchStore(dataFolder.string()).items().size(), 1u);
}

// After adding, the status line says where each new game is cheapest now; for more than a few it
// points to the watch window instead.
TEST_F(WatchWindowTest, AfterAddingTheStatusSaysWhereEachIsCheapest) {
    addGames(6);
    select({0, 1});
    wiring->addAction()->trigger();
    ASSERT_TRUE(waitForFigures());
    std::string status = window->controlText("status");
    EXPECT_EQ(status.rfind("已检查新关注的游戏: 游戏 ", 0), 0u) << status;
    EXPECT_NE(status.find("游戏 1: "), std::string::npos) << status;
    EXPECT_NE(status.find(";游戏 "), std::string::npos) << status;
    EXPECT_NE(status.find("游戏 2: "), std::string::npos) << status;

    select({2, 3, 4, 5});
    wiring->addAction()->trigger();
    ASSERT_TRUE(waitForFigures());
    status = window->controlText("status");
    EXPECT_EQ(status, "已检查新关注的 4 个游戏,各自当前最便宜的区域见关注列表 (Ctrl+Shift+L)");
}

// An empty list says how games get there; the hint goes with the first game and comes back with
// the last one removed.
TEST_F(WatchWindowTest, AnEmptyListSaysHowGamesGetThere) {
    const std::vector<std::string> ids = addGames(1);
    wiring->openAction()->trigger();
    WatchWindow* shown = wiring->watchWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(waitForFigures());
    EXPECT_FALSE(shown->emptyHint()->isHidden());
    EXPECT_TRUE(shown->emptyHint()->text().contains(QStringLiteral("加入关注列表")));
    EXPECT_TRUE(shown->emptyHint()->text().contains(QStringLiteral("导入")));
    // A tool window of the main window: kept in front of it.
    EXPECT_EQ(shown->windowType(), Qt::Tool);
    EXPECT_EQ(shown->parentWidget(), window.get());

    select({0});
    addWithoutChecking();
    ASSERT_TRUE(waitForFigures());
    EXPECT_TRUE(shown->emptyHint()->isHidden());
    select({0});
    wiring->removeAction()->trigger();
    ASSERT_TRUE(answerRemoval(QStringLiteral("移出")));
    EXPECT_EQ(shown->note(), QStringLiteral("已移出关注列表: 游戏 1"));
    ASSERT_TRUE(waitForFigures());
    EXPECT_FALSE(shown->emptyHint()->isHidden());
}

// Adding says so in the status line and checks the new game at once, and only it; when it was
// checked is shown, and kept with the list for the next start.
TEST_F(WatchWindowTest, AddingSaysSoAndChecksTheNewGameAtOnce) {
    const std::vector<std::string> ids = addGames(3);
    std::shared_ptr<PriceHistory> history = historyWiring->history();
    select({0});
    addWithoutChecking();
    EXPECT_EQ(window->controlText("status"), "已加入关注列表: 游戏 1;没有汇率,暂未检查价格");
    wiring->openAction()->trigger();
    WatchWindow* shown = wiring->watchWindow();
    ASSERT_TRUE(waitForFigures());

    select({2});
    wiring->addAction()->trigger();
    EXPECT_EQ(window->controlText("status"), "已加入关注列表: 游戏 3,正在检查价格…");
    EXPECT_TRUE(wiring->checking());
    ASSERT_EQ(shown->table()->rowCount(), 2); // listed at once, before its check ends
    ASSERT_TRUE(waitForFigures());
    const std::string status = window->controlText("status");
    EXPECT_EQ(status.rfind("已检查新关注的游戏: 游戏 3: ", 0), 0u) << status;
    EXPECT_NE(status.find(" ¥"), std::string::npos) << status;
    // Only the new game was asked for.
    EXPECT_TRUE(history->entriesFor(ids[0]).empty());
    EXPECT_FALSE(history->entriesFor(ids[2]).empty());
    EXPECT_EQ(itemText(windowRowOf(ids[0]), WatchWindow::LastChecked), QStringLiteral("未检查"));
    const QString checkedAt = itemText(windowRowOf(ids[2]), WatchWindow::LastChecked);
    const std::vector<WatchItem> kept = WatchStore(dataFolder.string()).items();
    ASSERT_EQ(kept.size(), 2u);
    ASSERT_TRUE(kept[1].lastAskedMs);
    EXPECT_EQ(checkedAt, QDateTime::fromMSecsSinceEpoch(*kept[1].lastAskedMs)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    EXPECT_TRUE(itemText(windowRowOf(ids[2]), WatchWindow::CheapestNow).contains(" ¥"));

    // The next start shows the same times from the kept list.
    window.reset();
    window = std::make_unique<MainWindow>();
    wireWindow();
    wiring->openAction()->trigger();
    shown = wiring->watchWindow();
    ASSERT_EQ(shown->table()->rowCount(), 2);
    EXPECT_EQ(itemText(windowRowOf(ids[2]), WatchWindow::LastChecked), checkedAt);
    EXPECT_EQ(itemText(windowRowOf(ids[0]), WatchWindow::LastChecked), QStringLiteral("未检查"));
    ASSERT_TRUE(waitForFigures());
}

// Games added while a check runs are checked when it ends; a check of the whole list asked for
// while added games are checked follows it and covers them all.
TEST_F(WatchWindowTest, ChecksAskedForDuringACheckFollowIt) {
    const std::vector<std::string> ids = addGames(3);
    int finished = 0;
    QObject::connect(wiring, &WatchWiring::checkFinished, [&] { ++finished; });
    select({0});
    wiring->addAction()->trigger();
    ASSERT_TRUE(wiring->checking());
    select({1});
    wiring->addAction()->trigger();
    EXPECT_EQ(window->controlText("status"), "已加入关注列表: 游戏 2,正在检查价格…");
    ASSERT_TRUE(pumpUntil([&] { return finished == 2 && !wiring->checking(); }));
    std::vector<WatchItem> kept = WatchStore(dataFolder.string()).items();
    ASSERT_EQ(kept.size(), 2u);
    ASSERT_TRUE(kept[0].lastAskedMs);
    ASSERT_TRUE(kept[1].lastAskedMs);
    EXPECT_EQ(window->controlText("status").rfind("已检查新关注的游戏: 游戏 2: ", 0), 0u)
        << window->controlText("status");

    select({2});
    wiring->addAction()->trigger();
    ASSERT_TRUE(wiring->checking());
    EXPECT_TRUE(wiring->startCheck());
    ASSERT_TRUE(pumpUntil([&] { return finished == 4 && !wiring->checking(); }));
    kept = WatchStore(dataFolder.string()).items();
    ASSERT_EQ(kept.size(), 3u);
    // The last check asked for all three at once.
    ASSERT_TRUE(kept[2].lastAskedMs);
    EXPECT_EQ(kept[0].lastAskedMs, kept[2].lastAskedMs);
    EXPECT_EQ(kept[1].lastAskedMs, kept[2].lastAskedMs);
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(finished, 4);
}

// On a small screen (the offscreen platform's) with long names and prices: every column shows
// its texts whole, and the window lies inside the screen, scrolling what does not fit.
TEST_F(WatchWindowTest, TheWindowFitsItsTextsAndStaysInsideTheScreen) {
    std::vector<GameRow> rows;
    std::vector<std::string> ids;
    for (int n = 1; n <= 30; ++n) {
        GameRow row;
        row[column::offerId] = "Origin.OFR.50." + formatInteger(n);
        row[column::typeLabel] = "本体";
        row[column::displayName] =
            "质量效应:传奇版 豪华数字内容合集 第 " + formatInteger(n) + " 部";
        ids.push_back(row[column::offerId]);
        rows.push_back(row);
    }
    window->gameList().appendRows(rows);
    std::vector<int> all(rows.size());
    std::iota(all.begin(), all.end(), 0);
    select(all);
    wiring->addAction()->trigger();
    ASSERT_TRUE(waitForFigures());
    window->show();
    wiring->openAction()->trigger();
    WatchWindow* shown = wiring->watchWindow();
    ASSERT_TRUE(waitForFigures());
    ASSERT_EQ(shown->table()->rowCount(), 30);
    ASSERT_TRUE(shown->table()->item(0, WatchWindow::CheapestNow)->text().contains(" ¥"));

    const QRect area = shown->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(shown->frameGeometry()))
        << shown->frameGeometry().x() << "," << shown->frameGeometry().y() << " "
        << shown->frameGeometry().width() << "x" << shown->frameGeometry().height() << " on "
        << area.width() << "x" << area.height();

    // Each cell's text with the style's margins fits its column (the last one stretches).
    QTableWidget* table = shown->table();
    const QFontMetrics metrics(table->font());
    const int margins =
        2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    for (int c = 0; c < WatchWindow::ColumnCount; ++c) {
        for (int r = 0; r < table->rowCount(); ++r) {
            const QString text = table->item(r, c)->text();
            EXPECT_GE(table->columnWidth(c), metrics.horizontalAdvance(text) + margins)
                << "column " << c << ": " << text.toStdString();
        }
    }
    // What does not fit in the window scrolls.
    EXPECT_GT(table->verticalScrollBar()->maximum(), 0);

    // Placed again over a main window larger than the screen, partly off it, it still lies
    // inside.
    shown->hide();
    window->setGeometry(area.adjusted(-50, 100, 200, 400));
    wiring->openAction()->trigger();
    EXPECT_TRUE(area.contains(shown->frameGeometry()));
}

// Where the window goes: centred over the anchor, shrunk to the area and moved inside it.
TEST(WatchWindowPlace, CentredOverTheAnchorInsideTheArea) {
    const QRect area(0, 0, 1366, 728);
    struct Case {
        const char* what;
        QRect anchor;
        QSize size;
        QRect expected;
    };
    const Case cases[] = {
        {"room to spare", QRect(100, 100, 800, 600), QSize(400, 200), QRect(300, 300, 400, 200)},
        {"anchor low on the screen", QRect(0, 500, 1366, 700), QSize(900, 400),
         QRect(233, 328, 900, 400)},
        {"anchor off the left edge", QRect(-600, 0, 800, 600), QSize(500, 300),
         QRect(0, 150, 500, 300)},
        {"taller than the area", QRect(0, 0, 1366, 728), QSize(900, 2000), QRect(233, 0, 900, 728)},
        {"larger than the area", QRect(10, 10, 20, 20), QSize(3000, 3000), area},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = windowPlaceOver(c.anchor, c.size, area);
        EXPECT_EQ(placed, c.expected)
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        EXPECT_TRUE(area.contains(placed));
    }
}

// The buttons under the list write it to a CSV file and merge one into it; the file dialogs
// are stood in for by the hook.
TEST_F(WatchWindowTest, TheListGoesToACsvFileAndComesBackMerged) {
    const std::vector<std::string> ids = addGames(3);
    select({0, 1});
    addWithoutChecking();
    wiring->openAction()->trigger();
    WatchWindow* shown = wiring->watchWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(waitForFigures());
    auto* exportButton = shown->findChild<QPushButton*>(QStringLiteral("exportWatchList"));
    auto* importButton = shown->findChild<QPushButton*>(QStringLiteral("importWatchList"));
    ASSERT_TRUE(exportButton != nullptr && importButton != nullptr);

    const fs::path written = dataFolder / "list.csv";
    setWatchListFileHook([&](bool saving) { return saving ? written.string() : std::string(); });
    exportButton->click();
    std::ifstream in(written, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(ids[0] + ",游戏 1,,"), std::string::npos) << text;
    EXPECT_NE(text.find(ids[1] + ",游戏 2,,"), std::string::npos) << text;
    EXPECT_TRUE(shown->note().startsWith(QStringLiteral("已导出关注列表: 2 个游戏")))
        << shown->note().toStdString();

    const fs::path read = dataFolder / "import.csv";
    const auto importFile = [&](const std::string& lines) {
        {
            std::ofstream out(read, std::ios::binary | std::ios::trunc);
            out << "offer_id,name,target,target_currency\n" << lines;
        }
        setWatchListFileHook([&](bool saving) { return saving ? std::string() : read.string(); });
        const QString before = shown->note();
        importButton->click();
        setWatchListFileHook({});
        // The file is read and merged off the window thread: the click returns before the
        // answer, which comes back through the event loop.
        EXPECT_EQ(shown->note(), before);
        EXPECT_TRUE(pumpUntil([&] { return shown->note() != before; }));
    };
    std::shared_ptr<PriceHistory> history = historyWiring->history();
    ASSERT_TRUE(history->entriesFor(ids[2]).empty());
    // A bad line anywhere in the file: none of it is added, and the note names the line.
    importFile(ids[0] + ",游戏 1,10,CNY\n" + ids[2] + ",游戏 3,30.5,CNY\n" +
               "Origin.OFR.50.4,游戏 4,0,CNY\n");
    ASSERT_TRUE(waitForFigures());
    EXPECT_TRUE(shown->note().startsWith(
        QStringLiteral("关注列表未导入,没有加入任何游戏。第 4 行: 目标价无效")))
        << shown->note().toStdString();
    EXPECT_FALSE(wiring->isWatched(ids[2]));
    EXPECT_EQ(shown->table()->rowCount(), 2);

    importFile(ids[0] + ",游戏 1,10,CNY\n" + ids[2] + ",游戏 3,30.5,CNY\n");
    EXPECT_TRUE(shown->note().startsWith(QStringLiteral("已导入 1 个游戏，1 个已在列表中")))
        << shown->note().toStdString();
    // The imported game is priced at once, as one added from the list's menu, and only it; the
    // status line says where it is cheapest now.
    EXPECT_TRUE(shown->note().endsWith(QStringLiteral(",正在检查价格…")))
        << shown->note().toStdString();
    EXPECT_TRUE(wiring->checking());
    ASSERT_TRUE(waitForFigures());
    EXPECT_FALSE(history->entriesFor(ids[2]).empty());
    EXPECT_TRUE(history->entriesFor(ids[0]).empty());
    const std::string status = window->controlText("status");
    EXPECT_EQ(status.rfind("已检查新关注的游戏: 游戏 3: ", 0), 0u) << status;
    EXPECT_NE(status.find(" ¥"), std::string::npos) << status;
    EXPECT_TRUE(itemText(windowRowOf(ids[2]), WatchWindow::CheapestNow).contains(" ¥"));
    EXPECT_TRUE(wiring->isWatched(ids[2]));
    EXPECT_FALSE(wiring->isWatched("Origin.OFR.50.4"));
    EXPECT_EQ(shown->table()->rowCount(), 3);
    const std::vector<WatchItem> items = WatchStore(dataFolder.string()).items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items[0].target); // a watched game keeps its own target
    EXPECT_EQ(items[2].target, 30.5);
}

TEST_F(WatchWindowTest, WithoutANotificationServiceTheAlertIsNotedInTheStatusLine) {
    // No session bus for this program: the alert has nowhere to go but the window.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
    const std::vector<std::string> ids = addGames(1);
    select({0});
    wiring->addAction()->trigger();
    ASSERT_TRUE(pumpUntil([&] { return !wiring->checking(); })); // the new game's own check
    ASSERT_TRUE(WatchStore(dataFolder.string()).setTarget(ids[0], 99999.0));
    window->setControlText("status", "");
    ASSERT_TRUE(wiring->startCheck());
    ASSERT_TRUE(pumpUntil([&] { return !wiring->checking(); }));
    const std::string status = window->controlText("status");
    EXPECT_EQ(status.rfind("降价提醒: 游戏 1: ", 0), 0u) << status;
    EXPECT_NE(status.find(": 达到目标 "), std::string::npos) << status;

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
    std::shared_ptr<PriceHistory> history = historyWiring->history();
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
    addWithoutChecking();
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
    std::shared_ptr<PriceHistory> history = historyWiring->history();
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
    addWithoutChecking();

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
    ASSERT_TRUE(answerRemoval(QStringLiteral("移出")));
    select({1});
    wiring->removeAction()->trigger();
    ASSERT_TRUE(answerRemoval(QStringLiteral("移出")));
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
    std::shared_ptr<PriceHistory> history = historyWiring->history();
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

// "提醒记录" lists each alert of the watch list with its time, game, words and delivery: an
// alert no notification service took waits (待发送), and the next check that still finds it
// true keeps it waiting as the one row it is.
TEST_F(WatchWindowTest, TheAlertLogListsEachAlertWithItsDelivery) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); // no notification service for this program
    ::unsetenv("DISPLAY");
    const std::vector<std::string> ids = addGames(2);
    select({0, 1});
    addWithoutChecking();
    ASSERT_TRUE(WatchStore(dataFolder.string()).setTarget(ids[1], 99999.0));
    wiring->openAction()->trigger();
    WatchWindow* shown = wiring->watchWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(waitForFigures());
    const QTableWidget* log = shown->alertLog()->table();
    EXPECT_TRUE(shown->alertLog()->isVisible());
    EXPECT_EQ(shown->alertLog()->title(), QStringLiteral("提醒记录"));
    EXPECT_EQ(log->rowCount(), 0);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        shown->checkButton()->click();
        ASSERT_TRUE(waitForFigures());
        ASSERT_EQ(log->rowCount(), 1);
        const auto cell = [log](int column) { return log->item(0, column)->text(); };
        EXPECT_EQ(cell(AlertLogView::Game), QStringLiteral("游戏 2"));
        EXPECT_TRUE(cell(AlertLogView::Text).startsWith(QStringLiteral("达到目标 ")))
            << cell(AlertLogView::Text).toStdString();
        EXPECT_EQ(cell(AlertLogView::State), QStringLiteral("待发送"));
        EXPECT_EQ(cell(AlertLogView::Time).size(), 16) << cell(AlertLogView::Time).toStdString();
    }
    // Removing the game leaves its alert in the log with nothing left to send.
    ASSERT_TRUE(WatchStore(dataFolder.string()).remove(ids[1]));
    shown->close();
    wiring->openAction()->trigger();
    ASSERT_TRUE(waitForFigures());
    ASSERT_EQ(log->rowCount(), 1);
    EXPECT_EQ(log->item(0, AlertLogView::State)->text(), QStringLiteral("已过期"));
}

} // namespace
} // namespace pricewren
