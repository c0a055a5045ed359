#include "app/background_work.h"
#include "app/feature_wiring.h"
#include "app/list_wiring.h"
#include "listui/sort_game_list.h"
#include "listui/sort_row_keys.h"
#include "tests/platform/test_app.h"
#include "ui/game_list_model.h"
#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

const QColor grey(192, 192, 192);
const QColor orange(235, 106, 56);

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Processes events until the condition holds or two seconds have passed.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

void send(QObject* to, QEvent::Type type) {
    QFocusEvent event(type, Qt::OtherFocusReason);
    QApplication::sendEvent(to, &event);
}

void pressKey(QObject* to, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(to, &release);
}

class ListInteractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        wireListInteraction(window);
        box = qobject_cast<QLineEdit*>(window.control(searchBoxName));
        selector = qobject_cast<QComboBox*>(window.control(sortSelectorName));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(selector, nullptr);
    }

    // 200 rows: enough to scroll. Row i: id "r<i>", dated day i of 2000, two of them named
    // 戰地風雲 in traditional characters.
    void fillRows() {
        std::vector<GameRow> rows;
        for (int i = 0; i < 200; ++i) {
            GameRow row;
            row[column::offerId] = "r" + std::to_string(i);
            row[column::typeLabel] = i % 3 == 0 ? "本体(S)" : "DLC";
            row[column::itemName] = "ITEM_" + std::to_string(i);
            row[column::displayName] = i == 150 || i == 170 ? "戰地風雲 " + std::to_string(i)
                                                            : "Game " + std::to_string(i);
            const int day = 1 + i % 28;
            const int month = 1 + i / 28;
            row[column::releaseDate] = "2000-" + std::string(month < 10 ? "0" : "") +
                                       std::to_string(month) + "-" +
                                       std::string(day < 10 ? "0" : "") + std::to_string(day);
            rows.push_back(row);
        }
        list.appendRows(std::move(rows));
    }

    std::string idAt(int row) { return list.cell(row, column::offerId); }

    void scrollToBottom() {
        QScrollBar* bar = window.gameListView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        ASSERT_GT(bar->value(), 0);
    }
    int scrollPosition() { return window.gameListView()->verticalScrollBar()->value(); }

    test::UsesApp app_;
    MainWindow window;
    GameList& list = window.gameList();
    QLineEdit* box = nullptr;
    QComboBox* selector = nullptr;
};

TEST_F(ListInteractionTest, TheHintLeavesOnFocusAndComesBackWhenTheBoxIsLeftEmpty) {
    struct Step {
        const char* what;
        QEvent::Type event; // QEvent::None: only the text is typed
        QString typed;
        QString text;
        QColor colour;
    };
    const QString hint = q(searchHint);
    const std::vector<Step> steps = {
        {"as made", QEvent::None, hint, hint, grey},
        {"focus removes the hint", QEvent::FocusIn, {}, QString(), orange},
        {"left empty: the hint is back", QEvent::FocusOut, {}, hint, grey},
        {"focus again", QEvent::FocusIn, {}, QString(), orange},
        {"typing", QEvent::None, QStringLiteral("abc"), QStringLiteral("abc"), orange},
        {"left with text: the text stays", QEvent::FocusOut, {}, QStringLiteral("abc"), orange},
        {"focus on a text that is not the hint keeps it",
         QEvent::FocusIn,
         {},
         QStringLiteral("abc"),
         orange},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.event == QEvent::None) {
            box->setText(step.typed);
        } else {
            send(box, step.event);
        }
        EXPECT_EQ(box->text(), step.text);
        EXPECT_EQ(box->palette().color(QPalette::Active, QPalette::Text), step.colour);
        EXPECT_EQ(box->palette().color(QPalette::Inactive, QPalette::Text), step.colour);
    }
}

