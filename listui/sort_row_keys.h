#pragma once
// What the name search and the list orders need of each row, computed once per row and kept by
// the row's offer id, so that a search or a sort is one pass over prepared keys. The store
// knows nothing of the list: its owner hands it each row's tag (the number a list row carries to
// find its keys again) and, for rows without usable tags, the row's cells, and puts the tags it
// gets back on the rows. The listing never lists an offer id twice.

#include "listui/name_ranks.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pricewren {

// The cells that a row's keys come from.
struct RowKeySource {
    std::string offerId;
    std::string typeLabel;
    std::string itemName;
    std::string displayName;
    std::string releaseDate;
};

struct RowKeys {
    // Column 2 followed by column 3, normalised for the search and lower-cased (ASCII).
    std::string searchName;
    // The same after traditional-to-simplified conversion; empty when that changes nothing.
    std::string simplifiedSearchName;
    double dateValue = 0;   // releaseDateValue of column 5
    int saleTypeRank = 0;   // saleTypeRank of column 1
    int nameInitialKey = 1; // nameInitialKey of column 3 (normalised, simplified)
    std::string nameTieKey; // nameTieKey of the same
    bool onSale = false;    // column 1 holds an "S"
};

// The keys that the orderings compare, kept side by side for all rows so that a sort reads
// one small array rather than one RowKeys per row. nameTieKey is the text of the RowKeys they
// were made from: valid as long as those keys are (in a RowKeyStore, until its clear).
// nameRank, where a store has ranked its names (rankNames), places the row in the name order
// among every other row that has a rank from the same store; noNameRank elsewhere.
struct OrderKeys {
    double dateValue = 0;
    int saleTypeRank = 0;
    int nameInitialKey = 1;
    bool onSale = false;
    std::string_view nameTieKey;
    std::uint32_t nameRank = noNameRank;
};

RowKeys computeRowKeys(const RowKeySource& source);
OrderKeys orderKeysFrom(const RowKeys& keys);

// Keys by offer id, in slots that a row's tag names. Every member may be called from any
// thread; the owner keeps one thread (the window's) for lookup, forget and clear, so that
// slots found by lookup hold their keys until that thread forgets or clears them, while a
// worker fills reserved slots (prepare).
class RowKeyStore {
public:
    RowKeyStore();
    RowKeyStore(const RowKeyStore&) = delete;
    RowKeyStore& operator=(const RowKeyStore&) = delete;

    // Where the rows' keys are, by the tags the rows carry (0: none).
    struct Lookup {
        // Each row's slot; 0 for the rows in `missing`.
        std::vector<std::uint32_t> slotIds;
        // The rows (ascending) whose tag names no made keys of this store.
        std::vector<int> missing;
        // The missing rows (ascending) whose tag names no slot of this store at all; the others
        // carry a tag reserved for keys not made yet.
        std::vector<int> untagged;
    };
    Lookup lookup(const std::vector<std::uint64_t>& tags) const;

    // The slot that holds the keys of each offer id, if any.
    std::vector<std::optional<std::uint32_t>> slotsOfIds(const std::vector<std::string>& ids) const;
    // Makes the keys of rows on the calling thread (a row whose offer id has keys already gets
    // those) and answers each row's slot.
    std::vector<std::uint32_t> add(const std::vector<RowKeySource>& rows);
    // The tag a row must carry to be found in a slot by lookup.
    std::uint64_t tagOf(std::uint32_t slot) const;

    // The keys of slots that lookup, slotsOfIds or add answered, in the order given.
    std::vector<const RowKeys*> keysOf(const std::vector<std::uint32_t>& slotIds) const;
    std::vector<OrderKeys> orderKeysOf(const std::vector<std::uint32_t>& slotIds) const;
    // For each slot: whether the already lower-cased and normalised text is in its search name
    // or its simplified form (searchNameMatches).
    std::vector<bool> matchesSearch(const std::vector<std::uint32_t>& slotIds,
                                    std::string_view lowerNormalisedText) const;

