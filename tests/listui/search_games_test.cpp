/*
 * Checks the game list's name search: searchRows and searchPreparedRows, which reads keys kept in
 * a RowKeyStore, must give the same outcome, namely an order with the matching rows first in their
 * earlier order and the rest after, a count of rows to select, and a rank of 1 or 999 for each
 * row. Further tests chain two searches, apply an order to a FakeGameList while watching the
 * current row, and check when the key store keeps, rebuilds or refuses keys.
 */
#include "listui/search_games.h"
#include "tests/fakes/fake_game_list.h"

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

std::vector<RowKeySource> rowsOf(const std::vector<Offer>& list) {
    std::vector<RowKeySource> rows;
    for (const Offer& offer : list) {
        // Only the offer id, item name and display name are filled; the other two fields stay
        // empty.
        rows.push_back({offer.id, {}, offer.itemName, offer.displayName, {}});
    }
    return rows;
}

// The rows in the order the search leaves them.
std::vector<RowKeySource> reordered(const std::vector<RowKeySource>& rows,
                                    const SearchOutcome& outcome) {
    std::vector<RowKeySource> out;
    // outcome.order lists earlier row indices from top to bottom.
    for (int row : outcome.order) {
        out.push_back(rows[static_cast<std::size_t>(row)]);
    }
    return out;
}

std::string idsOf(const std::vector<RowKeySource>& rows) {
    std::string ids;
    for (const RowKeySource& row : rows) {
        ids += row.offerId;
    }
    return ids;
}

// The ids of the rows to select: the first `matches` rows of the new order.
std::string selectedIds(const std::vector<RowKeySource>& rows, const SearchOutcome& outcome) {
    // This works because every offer id is one character, so the first `matches` characters are
    // the first `matches` rows.
    return idsOf(reordered(rows, outcome)).substr(0, static_cast<std::size_t>(outcome.matches));
}

std::string ranks(const SearchOutcome& outcome) {
    std::string out;
    for (std::string_view rank : outcome.rankTexts()) {
        out += std::string(rank) + ",";
    }
    return out;
}

TEST(SearchGames, FindsNamesAndPutsThemFirstInTheirOrder) {
    struct Case {
        const char* what;
        std::string text;
        std::string order;    // offer ids, top to bottom, after the search
        std::string selected; // offer ids of the rows to select, top to bottom
    };
    // For example "战地风云": b and g match and move up in their order, the others follow as before,
    // giving "bgacdefh" with two rows selected.
    const std::vector<Case> cases = {
        {"a hyphen alone selects every row with a non-empty normalised name", "-", "abceghdf",
         "abcegh"},
        {"a full-width colon finds the ASCII colon", "Mass Effect：Legendary", "abcdefgh", "a"},
        {"simplified finds traditional", "战地风云", "bgacdefh", "bg"},
        {"traditional does not find simplified: the search text is never converted", "戰地風雲",
         "bacdefgh", "b"},
        {"letters without regard to case", "abc", "eabcdfgh", "e"},
        {"lower case finds capitals", "titanfall", "habcdefg", "h"},
        {"the item name alone finds the row", "ep01", "cabdefgh", "c"},
        {"the two names are one text", "LEMass", "abcdefgh", "a"},
        {"nothing found: nothing selected, order kept", "Zelda", "abcdefgh", ""},
        {"an empty box clears the selection", "", "abcdefgh", ""},
    };
    const std::vector<RowKeySource> rows = rowsOf(offers);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From the cells, and from keys kept in a store: the same outcome.
        RowKeyStore store;
        const std::vector<std::uint32_t> slots = store.add(rows);
        for (const SearchOutcome& outcome :
             {searchRows(rows, c.text), searchPreparedRows(store, slots, c.text)}) {
            EXPECT_EQ(idsOf(reordered(rows, outcome)), c.order);
            EXPECT_EQ(selectedIds(rows, outcome), c.selected);
            std::string wantRanks;
            for (char id : c.order) {
                // Matching rows expect rank 1 and all others 999, read here in the new order; the
                // check below reads the ranks by the earlier row order instead.
                wantRanks += c.selected.find(id) != std::string::npos ? "1," : "999,";
            }
            EXPECT_EQ(ranks(outcome), wantRanks);
            // The ranks by the earlier order of the rows, as the list keeps them.
            ASSERT_EQ(outcome.ranks.size(), rows.size());
            for (std::size_t row = 0; row < rows.size(); ++row) {
                const bool matched = c.selected.find(rows[row].offerId) != std::string::npos;
                EXPECT_EQ(outcome.ranks[row], matched ? 1 : 999) << rows[row].offerId;
            }
        }
    }
}

