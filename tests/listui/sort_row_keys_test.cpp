#include "listui/sort_row_keys.h"
#include "tests/fakes/fake_game_list.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace pricewren {
namespace {

// Two listed rows; row 0 ("a") is named "Beta" in its cells.
void fill(fakes::FakeGameList& list) {
    std::vector<GameRow> rows(2);
    rows[0][column::offerId] = "a";
    rows[0][column::displayName] = "Beta";
    rows[1][column::offerId] = "b";
    rows[1][column::displayName] = "Gamma";
    list.appendRows(std::move(rows));
}

// Keys made ahead from cells that say "Alpha" for row "a", and the rows tagged with them, as the
// listing does it. Only a row found by its tag can get these keys.
void prepareAhead(RowKeyStore& store, fakes::FakeGameList& list) {
    const std::vector<std::uint64_t> tags = store.reserveTags(2);
    list.setRowTags({{0, "a", tags[0]}, {1, "b", tags[1]}});
    std::vector<RowKeySource> sources(2);
    sources[0].offerId = "a";
    sources[0].displayName = "Alpha";
    sources[1].offerId = "b";
    sources[1].displayName = "Gamma";
    store.prepare(sources, tags, store.generation());
}

TEST(RowKeyStore, FindsRowsByTheirTagsOnlyWhileTheTagsAreItsOwnAndCurrent) {
    enum class Then { nothing, readByAnotherStore, clear, forget, changeTheCell };
    struct Case {
        const char* what;
        Then then;
        const char* searchName; // of row "a"
    };
    const std::vector<Case> cases = {
        {"the prepared keys reach the tagged row", Then::nothing, "alpha"},
        {"another store does not trust the tags", Then::readByAnotherStore, "beta"},
        {"a tag from before clear is stale", Then::clear, "beta"},
        {"forgotten keys are made again", Then::forget, "beta"},
        {"a changed cell drops the tag; the id still finds the old keys", Then::changeTheCell,
         "alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::FakeGameList list;
        fill(list);
        RowKeyStore store;
        RowKeyStore other;
        prepareAhead(store, list);
        RowKeyStore* reader = &store;
        // Another list whose keys fill the slots a misread tag would name.
        fakes::FakeGameList decoy;
        std::vector<GameRow> decoyRows(2);
        decoyRows[0][column::offerId] = "x";
        decoyRows[0][column::displayName] = "Delta";
        decoyRows[1][column::offerId] = "y";
        decoyRows[1][column::displayName] = "Epsilon";
        decoy.appendRows(decoyRows);
        switch (c.then) {
        case Then::nothing:
            break;
        case Then::readByAnotherStore:
            reader = &other;
            other.keysOf(decoy);
            break;
        case Then::clear:
            store.clear();
            store.keysOf(decoy);
            break;
        case Then::forget:
            store.forget("a");
            break;
        case Then::changeTheCell:
            list.setCell(0, column::itemName, "X");
            EXPECT_EQ(list.rowTags()[0], 0U);
            break;
        }
        const std::vector<const RowKeys*> keys = reader->keysOf(list);
        ASSERT_EQ(keys.size(), 2U);
        EXPECT_EQ(keys[0]->searchName, c.searchName);
        EXPECT_EQ(keys[1]->searchName, "gamma");
        // The rows carry the reader's tags now: a second read gives the same keys.
        EXPECT_EQ(reader->keysOf(list), keys);
    }
}

TEST(RowKeyStore, OrderKeysFollowTheRowsThroughAReorder) {
    fakes::FakeGameList list;
    std::vector<GameRow> rows(3);
    const char* dates[] = {"2001-01-01", "2003-03-03", ""};
    const char* types[] = {"DLC", "本体(S)", "订阅"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i][column::offerId] = std::string(1, static_cast<char>('a' + i));
        rows[i][column::releaseDate] = dates[i];
        rows[i][column::typeLabel] = types[i];
    }
    list.appendRows(rows);
    RowKeyStore store;
    const std::vector<OrderKeys> before = store.orderKeysOf(list);
    list.reorderRows({2, 0, 1});
    const std::vector<OrderKeys> after = store.orderKeysOf(list);
    ASSERT_EQ(after.size(), 3U);
    const std::size_t from[] = {2, 0, 1};
    for (std::size_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const RowKeys made = computeRowKeys(rowKeySource(list, static_cast<int>(row)));
        EXPECT_EQ(after[row].dateValue, made.dateValue);
        EXPECT_EQ(after[row].saleTypeRank, made.saleTypeRank);
        EXPECT_EQ(after[row].nameInitialKey, made.nameInitialKey);
        EXPECT_EQ(after[row].onSale, made.onSale);
        EXPECT_EQ(after[row].dateValue, before[from[row]].dateValue);
    }
    EXPECT_TRUE(after[2].onSale);
    EXPECT_FALSE(after[0].onSale);
}

TEST(RowKeyStore, BackgroundPreparationFillsTheReservedTags) {
    // The program's store: a background worker may outlive a local one.
    RowKeyStore& store = rowKeyStore();
    store.clear();
    fakes::FakeGameList list;
    std::vector<GameRow> rows(600);
    std::vector<RowKeySource> sources(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i][column::offerId] = "id" + std::to_string(i);
        rows[i][column::displayName] = "Name " + std::to_string(i);
        sources[i].offerId = rows[i][column::offerId];
        sources[i].displayName = rows[i][column::displayName];
    }
    list.appendRows(rows);
    std::vector<std::uint64_t> tags = store.reserveTags(rows.size());
    std::vector<GameList::RowTag> rowTags;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rowTags.push_back({static_cast<int>(i), rows[i][column::offerId], tags[i]});
    }
    list.setRowTags(rowTags);
    // In two requests, as two batches of a listing.
    const std::uint64_t generation = store.generation();
    std::vector<RowKeySource> first(sources.begin(), sources.begin() + 300);
    std::vector<RowKeySource> second(sources.begin() + 300, sources.end());
    std::vector<std::uint64_t> firstTags(tags.begin(), tags.begin() + 300);
    std::vector<std::uint64_t> secondTags(tags.begin() + 300, tags.end());
    store.prepareInBackground(std::move(first), std::move(firstTags), generation);
    store.prepareInBackground(std::move(second), std::move(secondTags), generation);

    // keysOf waits for the worker rather than making the keys a second time; either way every
    // row gets its own keys.
    const std::vector<const RowKeys*> keys = store.keysOf(list);
    ASSERT_EQ(keys.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(keys[i]->searchName, computeRowKeys(sources[i]).searchName) << i;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (store.size() < rows.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(store.size(), rows.size());
    EXPECT_EQ(store.keysOf(list), keys) << "the rows are found by their tags";
}

} // namespace
} // namespace pricewren
