/*
 * Tests the row-key store behind searching and sorting the game list. Keys are made from a row's
 * cells and kept in slots, and a row finds them again either through a tag written on the list's
 * row or through its offer id. The helpers here do what the list's owner does: look rows up by
 * tag, settle the rest by id or by computing keys, then tag each settled row. The tests use them
 * to check that tags from another store, from before a clear, or of forgotten or edited rows are
 * not trusted. Other tests run key preparation and name ranking on worker threads while the test
 * thread looks rows up or adds keys, and check stopping, stale batches and that ranks never
 * contradict the name order.
 */
#include "listui/sort_row_keys.h"
#include "tests/fakes/fake_game_list.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace pricewren {
namespace {

// Reads the five cells a row's keys are made from, passed positionally in RowKeySource's member
// order. The reorder test computes its expected keys from this same source.
RowKeySource sourceOf(const GameList& list, int row) {
    return {list.cell(row, column::offerId), list.cell(row, column::typeLabel),
            list.cell(row, column::itemName), list.cell(row, column::displayName),
            list.cell(row, column::releaseDate)};
}

// What the list's owner does for a search or sort: rows found by their tags, the others by
// their offer id or else from their cells, and every row tagged for the next time.
std::vector<std::uint32_t> slotsOfList(RowKeyStore& store, GameList& list) {
    // found.slotIds is indexed by row. Rows whose tags the store does not accept are listed in
    // found.missing, and their entries in slotIds are filled in below.
    RowKeyStore::Lookup found = store.lookup(list.rowTags());
    std::vector<std::string> ids;
    for (int row : found.missing) {
        ids.push_back(list.cell(row, column::offerId));
    }
    // One id lookup covers all the missing rows at once. known[i] belongs to ids[i] and
    // found.missing[i], and the loop below relies on that.
    const std::vector<std::optional<std::uint32_t>> known = store.slotsOfIds(ids);
    std::vector<GameList::RowTag> tags;
    for (std::size_t i = 0; i < found.missing.size(); ++i) {
        const int row = found.missing[i];
        // A row whose id is not stored gets fresh keys from its cells. add takes a batch and
        // returns one slot per source, so front() is this row's slot.
        const std::uint32_t slot = known[i] ? *known[i] : store.add({sourceOf(list, row)}).front();
        found.slotIds[static_cast<std::size_t>(row)] = slot;
        // The tag carries the row, its id and the store's tag for the slot, so the next lookup
        // finds the row without the id step.
        tags.push_back({row, ids[i], store.tagOf(slot)});
    }
    // Only the rows settled here are passed. The tests' later lookups find every row, so rows
    // already found keep the tags they had.
    list.setRowTags(std::move(tags));
    return found.slotIds;
}

// Turns slots in row order into pointers to their keys. The first test compares these pointer
// vectors to show that the same keys come back.
std::vector<const RowKeys*> keysOfList(RowKeyStore& store, GameList& list) {
    return store.keysOf(slotsOfList(store, list));
}

// Two listed rows; row 0 ("a") is named "Beta" in its cells.
void fill(fakes::FakeGameList& list) {
    // The cells name row "a" "Beta", while prepareAhead's keys say "Alpha". The search name the
    // row ends up with therefore shows which path supplied its keys.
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
    // Tags are reserved and written on the rows before any keys exist. prepare then fills them for
    // the generation read at that moment.
    const std::vector<std::uint64_t> tags = store.reserveTags(2);
    list.setRowTags({{0, "a", tags[0]}, {1, "b", tags[1]}});
    std::vector<RowKeySource> sources(2);
    sources[0].offerId = "a";
    sources[0].displayName = "Alpha";
    sources[1].offerId = "b";
    sources[1].displayName = "Gamma";
    // The generation lets the store tell apart keys made from cells read before a clear or forget.
    // The stale-preparation test expects such a batch to be dropped.
    store.prepare(sources, tags, store.generation());
}

TEST(RowKeyStore, FindsRowsByTheirTagsOnlyWhileTheTagsAreItsOwnAndCurrent) {
    enum class Then { nothing, readByAnotherStore, clear, forget, changeTheCell };
    struct Case {
        const char* what;
        Then then;
        const char* searchName; // of row "a"
    };
    // Each case gives what happens after preparation and the search name row "a" must then have.
    // "alpha" means the prepared keys were used, reached by tag or by id. "beta" means the keys
    // were made again from the cells.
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
        // This is the store the final lookup goes through; only the other-store case swaps it.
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
            // The other store's slots are filled first, so if it honoured store's tags it would
            // reach decoy keys instead of giving "beta".
            keysOfList(other, decoy);
            break;
        case Then::clear:
            store.clear();
            // After clear the decoy takes slots again, so an old tag that were still honoured
            // would lead to decoy keys.
            keysOfList(store, decoy);
            break;
        case Then::forget:
            // Forgetting by offer id drops row "a"'s prepared keys, so its cells are read again
            // and give "beta".
            store.forget("a");
            break;
        case Then::changeTheCell:
            // Editing any cell of row "a" clears its tag, which the next line checks as 0. The id
            // still finds the prepared slot, so the search name stays "alpha".
            list.setCell(0, column::itemName, "X");
            EXPECT_EQ(list.rowTags()[0], 0U);
            break;
        }
        const std::vector<const RowKeys*> keys = keysOfList(*reader, list);
        ASSERT_EQ(keys.size(), 2U);
        EXPECT_EQ(keys[0]->searchName, c.searchName);
        // Row "b" gives "gamma" by either path, since its prepared and cell names agree. Search
        // names come out lowercased, as "Alpha" becomes "alpha".
        EXPECT_EQ(keys[1]->searchName, "gamma");
        // The rows carry the reader's tags now: they are all found by them, with the same keys.
        EXPECT_TRUE(reader->lookup(list.rowTags()).missing.empty());
        // The second pass returns the same pointers: once every row carries a tag, nothing is
        // added or made again.
        EXPECT_EQ(keysOfList(*reader, list), keys);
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
    const std::vector<OrderKeys> before = store.orderKeysOf(slotsOfList(store, list));
    // After the reorder, new row i holds old row from[i]; for example new row 0 is old row 2, "c".
    list.reorderRows({2, 0, 1});
    // The second pass goes through slotsOfList again, so the order keys follow the rows only if
    // their tags or ids moved with them.
    const std::vector<OrderKeys> after = store.orderKeysOf(slotsOfList(store, list));
    ASSERT_EQ(after.size(), 3U);
    const std::size_t from[] = {2, 0, 1};
    for (std::size_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // These keys are computed straight from the row's current cells, and the stored order keys
        // must agree with them field by field.
        const RowKeys made = computeRowKeys(sourceOf(list, static_cast<int>(row)));
        EXPECT_EQ(after[row].dateValue, made.dateValue);
        EXPECT_EQ(after[row].saleTypeRank, made.saleTypeRank);
        EXPECT_EQ(after[row].nameInitialKey, made.nameInitialKey);
        EXPECT_EQ(after[row].onSale, made.onSale);
        // The date must also match what the same row had before the move, found through from.
        EXPECT_EQ(after[row].dateValue, before[from[row]].dateValue);
    }
    // The test expects old row "b" (now row 2) to be on sale and old row "c" (now row 0) not.
    EXPECT_TRUE(after[2].onSale);
    EXPECT_FALSE(after[0].onSale);
}