TEST(SearchGames, ASecondSearchStartsFromTheOrderTheFirstLeft) {
    std::vector<RowKeySource> rows = rowsOf(offers);
    // The rows are replaced by the first search's order, so the second search's indices refer to
    // "habcdefg".
    rows = reordered(rows, searchRows(rows, "Titanfall"));
    ASSERT_EQ(idsOf(rows), "habcdefg");
    const SearchOutcome second = searchRows(rows, "战地");
    // b and g keep their relative order and move above h, which no longer matches.
    EXPECT_EQ(idsOf(reordered(rows, second)), "bghacdef");
    EXPECT_EQ(selectedIds(rows, second), "bg");
    EXPECT_EQ(ranks(second), "1,1,999,999,999,999,999,999,");
}

TEST(SearchGames, TheCurrentRowStaysOnItsRowWhenTheListTakesTheOrder) {
    fakes::FakeGameList list;
    std::vector<GameRow> listed;
    for (const Offer& offer : offers) {
        GameRow row;
        row[column::offerId] = offer.id;
        row[column::itemName] = offer.itemName;
        row[column::displayName] = offer.displayName;
        listed.push_back(row);
    }
    list.appendRows(std::move(listed));
    list.setCurrentRow(2); // "c"
    // The order puts h first, so row 2 now holds b and c moves to row 3; the current row must
    // follow c there.
    list.reorderRows(searchRows(rowsOf(offers), "Titanfall").order);
    ASSERT_GE(list.currentRow(), 0);
    EXPECT_EQ(list.cell(list.currentRow(), column::offerId), "c");
}

TEST(SearchGames, KeysAreMadeOncePerRowAndAgainAfterAChange) {
    std::vector<RowKeySource> rows = rowsOf(offers);
    RowKeyStore keys;
    std::vector<std::uint32_t> slots = keys.add(rows);
    // One set of keys per offer id.
    EXPECT_EQ(keys.size(), offers.size());
    EXPECT_EQ(keys.add(rows), slots) << "known ids keep their keys";
    EXPECT_EQ(keys.size(), offers.size());

    // A changed name is found only once its old keys are forgotten.
    rows[0].displayName = "Apex Legends";
    // add with an id already known keeps its old keys, so the new name is not found yet.
    slots = keys.add(rows);
    EXPECT_EQ(selectedIds(rows, searchPreparedRows(keys, slots, "apex")), "");
    keys.forget("a");
    slots = keys.add(rows);
    EXPECT_EQ(selectedIds(rows, searchPreparedRows(keys, slots, "apex")), "a");
    // The old name is gone with its keys.
    EXPECT_EQ(selectedIds(rows, searchPreparedRows(keys, slots, "legendary")), "");
}

TEST(SearchGames, KeysReadBeforeAChangeAreNotStored) {
    std::vector<RowKeySource> rows = rowsOf(offers);
    RowKeyStore keys;
    const std::uint64_t before = keys.generation();
    const std::vector<RowKeySource> stale = rows;
    rows[0].displayName = "Apex Legends";
    keys.forget("a");
    // These rows were read before forget, at the older generation, and the store keeps none of
    // their keys.
    keys.prepare(stale, before);
    EXPECT_EQ(keys.size(), 0U);
    const std::vector<std::uint32_t> slots = keys.add(rows);
    EXPECT_EQ(selectedIds(rows, searchPreparedRows(keys, slots, "apex")), "a");
}

} // namespace
} // namespace pricewren
