#include "listui/search_games.h"
#include "tests/fakes/fake_game_list.h"
#include "tests/fakes/fake_window.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

struct Offer {
    const char* id;
    const char* itemName;
    const char* displayName;
};

// Names in the shapes a catalog has: English, traditional, simplified, punctuation, empty.
const std::vector<Offer> offers = {
    {"a", "MASS_EFFECT_LE", "Mass Effect: Legendary Edition"},
    {"b", "BF1_ULT", "戰地風雲 1 終極版"},
    {"c", "SIMS4_EP01", "模擬市民 4 猫狗"},
    {"d", "", ""},
    {"e", "ABC_ROW", "The ABC Game"},
    {"f", "", "- : "},
    {"g", "BFV", "战地风云 5"},
    {"h", "TITANFALL", "Titanfall 2"},
};

void fill(fakes::FakeGameList& list) {
    std::vector<GameRow> rows;
    for (const Offer& offer : offers) {
        GameRow row;
        row[column::offerId] = offer.id;
        row[column::itemName] = offer.itemName;
        row[column::displayName] = offer.displayName;
        rows.push_back(row);
    }
    list.appendRows(std::move(rows));
}

std::string idsInOrder(const fakes::FakeGameList& list) {
    std::string ids;
    for (const GameRow& row : list.rows()) {
        ids += row[column::offerId];
    }
    return ids;
}

std::string selectedIds(const fakes::FakeGameList& list) {
    std::string ids;
    for (int row : list.selectedRows()) {
        ids += list.cell(row, column::offerId);
    }
    return ids;
}

std::string ranks(const fakes::FakeGameList& list) {
    std::string out;
    for (const GameRow& row : list.rows()) {
        out += row[column::searchRank] + ",";
    }
    return out;
}

TEST(SearchGames, FindsNamesAndPutsThemFirstInTheirOrder) {
    struct Case {
        const char* what;
        std::string text;
        std::string order;    // offer ids, top to bottom, after the search
        std::string selected; // offer ids of the selected rows, top to bottom
    };
    const std::vector<Case> cases = {
        {"a hyphen alone selects every row with a non-empty normalised name", "-", "abceghdf",
         "abcegh"},
        {"a full-width colon finds the ASCII colon", "Mass Effect：Legendary", "abcdefgh", "a"},
        {"simplified finds traditional", "战地风云", "bgacdefh", "bg"},
        {"traditional does not find simplified: the search text is never converted", "戰地風雲",
         "bacdefgh", "b"},
        {"letters without regard to case", "abc", "eabcdfgh", "e"},
        {"the item name alone finds the row", "ep01", "cabdefgh", "c"},
        {"the two names are one text", "LEMass", "abcdefgh", "a"},
        {"nothing found: nothing selected, order kept", "Zelda", "abcdefgh", ""},
        {"an empty box clears the selection", "", "abcdefgh", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::FakeGameList list;
        fill(list);
        list.selectRow(7); // an earlier selection that no search keeps
        RowKeyStore keys;
        searchGameList(list, c.text, keys);
        EXPECT_EQ(idsInOrder(list), c.order);
        EXPECT_EQ(selectedIds(list), c.selected);
        std::string wantRanks;
        for (char id : c.order) {
            wantRanks += c.selected.find(id) != std::string::npos ? "1," : "999,";
        }
        EXPECT_EQ(ranks(list), wantRanks);
    }
}

TEST(SearchGames, ASecondSearchStartsFromTheOrderTheFirstLeft) {
    fakes::FakeGameList list;
    fill(list);
    RowKeyStore keys;
    searchGameList(list, "Titanfall", keys);
    ASSERT_EQ(idsInOrder(list), "habcdefg");
    searchGameList(list, "战地", keys);
    EXPECT_EQ(idsInOrder(list), "bghacdef");
    EXPECT_EQ(selectedIds(list), "bg");
    EXPECT_EQ(ranks(list), "1,1,999,999,999,999,999,999,");
}

TEST(SearchGames, TheCurrentRowStaysOnItsRow) {
    fakes::FakeGameList list;
    fill(list);
    list.setCurrentRow(2); // "c"
    RowKeyStore keys;
    searchGameList(list, "Titanfall", keys);
    ASSERT_GE(list.currentRow(), 0);
    EXPECT_EQ(list.cell(list.currentRow(), column::offerId), "c");
}

TEST(SearchGames, ReadsTheSearchBox) {
    fakes::FakeWindow window;
    fill(window.list());
    window.setControlText(searchBoxName, "titanfall");
    RowKeyStore keys;
    searchGames(window, keys);
    EXPECT_EQ(selectedIds(window.list()), "h");
    EXPECT_EQ(idsInOrder(window.list()), "habcdefg");
}

TEST(SearchGames, KeysAreMadeOncePerRowAndAgainAfterAChange) {
    fakes::FakeGameList list;
    fill(list);
    RowKeyStore keys;
    searchGameList(list, "Titanfall", keys);
    EXPECT_EQ(keys.size(), offers.size());

    // A changed name is found only once its old keys are forgotten.
    const int row = list.findRow("a", column::offerId);
    list.setCell(row, column::displayName, "Apex Legends");
    searchGameList(list, "apex", keys);
    EXPECT_EQ(selectedIds(list), "");
    keys.forget("a");
    searchGameList(list, "apex", keys);
    EXPECT_EQ(selectedIds(list), "a");
    // The old name is gone with its keys.
    searchGameList(list, "legendary", keys);
    EXPECT_EQ(selectedIds(list), "");
}

TEST(SearchGames, KeysReadBeforeAChangeAreNotStored) {
    fakes::FakeGameList list;
    fill(list);
    RowKeyStore keys;
    const std::uint64_t before = keys.generation();
    std::vector<RowKeySource> stale;
    for (int row = 0; row < list.rowCount(); ++row) {
        stale.push_back(rowKeySource(list, row));
    }
    list.setCell(0, column::displayName, "Apex Legends");
    keys.forget("a");
    keys.prepare(stale, before);
    EXPECT_EQ(keys.size(), 0U);
    searchGameList(list, "apex", keys);
    EXPECT_EQ(selectedIds(list), "a");
}

} // namespace
} // namespace pricewren
