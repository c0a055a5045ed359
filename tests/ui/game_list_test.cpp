/*
 * Exercises the main window's GameList through its own calls and through the Qt model behind the
 * view. It covers cell reads and writes, with out-of-range rows and columns read as empty, and
 * exact first-match search. It also covers selection and the current row, batch appends, and
 * stable sorting by per-row values. Reordering is shown to carry selection, values, tags and
 * search ranks along with each row. Change notices from column writes are checked, as is the rule
 * that a row loses its tag when a cell that describes it changes.
 */
#include "platform/platform.h"
#include "tests/platform/test_app.h"
#include "ui/game_list_model.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QTreeView>
#include <gtest/gtest.h>
#include <set>

namespace pricewren {
namespace {

class GameListTest : public ::testing::Test {
protected:
    test::UsesApp app_;

    // Every row made here has its store path set to "/path/" followed by the id, which later tests
    // read back through the view model.
    GameRow row(const std::string& id, const std::string& name) {
        GameRow cells;
        cells[column::offerId] = id;
        cells[column::displayName] = name;
        cells[column::offerPath] = "/path/" + id;
        return cells;
    }

    MainWindow window;
    // This binds to the window's list, so it must be declared after window to be initialized after
    // it.
    GameList& list = window.gameList();
};

TEST_F(GameListTest, Operations) {
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.currentRow(), -1);
    // insertRow appends and gives the new row's index: 0 for the first, 1 for the second.
    EXPECT_EQ(list.insertRow("OFB-1"), 0);
    EXPECT_EQ(list.insertRow("OFB-2"), 1);
    list.setCell(1, column::offerPath, "/store/b");
    list.setCell(1, column::firstPrice, "NT$ 990");

    struct CellCase {
        int row, column;
        const char* expected;
    };
    // Out-of-range rows and columns, including -1 and 31, read as the empty string rather than
    // failing.
    const CellCase cells[] = {
        {0, column::offerId, "OFB-1"},
        {1, column::offerPath, "/store/b"},
        {1, column::firstPrice, "NT$ 990"},
        {0, column::firstPrice, ""}, // a price never asked for
        {0, column::lastPrice, ""},
        {0, column::locales, ""}, // an offer without locales
        {5, column::offerId, ""}, // no such row
        {0, 31, ""},              // no such column
        {-1, 0, ""},
    };
    for (const CellCase& c : cells) {
        EXPECT_EQ(list.cell(c.row, c.column), c.expected) << c.row << "," << c.column;
    }

    struct FindCase {
        const char* text;
        int column, expected;
    };
    // A wrong column or a near match gives -1. The empty text matches row 0 because itemName was
    // never set on any row.
    const FindCase finds[] = {
        {"OFB-2", column::offerId, 1},     {"/store/b", column::offerPath, 1},
        {"/store", column::offerPath, -1}, // exact match only
        {"ofb-2", column::offerId, -1},    // case matters
        {"OFB-2", column::offerPath, -1},  {"OFB-1", 99, -1},
        {"", column::itemName, 0}, // empty cells equal the empty text
    };
    for (const FindCase& f : finds) {
        EXPECT_EQ(list.findRow(f.text, f.column), f.expected) << f.text;
    }
    // Writes outside the list change nothing and do not fail.
    list.setCell(7, 0, "x");
    list.setCell(0, -3, "x");
    EXPECT_EQ(list.rowCount(), 2);
}

TEST_F(GameListTest, FindRowGivesTheFirstFromTheTop) {
    list.appendRows({row("A", "x"), row("B", "dup"), row("C", "dup")});
    // B and C both hold "dup"; the search stops at B, row 1.
    EXPECT_EQ(list.findRow("dup", column::displayName), 1);
}

TEST_F(GameListTest, SelectionAndCurrentRow) {
    list.appendRows({row("A", "a"), row("B", "b"), row("C", "c"), row("D", "d")});
    // Rows are selected 3 then 1, but selectedRows lists them in ascending order; row 9 is past
    // the four rows.
    list.selectRow(3);
    list.selectRow(1);
    list.selectRow(9); // ignored
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(list.isRowSelected(3));
    EXPECT_FALSE(list.isRowSelected(0));
    EXPECT_FALSE(list.isRowSelected(-1));
    list.deselectRow(3);
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{1}));
    list.setCurrentRow(2);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{1}))
        << "the current row is not selected by it";
    // Only has to run without failing; nothing is checked after it.
    list.makeRowVisible(3);
}

