// The watch window on a real X server (Xvfb, started by the test's command) at the screen size
// and scale factor the test is registered with: filled with long names and prices, it opens
// inside the screen over a main window, its columns show every text whole, and what does not fit
// scrolls.

#include "app/program_start.h"
#include "tests/platform/test_app.h"
#include "ui/main_window.h"
#include "ui/watch_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace pricewren {
namespace {

bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

// Checked games as a check leaves them: long names, a price in a currency of many digits, a
// historical low with its date, a change, some targets and badges.
std::vector<CheckedGame> checkedGames(int count) {
    std::vector<CheckedGame> games;
    for (int n = 1; n <= count; ++n) {
        CheckedGame game;
        game.item.offerId = "Origin.OFR.50." + std::to_string(n);
        game.item.name = "质量效应:传奇版 豪华数字内容合集 第 " + std::to_string(n) + " 部";
        if (n % 3 == 0) {
            game.item.target = 12345.67;
        }
        game.item.lastCheckedMs = 1'765'000'000'000 + n * 60'000LL;
        game.item.lastAskedMs = game.item.lastCheckedMs;
        WatchPrice now;
        now.region = 5; // 日本
        now.yuan = 30.88 + n;
        now.priceText = "442775.36";
        now.currency = "JPY";
        now.timeMs = *game.item.lastCheckedMs;
        game.verdict.cheapestNow = now;
        WatchPrice low = now;
        low.region = 22; // 越南
        low.yuan = 9.99;
        low.timeMs = 1'700'000'000'000;
        game.verdict.historicalLow = low;
        game.verdict.changePercent = -41.2;
        game.verdict.atHistoricalLow = n % 2 == 0;
        games.push_back(std::move(game));
    }
    return games;
}

class WatchWindowOnScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::testApp();
        setUpApplication();
    }
    test::UsesApp app_;
};

TEST_F(WatchWindowOnScreenTest, OpensInsideTheScreenWithEveryTextWhole) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    MainWindow main;
    main.showAndActivate();
    ASSERT_TRUE(waitFor([&] { return main.isVisible() && main.windowHandle()->isExposed(); }));

    WatchWindow watch(&main);
    watch.showGames(checkedGames(40));
    watch.placeOver(main);
    watch.show();
    ASSERT_TRUE(waitFor([&] { return watch.windowHandle()->isExposed(); }));
    EXPECT_TRUE(area.contains(watch.frameGeometry()))
        << watch.frameGeometry().x() << "," << watch.frameGeometry().y() << " "
        << watch.frameGeometry().width() << "x" << watch.frameGeometry().height() << " on "
        << area.width() << "x" << area.height();

    QTableWidget* table = watch.table();
    const QFontMetrics metrics(table->font());
    const int margins =
        2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    for (int c = 0; c < WatchWindow::ColumnCount; ++c) {
        for (int r = 0; r < table->rowCount(); ++r) {
            const QString text = table->item(r, c)->text();
            ASSERT_GE(table->columnWidth(c), metrics.horizontalAdvance(text) + margins)
                << "column " << c << ": " << text.toStdString();
        }
    }
    // Forty rows never fit a screenful: the rest scrolls. The columns do fit: nothing scrolls
    // sideways.
    EXPECT_GT(table->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
    // The window shows at least a few rows.
    EXPECT_GE(table->viewport()->height(), 4 * table->verticalHeader()->defaultSectionSize());

    // A main window moved low on the screen: the watch window opened again still lies inside.
    watch.hide();
    main.move(area.left() + area.width() / 3, area.top() + area.height() / 2);
    ASSERT_TRUE(waitFor([&] { return main.pos().y() > area.top(); }));
    watch.placeOver(main);
    watch.show();
    ASSERT_TRUE(waitFor([&] { return watch.windowHandle()->isExposed(); }));
    EXPECT_TRUE(area.contains(watch.frameGeometry()));
}

} // namespace
} // namespace pricewren