    // Tags for rows just listed, before their keys exist (cheap): the list carries them from
    // the start, so that once prepare has filled them the first search or sort finds every
    // row's keys by its tag. Keys already known are kept, and keys of rows read before the
    // last forget or clear are dropped as stale: prepare must be given the generation that
    // was current when the cells were read.
    std::vector<std::uint64_t> reserveTags(std::size_t rows);
    std::uint64_t generation() const;
    // Makes the keys of rows (any thread, typically a worker) into the slots that their tags
    // name; rows without a tag are kept by offer id. Ends early when asked to stop.
    void prepare(const std::vector<RowKeySource>& rows, const std::vector<std::uint64_t>& tags,
                 std::uint64_t readAtGeneration, std::stop_token stop = {});
    void prepare(const std::vector<RowKeySource>& rows, std::uint64_t readAtGeneration) {
        prepare(rows, {}, readAtGeneration);
    }

    // Ranks the names of every slot that has keys (any thread, typically the worker once it
    // has made a listing's keys), so that the name order of their rows compares numbers. The
    // texts are compared without the lock held. Slots filled meanwhile stay without a rank;
    // the ranks in the store at any time all come from one ranking. Does nothing when every
    // slot with keys has a rank already; ends early when asked to stop.
    void rankNames(std::stop_token stop = {});
    // Whether every slot with keys has a name rank.
    bool namesRanked() const;

    // A row's cells changed: its keys are made again at their next use.
    void forget(std::string_view offerId);
    void clear();
    // How many offer ids have keys.
    std::size_t size() const;

private:
    using Keys = std::shared_ptr<const RowKeys>;

    // Keeps the keys of an offer id unless it has some already; the id's slot. Lock held.
    std::uint32_t insert(const std::string& offerId, Keys keys);
    // Puts keys in a slot (nullptr empties it). Lock held.
    void fill(std::uint32_t slot, Keys keys);
    // The slot a tag names (none for a tag of another store or of a time before clear).
    std::optional<std::uint32_t> slotOfTag(std::uint64_t tag) const;
    std::uint64_t tagOfLocked(std::uint32_t slot) const;

    mutable std::mutex mutex_;
    // Keys live in slots that are never reused until clear, so a tag never names other keys.
    // Rows listed with the same offer id share one RowKeys. orderKeys_ follows slots_.
    std::vector<Keys> slots_;
    std::vector<OrderKeys> orderKeys_;
    // A copy of every slot's search names, side by side in one text in the order they were
    // made (the listing's), so that a search reads them front to back in memory, as the
    // keys' own strings, allocated among many short-lived texts, would not be. The space of
    // forgotten keys is given back at clear.
    struct SearchNames {
        std::size_t offset = 0;
        std::uint32_t nameLength = 0;
        std::uint32_t simplifiedLength = 0;
    };
    std::string searchText_;
    std::vector<SearchNames> searchNames_;
    // 1 where a slot holds keys: what a search or sort checks for every row before it reads
    // them, kept small so that the check stays in the cache.
    std::vector<std::uint8_t> made_;
    std::unordered_map<std::string, std::uint32_t> slotOf_; // offer id -> slot
    // Keys that a slot held before it was filled anew: order keys copied out may still point
    // at their texts, so they stay until clear.
    std::vector<Keys> retired_;
    std::uint32_t stamp_; // this store since its last clear, unique in the process
    std::uint64_t generation_ = 0;
    // How often a slot got keys, and how often it had when the ranking in place read them:
    // every slot with keys has a rank while the two are equal.
    std::uint64_t fills_ = 0;
    std::uint64_t fillsRanked_ = 0;
    // Counts the rankings begun and the clears: a ranking puts its ranks in only if no other
    // ranking began and no clear came since it read the keys.
    std::uint64_t rankingSerial_ = 0;
};

} // namespace pricewren
