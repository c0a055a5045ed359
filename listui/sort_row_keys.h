#pragma once
// What the name search and the list orders need of each row, computed once per row and kept by
// the row's offer id, so that a search or a sort is one pass over prepared keys. Rows are
// looked up by their column 0 text: the listing never lists an offer id twice.

#include "platform/game_list.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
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

RowKeys computeRowKeys(const RowKeySource& source);

// The source cells of one row of a list.
RowKeySource rowKeySource(const GameList& list, int row);

class RowKeyStore {
public:
    // The keys of every row of the list, in row order; rows not seen before get theirs now (on a
    // worker while the window keeps processing events, when there are many). The pointers stay
    // valid until forget or clear runs (GUI thread).
    std::vector<const RowKeys*> keysOf(const GameList& list);

    // Computes the keys of rows ahead of their first use; any thread. Keys already known are
    // kept, and keys of rows read before the last forget or clear are dropped as stale.
    void prepare(const std::vector<RowKeySource>& rows);
    // The number that prepare must be given back to tell whether its cells are still current.
    std::uint64_t generation() const;
    void prepare(const std::vector<RowKeySource>& rows, std::uint64_t readAtGeneration);

    // A row's cells changed: its keys are made again at their next use.
    void forget(std::string_view offerId);
    void clear();
    std::size_t size() const;

private:
    // From this many rows without keys on, keysOf makes them on a worker.
    static constexpr std::size_t offThreadFrom = 512;

    void add(const std::vector<RowKeySource>& rows);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<const RowKeys>> keys_;
    std::uint64_t generation_ = 0;
    std::atomic<bool> waiting_{false}; // keysOf waits for a worker (GUI thread)
};

// The program's one store.
RowKeyStore& rowKeyStore();

} // namespace pricewren
