// The price query on the real main window (offscreen), wired as the program wires it, against the
// demo store on loopback: a switch of the display mode redraws every priced row in one mode and
// the columns fit; a query that reaches no store says so and greys the prices it could not bring;
// a query can be cancelled while the list stays open; the search box covers no row's prices.

#include "app/feature_wiring.h"
#include "app/price_query_wiring.h"
#include "app/rate_wiring.h"
#include "listui/selection_details.h"
#include "prices/price_age.h"
#include "prices/price_cells.h"
#include "prices/price_table_snapshot.h"
#include "support/core/numbers.h"
#include "tests/prices/price_store_fixture.h"
#include "ui/game_list_model.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace pricewren {
namespace {

using testing::PriceStoreTest;

template <typename Condition> bool pumpUntil(Condition done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Runs the event loop for a while: work the window does a slice at a time gets done.
void settle(int ms = 300) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

class PriceQueryWindowTest : public PriceStoreTest {
protected:
    void SetUp() override {
        PriceStoreTest::SetUp();
        // Fresh globals, and the table readers see as fresh as they are.
        publishPriceTableSnapshot({});
        window = std::make_unique<MainWindow>();
        wirePriceQuery(*window);
        for (const Region& region : regionTable()) {
            rateUpdaterOf(*window).setRate(static_cast<std::size_t>(region.index - 1), "4.5");
        }
        std::vector<GameRow> rows(12);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i][column::offerId] = "Origin.OFR.50." + formatInteger(400 + static_cast<int>(i));
            rows[i][column::displayName] = "Game " + formatInteger(static_cast<int>(i));
            ids.push_back(rows[i][column::offerId]);
        }
        window->gameList().appendRows(std::move(rows));
        window->show();
    }
    void TearDown() override {
        window.reset();
        PriceStoreTest::TearDown();
    }

    // Selects exactly the rows, makes the first current and queries them as the menu does.
    void query(const std::vector<int>& rows) {
        GameList& list = window->gameList();
        for (int row : list.selectedRows()) {
            list.deselectRow(row);
        }
        for (int row : rows) {
            list.selectRow(row);
        }
        list.setCurrentRow(rows.front());
        window->queryPricesAction()->trigger();
    }
    void queryAndWait(const std::vector<int>& rows) {
        query(rows);
        ASSERT_TRUE(pumpUntil([] { return !priceQueryRunning(); }));
    }

    void choose(const char* mode) {
        auto* button = qobject_cast<QRadioButton*>(window->control(mode));
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_TRUE(button->isChecked());
    }

    const PriceRecord* recordOf(const std::string& id) const {
        for (const PriceRecord& record : globals().priceTable) {
            if (record.offerId == id) {
                return &record;
            }
        }
        return nullptr;
    }

    // Every priced row's 23 cells are its kept prices in the mode; unpriced rows are empty.
    void expectEveryRowIn(DisplayMode mode) {
        for (std::size_t row = 0; row < ids.size(); ++row) {
            const PriceRecord* record = recordOf(ids[row]);
            for (const Region& region : regionTable()) {
                // A region that answered without the offer does not sell it.
                const std::string want =
                    record == nullptr ? std::string()
                    : isNotSold(*record, region.index)
                        ? std::string(notSoldText)
                        : priceCellText(mode, record->prices[region.index - 1], 4.5);
                EXPECT_EQ(window->gameList().cell(static_cast<int>(row), region.priceColumn), want)
                    << "row " << row << " " << region.countryCode;
            }
        }
    }

    // Every price cell's text fits its column as drawn (bold, the cheapest's font).
    void expectPriceColumnsFit() {
        QTreeView* view = window->gameListView();
        QFont bold = view->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const int margin =
            view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        for (int c = column::firstPrice; c <= column::lastPrice; ++c) {
            const int room = view->header()->sectionSize(c) - 2 * margin;
            for (std::size_t row = 0; row < ids.size(); ++row) {
                const std::string text = window->gameList().cell(static_cast<int>(row), c);
                EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text)), room)
                    << "row " << row << " column " << c << " cut: " << text;
            }
        }
    }

    QVariant cellData(int row, int column, int role) const {
        const GameListModel& model = window->gameListModel();
        return model.data(model.index(row, column), role);
    }

    QPushButton* cancelButton() const {
        return qobject_cast<QPushButton*>(window->control(cancelQueryButtonName));
    }

    std::vector<std::string> ids;
    std::unique_ptr<MainWindow> window;
};

