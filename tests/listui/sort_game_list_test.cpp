/*
 * Sorts a fake game list by each order of the list's selector and checks the resulting cell order.
 * Each row's five key cells go into a RowKeySource. The selector item is mapped to a ListOrder,
 * and sortedRowOrder turns the sources into a row order that reorderRows applies. Further tests
 * check that keys precomputed in a RowKeyStore, with or without name ranks, give the same order as
 * the texts. They also check that the selected rows and the current row follow their rows through
 * repeated sorts.
 */
#include "listui/sort_game_list.h"
#include "tests/fakes/fake_game_list.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace pricewren {
namespace {

// The rows' cells as the orders read them.
std::vector<RowKeySource> sourcesOf(const fakes::FakeGameList& list) {
    // Copies the id, type label, item name, display name and release date of each row, in list
    // order, so position i in the result is row i.
    std::vector<RowKeySource> rows;
    for (const GameRow& row : list.rows()) {
        rows.push_back({row[column::offerId], row[column::typeLabel], row[column::itemName],
                        row[column::displayName], row[column::releaseDate]});
    }
    return rows;
}

// The order of a selector item applied to the list, as the wiring applies it.
void sortBySelectorItem(fakes::FakeGameList& list, int item) {
    // An item with no ListOrder leaves the list untouched. Otherwise the row order computed from
    // the current cells is applied through reorderRows, the same path that carries the selection
    // and the current row along.
    if (const std::optional<ListOrder> order = listOrderOfItem(item)) {
        list.reorderRows(sortedRowOrder(*order, sourcesOf(list)));
    }
}

// One row per case entry: its id and the one cell the order reads.
void fill(fakes::FakeGameList& list, int keyColumn, const std::vector<std::string>& keys) {
    // Each row gets a one-character id counting up from 'a' by position, and only the key column
    // is set. The other cells stay empty, so only the order under test separates the rows.
    std::vector<GameRow> rows;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        GameRow row;
        row[column::offerId] = std::string(1, static_cast<char>('a' + i));
        row[keyColumn] = keys[i];
        rows.push_back(row);
    }
    list.appendRows(std::move(rows));
}

std::vector<std::string> columnInOrder(const fakes::FakeGameList& list, int col) {
    std::vector<std::string> out;
    for (const GameRow& row : list.rows()) {
        out.push_back(row[col]);
    }
    return out;
}

// One sort case: the selector item, the column filled from cells, and the expected content of that
// column after sorting.
struct SortCase {
    const char* what;
    int selectorItem;
    int keyColumn;
    std::vector<std::string> cells;
    std::vector<std::string> sorted;
};

