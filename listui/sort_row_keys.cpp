#include "listui/sort_row_keys.h"

#include "listui/name_keys.h"
#include "listui/sort_keys.h"
#include "support/core/texts.h"

namespace pricewren {

RowKeys computeRowKeys(const RowKeySource& source) {
    RowKeys keys;
    const std::string normalised = normaliseForSearch(source.itemName + source.displayName);
    keys.searchName = asciiLower(normalised);
    std::string simplified = asciiLower(toSimplifiedChinese(normalised));
    if (simplified != keys.searchName) {
        keys.simplifiedSearchName = std::move(simplified);
    }
    keys.dateValue = releaseDateValue(source.releaseDate);
    keys.saleTypeRank = saleTypeRank(source.typeLabel);
    keys.nameInitialKey =
        nameInitialKey(toSimplifiedChinese(normaliseForNameSort(source.displayName)));
    keys.onSale = contains(source.typeLabel, "S");
    return keys;
}

RowKeySource rowKeySource(const GameList& list, int row) {
    RowKeySource source;
    source.offerId = list.cell(row, column::offerId);
    source.typeLabel = list.cell(row, column::typeLabel);
    source.itemName = list.cell(row, column::itemName);
    source.displayName = list.cell(row, column::displayName);
    source.releaseDate = list.cell(row, column::releaseDate);
    return source;
}

std::vector<const RowKeys*> RowKeyStore::keysOf(const GameList& list) {
    const int rows = list.rowCount();
    // The cells are read before the lock is taken: another thread's list waits for this one.
    std::vector<std::string> ids(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        ids[static_cast<std::size_t>(row)] = list.cell(row, column::offerId);
    }
    std::vector<const RowKeys*> out(static_cast<std::size_t>(rows), nullptr);
    std::vector<int> missing;
    {
        std::lock_guard lock(mutex_);
        for (int row = 0; row < rows; ++row) {
            const auto found = keys_.find(ids[static_cast<std::size_t>(row)]);
            if (found != keys_.end()) {
                out[static_cast<std::size_t>(row)] = found->second.get();
            } else {
                missing.push_back(row);
            }
        }
    }
    for (int row : missing) {
        RowKeySource source = rowKeySource(list, row);
        auto keys = std::make_unique<const RowKeys>(computeRowKeys(source));
        std::lock_guard lock(mutex_);
        // A row that shares its offer id with one seen in this pass shares its keys too.
        auto [at, added] = keys_.try_emplace(std::move(source.offerId), std::move(keys));
        out[static_cast<std::size_t>(row)] = at->second.get();
    }
    return out;
}

std::uint64_t RowKeyStore::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

void RowKeyStore::prepare(const std::vector<RowKeySource>& rows) {
    prepare(rows, generation());
}

void RowKeyStore::prepare(const std::vector<RowKeySource>& rows, std::uint64_t readAtGeneration) {
    for (const RowKeySource& source : rows) {
        {
            std::lock_guard lock(mutex_);
            if (generation_ != readAtGeneration) {
                return;
            }
            if (keys_.count(source.offerId) != 0) {
                continue;
            }
        }
        auto keys = std::make_unique<const RowKeys>(computeRowKeys(source));
        std::lock_guard lock(mutex_);
        if (generation_ != readAtGeneration) {
            return;
        }
        keys_.try_emplace(source.offerId, std::move(keys));
    }
}

void RowKeyStore::forget(std::string_view offerId) {
    std::lock_guard lock(mutex_);
    keys_.erase(std::string(offerId));
    ++generation_;
}

void RowKeyStore::clear() {
    std::lock_guard lock(mutex_);
    keys_.clear();
    ++generation_;
}

std::size_t RowKeyStore::size() const {
    std::lock_guard lock(mutex_);
    return keys_.size();
}

RowKeyStore& rowKeyStore() {
    // Never destroyed: a worker preparing keys may still run while the process ends.
    static RowKeyStore* store = new RowKeyStore;
    return *store;
}

} // namespace pricewren