TEST_F(GameListTest, AppendRowsInsertsTheBatchAtOnce) {
    list.insertRow("FIRST");
    std::vector<std::pair<int, int>> inserted;
    // Records the first and last row of each insertion notice from the model behind the view.
    QObject::connect(
        &window.gameListModel(), &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    std::vector<GameRow> batch;
    for (int i = 0; i < 500; ++i) {
        batch.push_back(row("ID" + std::to_string(i), "name" + std::to_string(i)));
    }
    list.appendRows(std::move(batch));
    // FIRST holds row 0, so the 500 new rows fill rows 1 to 500 under a single notice, not one per
    // row.
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{1, 500}}));
    EXPECT_EQ(list.rowCount(), 501);
    EXPECT_EQ(list.cell(500, column::displayName), "name499");
    // ID250 is the batch's 251st row, one below its place in the batch because FIRST comes first.
    EXPECT_EQ(list.findRow("ID250", column::offerId), 251);
    EXPECT_EQ(window.gameListView()->model()->index(500, column::offerPath).data().toString(),
              QStringLiteral("/path/ID499"));
}

TEST_F(GameListTest, StableSortKeepsSelectionAndCurrentRowOnTheirRows) {
    // Keys: A3 B1 C3 D2 E1; descending with a three-way comparator.
    const std::vector<std::pair<std::string, std::intptr_t>> rows = {
        {"A", 3}, {"B", 1}, {"C", 3}, {"D", 2}, {"E", 1}};
    std::vector<GameRow> cells;
    std::vector<std::intptr_t> values;
    for (const auto& [id, key] : rows) {
        cells.push_back(row(id, id));
        values.push_back(key);
    }
    list.appendRows(cells);
    // One sort value per row, given in row order.
    list.setItemValues(values);
    list.selectRow(1);     // B
    list.selectRow(4);     // E
    list.setCurrentRow(3); // D
    {
        // The comparator returns negative when a should come first, here the larger key.
        list.sort([](std::intptr_t a, std::intptr_t b) { return a > b ? -1 : a < b ? 1 : 0; });
    }
    std::string order;
    for (int r = 0; r < list.rowCount(); ++r) {
        order += list.cell(r, column::offerId);
    }
    EXPECT_EQ(order, "ACDBE") << "equal keys keep their order";
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{3, 4}));
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(list.cell(list.currentRow(), column::offerId), "D");
    // The values moved with their rows: sorting ascending now reverses the key groups.
    list.sort([](std::intptr_t a, std::intptr_t b) { return a < b ? -1 : a > b ? 1 : 0; });
    order.clear();
    for (int r = 0; r < list.rowCount(); ++r) {
        order += list.cell(r, column::offerId);
    }
    EXPECT_EQ(order, "BEDAC");
}

TEST_F(GameListTest, AnInconsistentComparatorKeepsEveryRow) {
    std::vector<GameRow> cells;
    for (int i = 0; i < 100; ++i) {
        cells.push_back(row(std::to_string(i), ""));
    }
    list.appendRows(cells);
    // Always answering -1 is no consistent order; the only check is that all 100 distinct ids
    // survive, with none lost or doubled.
    list.sort([](std::intptr_t, std::intptr_t) { return -1; });
    std::set<std::string> ids;
    for (int r = 0; r < list.rowCount(); ++r) {
        ids.insert(list.cell(r, column::offerId));
    }
    EXPECT_EQ(ids.size(), 100u);
}

TEST_F(GameListTest, HiddenCellsShowTheirTextAsStored) {
    GameRow ranked = row("OFB-EAST:1", "名称");
    ranked[column::searchRank] = "7"; // a rank that comes with the appended row is kept
    list.appendRows({ranked});
    EXPECT_EQ(list.cell(0, column::searchRank), "7");
    // Locales and the search rank are read through the view's model as the same text that was
    // stored.
    list.setCell(0, column::locales, "zh_TW,en_US");
    const QModelIndex locales = window.gameListView()->model()->index(0, column::locales);
    EXPECT_EQ(locales.data().toString(), QStringLiteral("zh_TW,en_US"));
    EXPECT_EQ(window.gameListView()->model()->index(0, column::displayName).data().toString(),
              QString::fromUtf8("名称"));
}