// A row priced in one mode and another priced after a switch: one mode in every column, the one
// chosen last, and every text fits its column.
TEST_F(PriceQueryWindowTest, ADisplayModeSwitchRedrawsEveryPricedRowInOneMode) {
    queryAndWait({0, 1, 2});
    expectEveryRowIn(DisplayMode::RmbOnly);

    choose("sourceonly");
    expectEveryRowIn(DisplayMode::SourceOnly);
    queryAndWait({3, 4, 5});
    expectEveryRowIn(DisplayMode::SourceOnly);

    for (const auto& [name, mode] : {std::pair{"sourceandrmb", DisplayMode::SourceAndRmb},
                                     std::pair{"rmbonly", DisplayMode::RmbOnly},
                                     std::pair{"sourceonly", DisplayMode::SourceOnly}}) {
        SCOPED_TRACE(name);
        choose(name);
        expectEveryRowIn(mode);
        settle();
        expectPriceColumnsFit();
    }
}

// The display mode changed while a run was out: its cells come in the mode chosen now.
TEST_F(PriceQueryWindowTest, ARunEndingAfterAModeSwitchWritesTheModeChosenNow) {
    store->setRatingDelay(400);
    query({0, 1});
    choose("sourceandrmb");
    ASSERT_TRUE(pumpUntil([] { return !priceQueryRunning(); }));
    expectEveryRowIn(DisplayMode::SourceAndRmb);
}

// The store stopped: the status bar says the query failed, the prices shown stay but are greyed
// with the time of their own query, and the ranking says it rests on them. The store back, the
// next query makes them current again.
TEST_F(PriceQueryWindowTest, AQueryThatReachesNoStoreSaysSoAndGreysTheOlderPrices) {
    queryAndWait({0, 1, 2});
    ASSERT_TRUE(window->controlText("status").starts_with("已查询 3 个游戏 · 23 区 · 用时 "))
        << window->controlText("status");
    std::vector<std::string> before;
    for (int row = 0; row < 3; ++row) {
        for (int c = column::firstPrice; c <= column::lastPrice; ++c) {
            before.push_back(window->gameList().cell(row, c));
            EXPECT_FALSE(cellData(row, c, Qt::ForegroundRole).isValid());
        }
    }

    const int port = store->httpsPort();
    store->stop();
    queryAndWait({0, 1, 2});

    EXPECT_EQ(window->controlText("status"), "价格查询失败: 无法连接商店 · 灰色为旧价格");
    int greyed = 0;
    std::size_t at = 0;
    for (int row = 0; row < 3; ++row) {
        for (int c = column::firstPrice; c <= column::lastPrice; ++c, ++at) {
            const std::string text = window->gameList().cell(row, c);
            EXPECT_EQ(text, before[at]); // the prices stay
            // A region that left the game out shows no price: nothing older to grey there.
            const PriceRecord* record = recordOf(ids[static_cast<std::size_t>(row)]);
            ASSERT_NE(record, nullptr);
            if (record->prices[static_cast<std::size_t>(c - column::firstPrice)].empty()) {
                EXPECT_FALSE(cellData(row, c, Qt::ForegroundRole).isValid()) << row << " " << c;
                continue;
            }
            EXPECT_TRUE(cellData(row, c, Qt::ForegroundRole).isValid()) << row << " " << c;
            const QString tip = cellData(row, c, Qt::ToolTipRole).toString();
            EXPECT_TRUE(tip.contains(QString::fromUtf8("旧价格: 查询于 "))) << tip.toStdString();
            greyed += 1;
        }
    }
    EXPECT_GT(greyed, 0);
    EXPECT_TRUE(window->controlText("price").starts_with("旧价格(查询于 "))
        << window->controlText("price");
    EXPECT_TRUE(window->gameListView()->isEnabled());

    ASSERT_TRUE(store->start((folder / "ca.pem").string(), port));
    queryAndWait({0, 1, 2});
    EXPECT_TRUE(window->controlText("status").starts_with("已查询 3 个游戏 · 23 区 · 用时 "))
        << window->controlText("status");
    for (int row = 0; row < 3; ++row) {
        for (int c = column::firstPrice; c <= column::lastPrice; ++c) {
            EXPECT_FALSE(cellData(row, c, Qt::ForegroundRole).isValid()) << row << " " << c;
        }
    }
    EXPECT_FALSE(window->controlText("price").starts_with("旧价格"));
}