// 600 listed rows with distinct ids, their cells, and the tags reserved for them on the rows.
struct Listed {
    fakes::FakeGameList list;
    std::vector<RowKeySource> sources;
    std::vector<std::uint64_t> tags;

    // Rows are tagged with reserved tags but no keys are made. tags[i] belongs to row i, and
    // sources[i] holds the same id and name, so prepare(sources, tags, ...) fills exactly these
    // rows.
    explicit Listed(RowKeyStore& store) {
        std::vector<GameRow> rows(600);
        sources.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i][column::offerId] = "id" + std::to_string(i);
            rows[i][column::displayName] = "Name " + std::to_string(i);
            sources[i].offerId = rows[i][column::offerId];
            sources[i].displayName = rows[i][column::displayName];
        }
        list.appendRows(rows);
        tags = store.reserveTags(rows.size());
        std::vector<GameList::RowTag> rowTags;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rowTags.push_back({static_cast<int>(i), rows[i][column::offerId], tags[i]});
        }
        list.setRowTags(rowTags);
    }
};

TEST(RowKeyStore, PreparationOnAnotherThreadFillsTheReservedTags) {
    RowKeyStore store;
    Listed listed(store);
    // A lookup splits rows into missing ones and untagged ones; here all 600 are missing.
    const RowKeyStore::Lookup before = store.lookup(listed.list.rowTags());
    EXPECT_EQ(before.missing.size(), listed.sources.size());
    EXPECT_TRUE(before.untagged.empty()) << "tagged rows wait for their keys";

    // In two requests, as two batches of a listing, on a worker while this thread looks rows up.
    const std::uint64_t generation = store.generation();
    {
        // The jthread joins when the block ends, so everything after the block sees both batches
        // done. Until then the loop below runs lookups against the running prepare.
        std::jthread worker([&] {
            const std::size_t half = listed.sources.size() / 2;
            // There are two prepare calls of 300 rows each (600 / 2), both under the generation
            // read before the worker starts.
            store.prepare({listed.sources.begin(), listed.sources.begin() + half},
                          {listed.tags.begin(), listed.tags.begin() + half}, generation);
            store.prepare({listed.sources.begin() + half, listed.sources.end()},
                          {listed.tags.begin() + half, listed.tags.end()}, generation);
        });
        // No lookup may report a row as untagged while the keys are arriving.
        for (int i = 0; i < 20; ++i) {
            const RowKeyStore::Lookup now = store.lookup(listed.list.rowTags());
            EXPECT_TRUE(now.untagged.empty());
        }
    }
    const RowKeyStore::Lookup after = store.lookup(listed.list.rowTags());
    EXPECT_TRUE(after.missing.empty()) << "the rows are found by their tags";
    // There is one slot per row: 600 distinct ids give 600 entries.
    EXPECT_EQ(store.size(), listed.sources.size());
    const std::vector<const RowKeys*> keys = store.keysOf(after.slotIds);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Keys are read by slot in row order and must match the keys computed from row i's source.
        ASSERT_EQ(keys[i]->searchName, computeRowKeys(listed.sources[i]).searchName) << i;
    }
}

