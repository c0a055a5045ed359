#pragma once
// What the name search and the list orders need of each row, computed once per row and kept by
// the row's offer id, so that a search or a sort is one pass over prepared keys. Rows are
// found by the tag they carry (GameList::rowTags) and otherwise by their column 0 text: the
// listing never lists an offer id twice.

#include "platform/game_list.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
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
    bool onSale = false;    // column 1 holds an "S"
};

// The keys that the orderings compare, kept side by side for all rows so that a sort reads
// one small array rather than one RowKeys per row.
struct OrderKeys {
    double dateValue = 0;
    int saleTypeRank = 0;
    int nameInitialKey = 1;
    bool onSale = false;
};

RowKeys computeRowKeys(const RowKeySource& source);

// The source cells of one row of a list.
RowKeySource rowKeySource(const GameList& list, int row);

class RowKeyStore {
public:
    RowKeyStore();

    // The keys of every row of the list, in row order; rows not seen before get theirs now (on a
    // worker while the window keeps processing events, when there are many). The pointers stay
    // valid until forget or clear runs (GUI thread). Rows are found by their row tag (see
    // GameList::rowTags), which this sets, and otherwise by their offer id.
    std::vector<const RowKeys*> keysOf(GameList& list);
    // The same rows' order keys, by value.
    std::vector<OrderKeys> orderKeysOf(GameList& list);
    // For every row of the list, in row order: whether the already lower-cased and normalised
    // text is in the row's search name or its simplified form (searchNameMatches).
    std::vector<bool> rowsMatchingSearch(GameList& list, std::string_view lowerNormalisedText);

    // Computes the keys of rows ahead of their first use; any thread. Keys already known are
    // kept, and keys of rows read before the last forget or clear are dropped as stale.
    void prepare(const std::vector<RowKeySource>& rows);
    // The number that prepare must be given back to tell whether its cells are still current.
    std::uint64_t generation() const;
    void prepare(const std::vector<RowKeySource>& rows, std::uint64_t readAtGeneration);

    // Tags for rows just listed, before their keys exist (GUI thread, cheap): the list carries
    // them from the start, so the first search or sort finds every row's keys by its tag
    // rather than by its offer id. prepare with the same tags, in the same order, fills them.
    std::vector<std::uint64_t> reserveTags(std::size_t rows);
    void prepare(const std::vector<RowKeySource>& rows, const std::vector<std::uint64_t>& tags,
                 std::uint64_t readAtGeneration);
    // The same prepare on a worker thread. One worker takes the requests in turn, so that the
    // batches of a listing do not become as many threads competing with the window thread. The
    // store must outlive the work (the program's store is never destroyed).
    void prepareInBackground(std::vector<RowKeySource> rows, std::vector<std::uint64_t> tags,
                             std::uint64_t readAtGeneration);

    // A row's cells changed: its keys are made again at their next use.
    void forget(std::string_view offerId);
    void clear();
    std::size_t size() const;

private:
    using Keys = std::shared_ptr<const RowKeys>;

    // From this many rows without keys on, keysOf makes them on a worker.
    static constexpr std::size_t offThreadFrom = 512;

    // The slot of every row, in row order, each holding keys when it was answered.
    std::vector<std::uint32_t> slotsOf(GameList& list);
    // Calls read(slots) under the lock with the slots of all rows, every one holding keys.
    template <typename Read> auto readRows(GameList& list, Read read);
    void add(const std::vector<RowKeySource>& rows);
    // Keeps the keys of an offer id unless it has some already; the id's slot. Lock held.
    std::uint32_t insert(const std::string& offerId, Keys keys);
    // Puts keys in a slot (nullptr empties it). Lock held.
    void fill(std::uint32_t slot, Keys keys);
    // The tag that names a slot of this store, and the slot a tag names (none for a tag of
    // another store or of a time before clear). Lock held.
    std::uint64_t tagOf(std::uint32_t slot) const;
    std::optional<std::uint32_t> slotOfTag(std::uint64_t tag) const;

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
    std::uint32_t stamp_; // this store since its last clear, unique in the process
    std::uint64_t generation_ = 0;
    std::atomic<bool> waiting_{false}; // keysOf waits for a worker (GUI thread)

    struct PrepareRequest {
        std::vector<RowKeySource> rows;
        std::vector<std::uint64_t> tags;
        std::uint64_t generation = 0;
    };
    // Waits (at most a while) until the background worker has taken every request.
    void waitForBackground();

    std::mutex queueMutex_;
    std::condition_variable queueIdle_;
    std::deque<PrepareRequest> queue_;
    bool queueWorker_ = false; // a worker takes requests from the queue
};

// The program's one store.
RowKeyStore& rowKeyStore();

} // namespace pricewren