TEST_F(GameListTest, ReorderMovesRowsWithTheirSelectionValuesAndTags) {
    list.appendRows({row("A", "a"), row("B", "b")});
    list.appendRows({row("C", "c"), row("D", "d"), row("E", "e")}); // a second batch
    list.setItemValues({10, 20, 30, 40, 50});
    // A tag takes effect only when its id matches the row's offer id: row 1 is B, not X, so it
    // stays untagged.
    list.setRowTags({{0, "A", 100}, {3, "D", 400}, {1, "X", 999}}); // the last names no such row
    // The search rank is kept apart from the other cells; it moves with its row all the same.
    list.setCells({{0, column::searchRank, "1"}, {4, column::searchRank, "999"}});
    list.setCell(2, column::searchRank, "a long rank text that is not stored inline");
    list.selectRow(1);     // B
    list.selectRow(4);     // E
    list.setCurrentRow(2); // C
    // Each new row k takes old row order[k], giving E C A D B. Selected B moves to row 4, selected
    // E to row 0 and the current row C to row 1.
    list.reorderRows({4, 2, 0, 3, 1});

    EXPECT_EQ(list.columnTexts(column::offerId),
              (std::vector<std::string>{"E", "C", "A", "D", "B"}));
    EXPECT_EQ(list.columnTexts(column::displayName),
              (std::vector<std::string>{"e", "c", "a", "d", "b"}));
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{0, 4}));
    EXPECT_EQ(list.cell(list.currentRow(), column::offerId), "C");
    // A's tag of 100 is now at row 2 and D's 400 at row 3; the others were never tagged.
    EXPECT_EQ(list.rowTags(), (std::vector<std::uint64_t>{0, 0, 100, 400, 0}));
    EXPECT_EQ(list.columnTexts(column::searchRank),
              (std::vector<std::string>{"999", "a long rank text that is not stored inline", "1",
                                        "", ""}));
    // The rank "1" belonged to A, now row 2, so the search finds the rank where its row went.
    EXPECT_EQ(list.findRow("1", column::searchRank), 2);
    EXPECT_EQ(window.gameListView()->model()->index(0, column::searchRank).data().toString(),
              QStringLiteral("999"));
    // The values went with their rows: sorting by them restores the listed order.
    list.sort([](std::intptr_t a, std::intptr_t b) { return a < b ? -1 : a > b ? 1 : 0; });
    EXPECT_EQ(list.columnTexts(column::offerId),
              (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(window.gameListView()->model()->index(4, column::offerPath).data().toString(),
              QStringLiteral("/path/E"));
}

TEST_F(GameListTest, AnOrderThatIsNoPermutationChangesNothing) {
    list.appendRows({row("A", "a"), row("B", "b"), row("C", "c")});
    list.selectRow(0);
    // Each order is rejected: empty, too short, too long, a repeat, an index past the end, and a
    // negative index. Rows and selection stay as they were.
    const std::vector<std::vector<int>> orders = {
        {}, {0, 1}, {0, 1, 2, 3}, {0, 0, 1}, {2, 1, 3}, {-1, 0, 1},
    };
    for (const std::vector<int>& order : orders) {
        list.reorderRows(order);
        EXPECT_EQ(list.columnTexts(column::offerId), (std::vector<std::string>{"A", "B", "C"}))
            << order.size();
        EXPECT_EQ(list.selectedRows(), (std::vector<int>{0}));
    }
}

TEST_F(GameListTest, AColumnIsWrittenInOneCallWhereItChanges) {
    list.appendRows({row("A", "a"), row("B", "b"), row("C", "c"), row("D", "d")});
    // The ranks start as 1, 999, 999 and 7.
    list.setCells({{0, column::searchRank, "1"},
                   {1, column::searchRank, "999"},
                   {2, column::searchRank, "999"},
                   {3, column::searchRank, "7"}});
    list.setRowTags({{0, "A", 10}, {1, "B", 20}, {2, "C", 30}, {3, "D", 40}});
    QAbstractItemModel* model = window.gameListView()->model();
    std::vector<std::pair<int, int>> changed; // first and last row of each change notice
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& top, const QModelIndex& bottom) {
                         changed.emplace_back(top.row(), bottom.row());
                     });

    // Row 3 is past the texts and keeps its rank; only rows 1 and 2 change.
    list.setColumnTexts(column::searchRank, {"1", "1", "1"});
    EXPECT_EQ(list.columnTexts(column::searchRank), (std::vector<std::string>{"1", "1", "1", "7"}));
    EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{1, 2}}));
    // Texts past the last row are dropped; the same texts again change nothing.
    changed.clear();
    // The fifth text has no row to go to. The first four match what is stored, so no notice is
    // sent.
    list.setColumnTexts(column::searchRank, {"1", "1", "1", "7", "extra"});
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(list.rowCount(), 4);
    // A key column written this way drops the tags of the rows whose text changed.
    list.setColumnTexts(column::displayName, {"a", "x"});
    EXPECT_EQ(list.rowTags(), (std::vector<std::uint64_t>{10, 0, 30, 40}));
    EXPECT_EQ(list.cell(1, column::displayName), "x");
}

