#include "listui/sort_row_keys.h"

#include "listui/name_keys.h"
#include "listui/sort_keys.h"
#include "platform/platform.h"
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
    for (int attempt = 0;; ++attempt) {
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
        if (missing.empty()) {
            return out;
        }

        std::vector<RowKeySource> sources;
        sources.reserve(missing.size());
        for (int row : missing) {
            sources.push_back(rowKeySource(list, row));
        }
        // Many rows at once (a sort before the keys of a fresh listing are ready) are made on a
        // worker while the window goes on painting; the rows may move meanwhile, so the pass
        // starts again and finds them made.
        if (attempt == 0 && sources.size() >= offThreadFrom && !waiting_) {
            waiting_ = true;
            platform::runBlockingOffGui([&] { add(sources); });
            waiting_ = false;
            continue;
        }
        for (std::size_t i = 0; i < missing.size(); ++i) {
            auto keys = std::make_unique<const RowKeys>(computeRowKeys(sources[i]));
            std::lock_guard lock(mutex_);
            // A row that shares its offer id with one seen in this pass shares its keys too.
            auto [at, added] = keys_.try_emplace(std::move(sources[i].offerId), std::move(keys));
            out[static_cast<std::size_t>(missing[i])] = at->second.get();
        }
        return out;
    }
}

void RowKeyStore::add(const std::vector<RowKeySource>& rows) {
    for (const RowKeySource& source : rows) {
        auto keys = std::make_unique<const RowKeys>(computeRowKeys(source));
        std::lock_guard lock(mutex_);
        keys_.try_emplace(source.offerId, std::move(keys));
    }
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