// While a query waits for a slow region the list stays open and 取消 is offered; 取消 ends the
// query at once: what came is shown, the slow region keeps its older prices, greyed.
TEST_F(PriceQueryWindowTest, CancelEndsAQueryWhileTheListStaysOpen) {
    QPushButton* cancel = cancelButton();
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isHidden());
    queryAndWait({0, 1});
    EXPECT_TRUE(cancel->isHidden());

    store->setRegionDelay("JP", 120000);
    query({0, 1});
    ASSERT_TRUE(
        pumpUntil([&] { return window->controlText("status") == "正在查询 日本 区域的价格"; }));
    EXPECT_FALSE(cancel->isHidden());
    EXPECT_TRUE(window->gameListView()->isEnabled());
    EXPECT_FALSE(window->queryPricesAction()->isEnabled()); // one query at a time
    EXPECT_FALSE(window->queryByAddressAction()->isEnabled());

    cancel->click();
    // Well before the slow region would answer.
    ASSERT_TRUE(pumpUntil([] { return !priceQueryRunning(); }, 20000));
    const std::string status = window->controlText("status");
    EXPECT_TRUE(status.starts_with("价格查询已取消 · 已查询 2 个游戏 · 22 区 · 用时 ")) << status;
    EXPECT_TRUE(status.ends_with(" · 灰色为旧价格")) << status;
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_TRUE(window->queryPricesAction()->isEnabled());
    const int japan = regionAt(5)->priceColumn;
    for (int row = 0; row < 2; ++row) {
        for (int c = column::firstPrice; c <= column::lastPrice; ++c) {
            const bool older = c == japan && !window->gameList().cell(row, c).empty();
            EXPECT_EQ(cellData(row, c, Qt::ForegroundRole).isValid(), older) << row << " " << c;
        }
    }
    store->setRegionDelay("JP", 0);
}

// Wherever the list is scrolled, the search box in its lower right corner lies over no row's
// price cells.
TEST_F(PriceQueryWindowTest, TheSearchBoxCoversNoRowsPriceCells) {
    std::vector<GameRow> more(300);
    for (std::size_t i = 0; i < more.size(); ++i) {
        more[i][column::offerId] = "more" + formatInteger(static_cast<int>(i));
        for (int c = column::firstPrice; c <= column::lastPrice; ++c) {
            more[i][static_cast<std::size_t>(c)] = "123.45";
        }
    }
    window->gameList().appendRows(std::move(more));
    settle(100);
    QTreeView* view = window->gameListView();
    QWidget* search = window->control("编辑框1");
    ASSERT_NE(search, nullptr);
    const QRect box(search->mapTo(window.get(), QPoint(0, 0)), search->size());
    QScrollBar* down = view->verticalScrollBar();
    QScrollBar* across = view->horizontalScrollBar();
    int checked = 0;
    for (int across_at : {across->minimum(), across->maximum()}) {
        for (int down_at :
             {down->minimum(), (down->minimum() + down->maximum()) / 2, down->maximum()}) {
            across->setValue(across_at);
            down->setValue(down_at);
            settle(50);
            const int rows = view->model()->rowCount();
            for (int row = 0; row < rows; ++row) {
                for (int c = column::firstPrice; c <= column::lastPrice; ++c) {
                    const QRect cell = view->visualRect(view->model()->index(row, c));
                    const QRect shown = cell.intersected(view->viewport()->rect());
                    if (shown.isEmpty()) {
                        continue;
                    }
                    const QRect inWindow(view->viewport()->mapTo(window.get(), shown.topLeft()),
                                         shown.size());
                    EXPECT_FALSE(inWindow.intersects(box))
                        << "row " << row << " column " << c << " lies under the search box";
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
    // The last row can still be scrolled wholly into view.
    across->setValue(across->minimum());
    down->setValue(down->maximum());
    settle(50);
    const QRect last = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 1));
    EXPECT_TRUE(view->viewport()->rect().contains(last));
}

} // namespace
} // namespace pricewren