TEST_F(GameListTest, ARowLosesItsTagWhenACellItDescribesChanges) {
    struct Case {
        const char* what;
        int column;
        const char* text;
        bool tagKept;
    };
    // Six columns that describe the offer drop the tag when their text changes. Writing the same
    // text again, a price, the locales or the rank leaves it.
    const std::vector<Case> cases = {
        {"the offer id", column::offerId, "B2", false},
        {"the type", column::typeLabel, "DLC", false},
        {"the item name", column::itemName, "ITEM", false},
        {"the display name", column::displayName, "other", false},
        {"the store path", column::offerPath, "/elsewhere", false},
        {"the release date", column::releaseDate, "2020-01-01", false},
        {"the same text again", column::displayName, "b", true},
        {"a price", column::firstPrice, "NT$ 1", true},
        {"the locales", column::locales, "en_US", true},
        {"the search rank", column::searchRank, "1", true},
    };
    for (const Case& c : cases) {
        for (bool inBulk : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inBulk ? " (setCells)" : " (setCell)"));
            // A new window for each case and way of writing, so both tags start as 7 and 8.
            MainWindow fresh;
            GameList& rows = fresh.gameList();
            rows.appendRows({row("A", "a"), row("B", "b")});
            rows.setRowTags({{0, "A", 7}, {1, "B", 8}});
            if (inBulk) {
                rows.setCells({{1, c.column, c.text}});
            } else {
                rows.setCell(1, c.column, c.text);
            }
            EXPECT_EQ(rows.rowTags(),
                      (std::vector<std::uint64_t>{7, c.tagKept ? std::uint64_t{8} : 0}));
        }
    }
}

TEST_F(GameListTest, ManyBatchesKeepEveryRowInPlace) {
    // Rows stay where their batch put them while later batches arrive.
    for (int b = 0; b < 40; ++b) {
        std::vector<GameRow> batch;
        for (int i = 0; i < 50; ++i) {
            batch.push_back(row(std::to_string(b * 50 + i), "n" + std::to_string(b * 50 + i)));
        }
        list.appendRows(std::move(batch));
    }
    ASSERT_EQ(list.rowCount(), 2000);
    const std::vector<std::string> ids = list.columnTexts(column::offerId);
    const std::vector<std::string> names = list.columnTexts(column::displayName);
    for (int r = 0; r < 2000; ++r) {
        ASSERT_EQ(ids[static_cast<std::size_t>(r)], std::to_string(r));
        ASSERT_EQ(names[static_cast<std::size_t>(r)], "n" + std::to_string(r));
    }
    // column::count and -1 are not columns, so no texts come back.
    EXPECT_TRUE(list.columnTexts(column::count).empty());
    EXPECT_TRUE(list.columnTexts(-1).empty());
}

TEST_F(GameListTest, RowCellsReadTheChosenColumnsRowByRow) {
    list.appendRows({row("B", "beta"), row("A", ""), row("C", "gamma")});
    list.setCell(2, column::firstPrice, "NT$ 990");
    // After this the rows read A, B, C, with C's price moving with it.
    list.reorderRows({1, 0, 2}); // the read follows the rows' current order
    // Columns in any order, one twice, and two that do not exist (which read as empty).
    const int columns[] = {column::displayName, column::offerId, -1,
                           column::firstPrice,  column::offerId, column::count};
    // The result is flat and row by row, one text per listed column, so row r, column k sits at r
    // times the column count plus k. In this test that is 3 × 6 = 18 texts.
    const PackedTexts cells = list.rowCells(columns);
    const std::vector<std::vector<std::string>> expected = {
        {"", "A", "", "", "A", ""},
        {"beta", "B", "", "", "B", ""},
        {"gamma", "C", "", "NT$ 990", "C", ""},
    };
    ASSERT_EQ(cells.size(), expected.size() * std::size(columns));
    for (std::size_t r = 0; r < expected.size(); ++r) {
        for (std::size_t k = 0; k < std::size(columns); ++k) {
            EXPECT_EQ(cells[r * std::size(columns) + k], expected[r][k]) << r << "," << k;
        }
    }
    // With no columns asked for, nothing is read, whatever the row count.
    EXPECT_TRUE(list.rowCells({}).empty());
}

} // namespace
} // namespace pricewren
