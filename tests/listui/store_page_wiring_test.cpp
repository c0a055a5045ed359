// The real main window (offscreen): the query menu pops up over the game list, each of its
// items acts, and a new current row shows its details.

#include "app/feature_wiring.h"
#include "app/rate_wiring.h"
#include "platform/platform.h"
#include "prices/price_table_snapshot.h"
#include "support/globals/program_globals.h"
#include "support/http/endpoints.h"
#include "tests/platform/test_app.h"
#include "ui/game_list_model.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeView>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

// Builds a real main window with the price query wired in, two list rows under one offer id, one
// kept price and one rate. Hooks capture messages, input prompts and opened URLs instead of
// showing dialogs or a browser.
class WiredWindowTest : public ::testing::Test, public test::UsesApp {
protected:
    void SetUp() override {
        setUpGlobals();
        ui::setMessageHook([this](const ui::MessageRecord& m) { messages.push_back(m.text); });
        // Answers every prompt with an empty string; the tests check only which prompt was asked.
        ui::setInputHook([this](std::string_view prompt, std::string_view) {
            prompts.emplace_back(prompt);
            return std::string();
        });
        platform::setOpenUrlHook([this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        });
        // The endpoint has no port, so the expected addresses carry none.
        overrideEndpoint(Service::StoreWeb, Endpoint{"https", "store.example.test"});
        window = std::make_unique<MainWindow>();
        wirePriceQuery(*window);
        GameList& list = window->gameList();
        for (const char* path : {"/a/one", "/b/two"}) {
            // Both rows share one offer id, so the single price record below serves both.
            const int row = list.insertRow("Origin.OFR.50.1");
            list.setCell(row, column::offerPath, path);
            // path + 3 skips the "/a/" or "/b/" prefix, which leaves "one" and "two" as the names.
            list.setCell(row, column::displayName, path + 3);
            list.setCell(row, column::firstPrice, "12 (3)");
        }
        // The row's ranking comes from the kept prices and the rates, not from the cells' texts:
        // Taiwan's 12 at 4 to the yuan is 3 yuan, as the cells say.
        PriceRecord record;
        record.offerId = "Origin.OFR.50.1";
        record.prices[0] = "12";
        record.askedAt = record.receivedAt[0] = std::chrono::system_clock::now();
        publishPriceTableSnapshot({record});
        rateUpdaterOf(*window).setRate(0, "4");
        window->show();
    }
    // Undoes SetUp with the window first, then the hooks, endpoints, the published snapshot and
    // the globals, so no hook writes into a fixture that is gone.
    void TearDown() override {
        window.reset();
        ui::setMessageHook(nullptr);
        ui::setInputHook(nullptr);
        platform::setOpenUrlHook(nullptr);
        resetEndpoints();
        publishPriceTableSnapshot({});
        tearDownGlobals();
    }

    std::unique_ptr<MainWindow> window;
    std::vector<std::string> messages;
    std::vector<std::string> prompts;
    std::vector<std::string> opened;
};

TEST_F(WiredWindowTest, ARightClickAnywhereOnTheListPopsUpTheQueryMenu) {
    QTreeView* view = window->gameListView();
    // One point lies on a row's cell and one in the empty area below the rows; both must open the
    // menu.
    const QPoint places[] = {view->visualRect(window->gameListModel().index(1, 2)).center(),
                             QPoint(view->viewport()->width() - 5,
                                    view->viewport()->height() - 5)}; // below the last row
    for (const QPoint& at : places) {
        // The menu is hidden first, so being visible after the event shows that this event opened
        // it.
        window->queryMenu()->hide();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        EXPECT_TRUE(window->queryMenu()->isVisible());
        window->queryMenu()->hide();
    }
    QStringList items;
    for (QAction* action : window->queryMenu()->actions()) {
        // Separators become "-", so the expected list pins down both the item texts and their
        // order.
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("查询选中游戏的价格"),
                                  QString::fromUtf8("输入网址查询"), QStringLiteral("-"),
                                  QString::fromUtf8("在网页中查看")}));
}

TEST_F(WiredWindowTest, EachItemActs) {
    // Row 1's path is "/b/two", which is what the store address appends.
    window->gameList().setCurrentRow(1);
    window->openStorePageAction()->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example.test/usa/zh-tw/store/b/two"});

    window->queryByAddressAction()->trigger();
    EXPECT_EQ(prompts, std::vector<std::string>{"请输入需要查询的游戏的购买地址"});

    window->queryPricesAction()->trigger(); // the rate fields are empty
    EXPECT_EQ(messages, std::vector<std::string>{"请先更新/手动输入汇率! "});
}

TEST_F(WiredWindowTest, WithoutACurrentRowTheStorePageIsTheFrontPage) {
    // A current row of -1 means there is none, and the address falls back to the front page, as
    // for an empty path.
    window->gameList().setCurrentRow(-1);
    ASSERT_EQ(window->gameList().currentRow(), -1);
    window->openStorePageAction()->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example.test/usa/zh-tw/store"});
}

TEST_F(WiredWindowTest, ANewCurrentRowShowsItsDetails) {
    QTreeView* view = window->gameListView();
    // Row 0 is made current through the view's selection model, as a click would do. That must
    // update the group box title and the price text.
    view->selectionModel()->setCurrentIndex(window->gameListModel().index(0, 0),
                                            QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    EXPECT_EQ(window->controlText("分组框4"), "当前选中游戏的价格排序 - one");
    EXPECT_EQ(window->controlText("price"), "台湾(3) ");
    view->selectionModel()->setCurrentIndex(window->gameListModel().index(1, 0),
                                            QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    EXPECT_EQ(window->controlText("分组框4"), "当前选中游戏的价格排序 - two");
}

} // namespace
} // namespace pricewren