TEST(SortGameList, EachOrderOfTheSelector) {
    // The empty date and 0100-01-01 both map to the lowest clamped day number, so they tie and
    // keep their input order, with the empty one first. Forms such as 1900/01/01 and 2019年11月15日
    // are read as dates too, since they sort by their days. Sale types rank 订阅, 本体, 同捆包, DLC, 内购,
    // and then labels with no rank, with any flags in parentheses ignored.
    const std::vector<SortCase> cases = {
        {"newest release date first, undated last",
         0,
         column::releaseDate,
         {"2019-11-15", "2020-01-02", ""},
         {"2020-01-02", "2019-11-15", ""}},
        {"dates before 1900 and other forms",
         0,
         column::releaseDate,
         {"", "1899-12-29", "1900/01/01", "2019年11月15日", "0100-01-01"},
         {"2019年11月15日", "1900/01/01", "1899-12-29", "", "0100-01-01"}},
        {"sale types by rank, flags ignored, equal ranks in their order",
         1,
         column::typeLabel,
         {"本体(S)", "内购", "DLC(S)", "同捆包", "本体(GS)", "", "订阅", "本体", "(G)"},
         {"订阅", "本体(S)", "本体(GS)", "本体", "同捆包", "DLC(S)", "内购", "", "(G)"}},
        {"names by first letter: others, a-z, 0-9",
         2,
         column::displayName,
         {"《Zelda》", "张三", "9 Lives", "Apex", "安全", "™Star", "", "0 A.D.", "Battlefield"},
         {"™Star", "", "Apex", "安全", "Battlefield", "《Zelda》", "张三", "0 A.D.", "9 Lives"}},
        {"one first letter: by the initials of the whole name, traditional or simplified, "
         "then by the name",
         2,
         column::displayName,
         {"植物大戰殭屍", "質量效應", "Zuma", "戰地風雲", "植物大战僵尸：花园战争", "战地1",
          "战略效应"},
         {"戰地風雲", "战地1", "战略效应", "質量效應", "Zuma", "植物大戰殭屍",
          "植物大战僵尸：花园战争"}},
        {"within the initials, as for the first letter: others, a-z, 0-9",
         2,
         column::displayName,
         {"Battlefield 1", "Battlefield V", "Battlefield™", "battlefield", "BATTLEFIELD 2042"},
         {"battlefield", "Battlefield™", "Battlefield V", "Battlefield 1", "BATTLEFIELD 2042"}},
        {"names in traditional characters sort by their reading",
         2,
         column::displayName,
         {"戰地風雲", "模擬市民", "極速快感"},
         {"極速快感", "模擬市民", "戰地風雲"}},
        {"the name list deletes the right quotation mark, not the left",
         2,
         column::displayName,
         {"zed", "’a", "‘b"},
         {"‘b", "’a", "zed"}},
        {"on sale first, whatever the other flags",
         3,
         column::typeLabel,
         {"本体", "本体(DS)", "DLC(G)", "内购(S)", "(D)"},
         {"本体(DS)", "内购(S)", "本体", "DLC(G)", "(D)"}},
        {"an item the selector does not have leaves the order",
         7,
         column::typeLabel,
         {"本体", "订阅(S)"},
         {"本体", "订阅(S)"}},
        {"an empty list", 2, column::displayName, {}, {}},
    };
    // Each case fills a new list, so no order carries over from the case before.
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::FakeGameList list;
        fill(list, c.keyColumn, c.cells);
        sortBySelectorItem(list, c.selectorItem);
        EXPECT_EQ(columnInOrder(list, c.keyColumn), c.sorted);
    }
}

TEST(SortGameList, OrderKeysKeptInAStoreGiveTheSameOrder) {
    fakes::FakeGameList list;
    fill(list, column::displayName, {"《Zelda》", "张三", "9 Lives", "Apex", "安全", "™Star"});
    const std::vector<RowKeySource> rows = sourcesOf(list);
    RowKeyStore store;
    // add returns the slots of the rows in the store, and orderKeysOf returns the keys kept for
    // those slots, in the same row order.
    const std::vector<OrderKeys> kept = store.orderKeysOf(store.add(rows));
    for (ListOrder order :
         {ListOrder::releaseDate, ListOrder::saleType, ListOrder::name, ListOrder::discount}) {
        // The overloads for kept keys and for raw sources must agree for each of the four orders.
        EXPECT_EQ(sortedRowOrder(order, kept), sortedRowOrder(order, rows));
    }
}