TEST_F(ListInteractionTest, EnterSearchesSelectsAndShowsTheTop) {
    fillRows();
    window.show();
    scrollToBottom();
    send(box, QEvent::FocusIn);
    box->setText(QStringLiteral("战地风云"));
    pressKey(box, Qt::Key_Return);

    EXPECT_EQ(list.selectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(idAt(0), "r150");
    EXPECT_EQ(idAt(1), "r170");
    EXPECT_EQ(idAt(2), "r0");
    EXPECT_EQ(list.cell(0, column::searchRank), "1");
    EXPECT_EQ(list.cell(2, column::searchRank), "999");
    EXPECT_EQ(scrollPosition(), 0);
}

TEST_F(ListInteractionTest, ASearchTellsHowManyMatchedAndMakesTheFirstMatchCurrent) {
    struct Case {
        const char* typed;
        const char* status;
        const char* currentId; // nullptr: the current row stays where it was; "": any match
    };
    const Case cases[] = {
        {"战地风云", "找到 2 个匹配的游戏", "r150"},
        {"ITEM_199", "找到 1 个匹配的游戏", "r199"},
        {"no such game", "未找到匹配的游戏", nullptr},
        // Game 1, 10 to 19 and 100 to 199, but for the two named 戰地風雲.
        {"game 1", "找到 109 个匹配的游戏", ""},
    };
    fillRows();
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        window.setControlText(statusBarLabel, "");
        list.setCurrentRow(7);
        const std::string currentBefore = idAt(list.currentRow());
        send(box, QEvent::FocusIn);
        box->setText(q(c.typed));
        pressKey(box, Qt::Key_Return);
        EXPECT_EQ(window.controlText(statusBarLabel), c.status);
        EXPECT_EQ(window.controlText("price"), "") << "the ranking line is not the status bar";
        if (c.currentId != nullptr) {
            EXPECT_EQ(list.currentRow(), 0);
            if (*c.currentId != '\0') {
                EXPECT_EQ(idAt(list.currentRow()), c.currentId);
            }
            EXPECT_TRUE(list.isRowSelected(0));
        } else {
            EXPECT_EQ(idAt(list.currentRow()), currentBefore);
        }
    }
}

TEST_F(ListInteractionTest, TheHintIsNeverSearched) {
    fillRows();
    list.selectRow(5);
    // Enter in the box: the focus has already taken the hint away, so the search is empty.
    send(box, QEvent::FocusIn);
    pressKey(box, Qt::Key_Return);
    EXPECT_TRUE(list.selectedRows().empty());
    EXPECT_EQ(idAt(0), "r0") << "an empty search keeps the order";
    EXPECT_EQ(list.cell(0, column::searchRank), "999");
}

TEST_F(ListInteractionTest, ChoosingAnOrderInTheDropDownSortsAndShowsTheTop) {
    fillRows();
    window.show();
    list.selectRow(10);
    list.setCurrentRow(20);
    scrollToBottom();
    ASSERT_EQ(selector->currentIndex(), 3);

    selector->showPopup();
    ASSERT_TRUE(waitFor([&] { return selector->view()->isVisible(); }));
    QAbstractItemView* items = selector->view();
    items->setCurrentIndex(items->model()->index(0, 0)); // "按发行日期排序"
    pressKey(items, Qt::Key_Return);

    ASSERT_TRUE(waitFor([&] { return idAt(0) == "r199"; })) << idAt(0);
    EXPECT_EQ(selector->currentIndex(), 0);
    EXPECT_EQ(idAt(199), "r0");
    EXPECT_EQ(scrollPosition(), 0);
    ASSERT_EQ(list.selectedRows().size(), 1U);
    EXPECT_EQ(idAt(list.selectedRows()[0]), "r10");
    EXPECT_EQ(idAt(list.currentRow()), "r20");
}