TEST(RowKeyStore, PreparationEndsWhenAskedToStopOrWhenItsCellsAreStale) {
    struct Case {
        const char* what;
        bool stop;
        bool forgetFirst;
    };
    const Case cases[] = {
        {"asked to stop: nothing more is made", true, false},
        {"a row forgotten since the cells were read: nothing is kept", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowKeyStore store;
        Listed listed(store);
        const std::uint64_t generation = store.generation();
        if (c.forgetFirst) {
            // Forgetting one id after the generation was read makes the whole batch stale. The
            // test expects none of the other 599 rows to be kept either.
            store.forget("id3");
        }
        std::stop_source stop;
        if (c.stop) {
            // Stop is requested before prepare starts, so prepare must make nothing at all.
            stop.request_stop();
        }
        store.prepare(listed.sources, listed.tags, generation, stop.get_token());
        // In both cases the store stays empty and every row is still missing, its reserved tag
        // unfilled.
        EXPECT_EQ(store.size(), 0U);
        EXPECT_EQ(store.lookup(listed.list.rowTags()).missing.size(), listed.sources.size());
    }
}

// Builds a source with only an id and a display name; the name tests need nothing else.
RowKeySource named(const std::string& id, const std::string& name) {
    RowKeySource source;
    source.offerId = id;
    source.displayName = name;
    return source;
}

// Pulls nameRank from each slot's order keys, in slot order.
std::vector<std::uint32_t> ranksOf(const RowKeyStore& store,
                                   const std::vector<std::uint32_t>& slots) {
    std::vector<std::uint32_t> ranks;
    for (const OrderKeys& keys : store.orderKeysOf(slots)) {
        ranks.push_back(keys.nameRank);
    }
    return ranks;
}

TEST(RowKeyStore, NamesRankedOnceKeepTheirRanksUntilTheirKeysChange) {
    RowKeyStore store;
    EXPECT_TRUE(store.namesRanked()) << "nothing to rank";
    std::vector<std::uint32_t> slots = store.add(
        {named("b", "Beta"), named("a", "Alpha"), named("c", "Gamma"), named("d", "alpha")});
    EXPECT_FALSE(store.namesRanked());
    // Newly added keys hold noNameRank until rankNames runs.
    EXPECT_EQ(ranksOf(store, slots), std::vector<std::uint32_t>(4, noNameRank));

    store.rankNames();
    EXPECT_TRUE(store.namesRanked());
    // "Alpha" and "alpha" share rank 0, and ranks are dense: after the shared 0, "Beta" is 1 and
    // "Gamma" is 2.
    EXPECT_EQ(ranksOf(store, slots), (std::vector<std::uint32_t>{1, 0, 2, 0}));

    // Row "a" is renamed: its new keys have no rank, the others keep theirs.
    store.forget("a");
    // add returns the new slot. It overwrites slots[1] so that ranksOf reads row "a"'s new keys.
    slots[1] = store.add({named("a", "Delta")}).front();
    EXPECT_FALSE(store.namesRanked());
    EXPECT_EQ(ranksOf(store, slots), (std::vector<std::uint32_t>{1, noNameRank, 2, 0}));

    // A ranking asked to stop puts in nothing.
    std::stop_source stop;
    stop.request_stop();
    store.rankNames(stop.get_token());
    // A ranking stopped before it starts leaves the store unranked and the old ranks as they were.
    EXPECT_FALSE(store.namesRanked());
    EXPECT_EQ(ranksOf(store, slots), (std::vector<std::uint32_t>{1, noNameRank, 2, 0}));

    store.rankNames();
    EXPECT_TRUE(store.namesRanked());
    // A full ranking renumbers everything. "Delta" sorts between "Beta" and "Gamma", so Beta stays
    // 1, Delta is 2 and Gamma moves to 3, while "alpha" keeps 0.
    EXPECT_EQ(ranksOf(store, slots), (std::vector<std::uint32_t>{1, 2, 3, 0}));

    store.clear();
    // An empty store counts as ranked, as it did at the start.
    EXPECT_TRUE(store.namesRanked());
}

// Rankings on a worker while this thread makes keys: at every moment the ranks in the store
// order their rows as the names do, and a last ranking leaves every row ranked.
TEST(RowKeyStore, RanksMadeWhileKeysAreAddedNeverContradictTheNames) {
    RowKeyStore store;
    std::vector<std::uint32_t> slots;
    std::vector<RowKeySource> sources;
    // Checks every pair of ranked rows: the first must have the lower rank exactly when
    // nameKeyBefore puts its name first. Two rows with the same name pass, since neither comes
    // first and their ranks are equal. Unranked rows are skipped, as they may have just been
    // added.
    const auto checkRanks = [&] {
        const std::vector<OrderKeys> keys = store.orderKeysOf(slots);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            for (std::size_t j = 0; j < keys.size(); ++j) {
                if (keys[i].nameRank == noNameRank || keys[j].nameRank == noNameRank) {
                    continue;
                }
                const bool byName = nameKeyBefore({keys[i].nameInitialKey, keys[i].nameTieKey},
                                                  {keys[j].nameInitialKey, keys[j].nameTieKey});
                ASSERT_EQ(keys[i].nameRank < keys[j].nameRank, byName)
                    << sources[i].displayName << " / " << sources[j].displayName;
            }
        }
    };
    {
        std::atomic<bool> adding = true;
        // Ranks in a loop until adding is cleared. The jthread joins at the end of the block, so
        // the checks after it see no ranking in progress.
        std::jthread ranker([&] {
            while (adding) {
                store.rankNames();
            }
        });
        for (int i = 0; i < 150; ++i) {
            // Names in a scrambled order, every fifth one a name seen before.
            const int n = (i * 37) % 150;
            sources.push_back(
                named("id" + std::to_string(i), "Name " + std::to_string(n % 5 == 0 ? 0 : n)));
            slots.push_back(store.add({sources.back()}).front());
            // Checks run at i = 29, 59, ..., 149, while the ranker may be partway through a
            // ranking.
            if (i % 30 == 29) {
                checkRanks();
            }
        }
        adding = false;
    }
    checkRanks();
    // A last ranking, after the ranker has stopped, must leave every row ranked.
    store.rankNames();
    EXPECT_TRUE(store.namesRanked());
    for (std::uint32_t rank : ranksOf(store, slots)) {
        ASSERT_NE(rank, noNameRank);
    }
    checkRanks();
}

} // namespace
} // namespace pricewren