// Ranked names sort as their texts do: whether every row has a rank from the store, a few rows
// have none (their keys made after the ranking), most have none, or the rows are a few of the
// store's.
TEST(SortGameList, TheNameOrderIsTheSameWithRanksOnEveryRowSomeOrNone) {
    const std::vector<std::string> names = {"《Zelda》",
                                            "张三",
                                            "9 Lives",
                                            "Apex",
                                            "安全",
                                            "™Star",
                                            "",
                                            "0 A.D.",
                                            "Battlefield",
                                            "戰地風雲",
                                            "战地风云",
                                            "质量效应",
                                            "战略效应",
                                            "Battlefield V",
                                            "battlefield",
                                            "BATTLEFIELD 2042",
                                            "Zuma",
                                            "植物大战僵尸",
                                            "極速快感",
                                            "’a"};
    fakes::FakeGameList list;
    // Every name twice, the second time in the opposite order: ties to keep in row order.
    std::vector<std::string> cells = names;
    // The list has 40 rows: row i and row 39 - i hold the same name, so every name has a tie that
    // the order must keep in row order.
    cells.insert(cells.end(), names.rbegin(), names.rend());
    fill(list, column::displayName, cells);
    const std::vector<RowKeySource> rows = sourcesOf(list);
    RowKeyStore store;
    const std::vector<std::uint32_t> slots = store.add(rows);
    // rankNames gives each stored row a nameRank, and the assertion below makes sure none was left
    // at noNameRank before ranks are removed again per case.
    store.rankNames();
    const std::vector<OrderKeys> ranked = store.orderKeysOf(slots);
    for (const OrderKeys& keys : ranked) {
        ASSERT_NE(keys.nameRank, noNameRank);
    }

    struct Case {
        const char* what;
        std::vector<int> withoutRank;
    };
    // Rows 0, 3, 6 and so on up to 39, fourteen rows in all.
    std::vector<int> everyThird;
    for (int row = 0; row < static_cast<int>(rows.size()); row += 3) {
        everyThird.push_back(row);
    }
    std::vector<int> all(rows.size());
    std::iota(all.begin(), all.end(), 0);
    // Row 3 is Apex and its twin is row 36; row 23 is Zuma and its twin is row 16. Rows 9 and 30
    // both hold 戰地風雲.
    const std::vector<Case> cases = {
        {"every row ranked", {}},
        {"the first row without a rank", {0}},
        {"the last row without a rank", {39}},
        {"two rows without a rank, one before and one after a ranked row of its name", {3, 23}},
        {"both rows of one name without a rank", {9, 30}},
        {"a third of the rows without a rank", everyThird},
        {"no row ranked", all},
    };
    // The order computed from the texts alone is the reference that every mix of ranked and
    // unranked keys must reproduce.
    const std::vector<int> byTexts = sortedRowOrder(ListOrder::name, rows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a copy of the fully ranked keys and takes the rank away from its
        // listed rows.
        std::vector<OrderKeys> keys = ranked;
        for (int row : c.withoutRank) {
            keys[static_cast<std::size_t>(row)].nameRank = noNameRank;
        }
        EXPECT_EQ(sortedRowOrder(ListOrder::name, keys), byTexts);
    }

    // Three rows of the forty, their ranks spread over the store's.
    const std::vector<std::size_t> few = {31, 3, 20};
    // Rows 31, 3 and 20 keep their ranks from the whole store, so the ranks have gaps between
    // them, and the order must still match the one the texts give.
    std::vector<OrderKeys> fewKeys;
    std::vector<RowKeySource> fewRows;
    for (std::size_t row : few) {
        fewKeys.push_back(ranked[row]);
        fewRows.push_back(rows[row]);
    }
    EXPECT_EQ(sortedRowOrder(ListOrder::name, fewKeys), sortedRowOrder(ListOrder::name, fewRows));
}

TEST(SortGameList, SelectionAndCurrentRowStayOnTheirRowsThroughEveryOrder) {
    // Five rows whose type, name and date each sort differently, so every order moves the rows.
    std::vector<GameRow> rows;
    const char* types[] = {"DLC", "本体(S)", "内购", "订阅", "同捆包(G)"};
    const char* names[] = {"Zelda", "安", "9", "Battlefield", "《模擬》"};
    const char* dates[] = {"2001-01-01", "", "2020-05-05", "1999-09-09", "2010-10-10"};
    for (int i = 0; i < 5; ++i) {
        GameRow row;
        row[column::offerId] = std::string(1, static_cast<char>('a' + i));
        row[column::typeLabel] = types[i];
        row[column::displayName] = names[i];
        row[column::releaseDate] = dates[i];
        rows.push_back(row);
    }
    fakes::FakeGameList list;
    list.appendRows(rows);
    // Rows 1 and 4, with ids b and e, are selected and row 2, with id c, is current, before any
    // sort.
    list.selectRow(1);
    list.selectRow(4);
    list.setCurrentRow(2);
    // The items repeat, so rows are moved several times and back again, not just once.
    for (int item : {0, 1, 2, 3, 2, 0}) {
        SCOPED_TRACE(item);
        sortBySelectorItem(list, item);
        std::string selected;
        for (int row : list.selectedRows()) {
            selected += list.cell(row, column::offerId);
        }
        // Sorting the ids makes the check independent of the order in which selectedRows reports
        // the rows.
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, "be");
        ASSERT_GE(list.currentRow(), 0);
        EXPECT_EQ(list.cell(list.currentRow(), column::offerId), "c");
    }
}

} // namespace
} // namespace pricewren