TEST_F(ListInteractionTest, ClosingTheDropDownOnTheSameChoiceSortsAgain) {
    fillRows();
    window.show();
    selector->setCurrentIndex(0);
    sortGameList(window);
    ASSERT_EQ(idAt(0), "r199");

    // Another order puts other rows on top, then the same choice is closed unchanged.
    searchGameList(window, "战地风云");
    ASSERT_EQ(idAt(0), "r170");
    scrollToBottom();
    selector->showPopup();
    ASSERT_TRUE(waitFor([&] { return selector->view()->isVisible(); }));
    selector->hidePopup();

    EXPECT_TRUE(waitFor([&] { return idAt(0) == "r199"; })) << idAt(0);
    EXPECT_EQ(selector->currentIndex(), 0);
    EXPECT_TRUE(waitFor([&] { return scrollPosition() == 0; }));
}

TEST_F(ListInteractionTest, KeysOfListedRowsAreMadeAheadAndRemadeWhenANameChanges) {
    fillRows();
    RowKeyStore& keys = listKeyStore(window);
    ASSERT_TRUE(waitFor([&] { return keys.size() == 200; })) << keys.size();

    const int row = list.findRow("r42", column::offerId);
    list.setCell(row, column::displayName, "Apex Legends");
    searchGameList(window, "apex");
    ASSERT_EQ(list.selectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(idAt(0), "r42");
}

// The worker ranks the names of listed rows once it has made their keys. A row renamed after
// that is placed by its new name until the worker has ranked it too; either way the order is
// the one the rows' names give.
TEST_F(ListInteractionTest, TheNameOrderFollowsRankedAndRenamedRowsAlike) {
    fillRows();
    RowKeyStore& keys = listKeyStore(window);
    ASSERT_TRUE(waitFor([&] { return !listKeysInTheMaking(window) && keys.namesRanked(); }));
    ASSERT_EQ(keys.size(), 200U);

    list.setCell(list.findRow("r42", column::offerId), column::displayName, "Apex Legends");
    list.setCell(list.findRow("r7", column::offerId), column::displayName, "戰地風雲 7");
    const auto idsByNames = [&] {
        std::vector<RowKeySource> rows;
        for (int row = 0; row < list.rowCount(); ++row) {
            rows.push_back({idAt(row), list.cell(row, column::typeLabel),
                            list.cell(row, column::itemName), list.cell(row, column::displayName),
                            list.cell(row, column::releaseDate)});
        }
        std::vector<std::string> ids;
        for (int row : sortedRowOrder(ListOrder::name, rows)) {
            ids.push_back(rows[static_cast<std::size_t>(row)].offerId);
        }
        return ids;
    };
    const auto listedIds = [&] {
        std::vector<std::string> ids;
        for (int row = 0; row < list.rowCount(); ++row) {
            ids.push_back(idAt(row));
        }
        return ids;
    };
    const std::vector<std::string> expected = idsByNames();
    selector->setCurrentIndex(2);
    sortGameList(window);
    ASSERT_TRUE(waitFor([&] { return !listWorkPending(window); }));
    EXPECT_EQ(listedIds(), expected);
    EXPECT_EQ(idAt(0), "r42");
    EXPECT_EQ(idAt(199), "r7") << "the three 战地风云 last, by their names: 150, 170, 7";

    // Once the renamed rows are ranked too, the same order from the date order.
    ASSERT_TRUE(waitFor([&] { return !listKeysInTheMaking(window) && keys.namesRanked(); }));
    selector->setCurrentIndex(0);
    sortGameList(window);
    selector->setCurrentIndex(2);
    sortGameList(window);
    ASSERT_TRUE(waitFor([&] { return !listWorkPending(window); }));
    EXPECT_EQ(listedIds(), expected);
}

// Many rows listed at once: their keys are made on the wiring's worker. An order and a search
// asked for meanwhile run, in the order asked, once the keys are there.
TEST_F(ListInteractionTest, AnOrderAndASearchRightAfterAListingRunInTheirOrder) {
    std::vector<GameRow> rows;
    for (int i = 0; i < 3000; ++i) {
        GameRow row;
        row[column::offerId] = "m" + std::to_string(i);
        row[column::displayName] = i % 1000 == 5 ? "戰地風雲 " + std::to_string(i) : "Game";
        row[column::releaseDate] =
            "2001-01-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28);
        rows.push_back(row);
    }
    list.appendRows(std::move(rows));
    selector->setCurrentIndex(0);
    sortGameList(window);
    searchGameList(window, "战地风云");
    ASSERT_TRUE(waitFor([&] { return !listWorkPending(window); }));

    // The search came last: its three matches on top, in the date order the sort left.
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(idAt(0), "m1005"); // 26 January
    EXPECT_EQ(idAt(1), "m2005"); // 18 January
    EXPECT_EQ(idAt(2), "m5");    // 6 January
    EXPECT_EQ(list.cell(3, column::releaseDate), "2001-01-28");
    EXPECT_EQ(list.cell(2999, column::releaseDate), "2001-01-01");
    EXPECT_EQ(list.cell(0, column::searchRank), "1");
    EXPECT_EQ(list.cell(3, column::searchRank), "999");
}

// Rows listed one at a time carry no tags: an order over many of them has their cells read a
// part at a time, their keys made on the worker, and then runs.
TEST_F(ListInteractionTest, AnOrderOverManyRowsWithoutKeysRunsOnceTheirKeysAreMade) {
    constexpr int count = 2500;
    for (int i = 0; i < count; ++i) {
        const int row = list.insertRow("n" + std::to_string(i));
        list.setCell(row, column::releaseDate, std::to_string(2000 + i % 20) + "-06-01");
    }
    selector->setCurrentIndex(0);
    sortGameList(window);
    ASSERT_TRUE(waitFor([&] { return !listWorkPending(window); }));

    EXPECT_EQ(listKeyStore(window).size(), static_cast<std::size_t>(count));
    EXPECT_EQ(idAt(0), "n19") << "the first of the newest, the order being stable";
    EXPECT_EQ(idAt(count - 1), "n2480");
    for (int row = 1; row < count; ++row) {
        ASSERT_GE(list.cell(row - 1, column::releaseDate), list.cell(row, column::releaseDate))
            << row;
    }
}

// A key cell that changes while the keys of a listing are being made: the keys made from the
// cells read before are dropped, and the order goes by the new cell.
TEST_F(ListInteractionTest, ARowChangedWhileItsKeysAreMadeSortsByItsNewCells) {
    constexpr int count = 3000;
    std::vector<GameRow> rows(count);
    for (int i = 0; i < count; ++i) {
        rows[static_cast<std::size_t>(i)][column::offerId] = "k" + std::to_string(i);
        rows[static_cast<std::size_t>(i)][column::releaseDate] = "2001-01-01";
    }
    list.appendRows(std::move(rows));
    list.setCell(list.findRow("k7", column::offerId), column::releaseDate, "2030-01-01");
    selector->setCurrentIndex(0);
    sortGameList(window);
    ASSERT_TRUE(waitFor([&] { return !listWorkPending(window); }));

    EXPECT_EQ(idAt(0), "k7");
    EXPECT_EQ(idAt(1), "k0");
    EXPECT_EQ(listKeyStore(window).size(), static_cast<std::size_t>(count));
}

// The window takes the key worker with it, even while it is making keys.
TEST(ListWiringLifetime, TheKeyWorkerEndsWithTheWindow) {
    test::UsesApp app;
    const int before = BackgroundWork::runningCount();
    {
        MainWindow window;
        wireListInteraction(window);
        std::vector<GameRow> rows(5000);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i][column::offerId] = "w" + std::to_string(i);
            rows[i][column::displayName] = "戰地風雲 " + std::to_string(i);
        }
        window.gameList().appendRows(std::move(rows));
        sortGameList(window);
    }
    EXPECT_EQ(BackgroundWork::runningCount(), before);
}

} // namespace
} // namespace pricewren
