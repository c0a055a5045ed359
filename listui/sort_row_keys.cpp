#include "listui/sort_row_keys.h"

#include "listui/name_keys.h"
#include "listui/sort_keys.h"
#include "platform/platform.h"
#include "support/core/texts.h"

#include <algorithm>
#include <chrono>
#include <utility>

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

namespace {

// From this many cells on, one column is read whole rather than cell by cell.
constexpr std::size_t wholeColumnFrom = 64;

std::uint32_t newStamp() {
    static std::atomic<std::uint32_t> next{1};
    return next.fetch_add(1);
}

// The cells of the given rows in one column. The list may have changed since it had `rows`
// rows (another thread); then the cells are read one by one, as they are now.
std::vector<std::string> cellsOf(const GameList& list, int column, const std::vector<int>& rows,
                                 std::size_t listRows) {
    std::vector<std::string> cells;
    cells.reserve(rows.size());
    if (rows.size() >= wholeColumnFrom) {
        std::vector<std::string> all = list.columnTexts(column);
        if (all.size() == listRows) {
            for (int row : rows) {
                cells.push_back(std::move(all[static_cast<std::size_t>(row)]));
            }
            return cells;
        }
    }
    for (int row : rows) {
        cells.push_back(list.cell(row, column));
    }
    return cells;
}

OrderKeys orderKeysOfRow(const RowKeys& keys) {
    return {keys.dateValue, keys.saleTypeRank, keys.nameInitialKey, keys.onSale};
}

} // namespace

RowKeyStore::RowKeyStore() : stamp_(newStamp()) {}

std::vector<std::uint32_t> RowKeyStore::slotsOf(GameList& list) {
    bool waited = false;
    bool madeOffThread = false;
    for (;;) {
        // The list is read before the lock is taken: another thread's list waits for this one.
        const std::vector<std::uint64_t> tags = list.rowTags();
        const std::size_t rows = tags.size();
        std::vector<std::uint32_t> out(rows, 0);
        std::vector<int> untagged;
        std::size_t pending = 0; // tagged rows whose keys are not made yet
        {
            std::lock_guard lock(mutex_);
            for (std::size_t row = 0; row < rows; ++row) {
                const std::optional<std::uint32_t> slot = slotOfTag(tags[row]);
                if (slot && slots_[*slot]) {
                    out[row] = *slot;
                } else {
                    untagged.push_back(static_cast<int>(row));
                    pending += slot ? 1 : 0;
                }
            }
        }
        if (untagged.empty()) {
            return out;
        }
        // A search or sort right after the listing: the background worker is making these
        // keys. Waiting for it (the window keeps painting) costs less than making them twice.
        if (!waited && pending >= offThreadFrom) {
            bool busy = false;
            {
                std::lock_guard lock(queueMutex_);
                busy = queueWorker_;
            }
            if (busy) {
                waited = true;
                platform::runBlockingOffGui([this] { waitForBackground(); });
                continue;
            }
        }

        // Rows without a tag of this store are looked up by their offer id, and tagged.
        std::vector<std::string> ids = cellsOf(list, column::offerId, untagged, rows);
        std::vector<GameList::RowTag> newTags;
        newTags.reserve(untagged.size());
        std::vector<std::size_t> unknown; // indexes into untagged
        {
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < untagged.size(); ++i) {
                const auto found = slotOf_.find(ids[i]);
                if (found == slotOf_.end()) {
                    unknown.push_back(i);
                    continue;
                }
                out[static_cast<std::size_t>(untagged[i])] = found->second;
                newTags.push_back({untagged[i], std::move(ids[i]), tagOf(found->second)});
            }
        }

        if (!unknown.empty()) {
            std::vector<int> unknownRows;
            unknownRows.reserve(unknown.size());
            for (std::size_t i : unknown) {
                unknownRows.push_back(untagged[i]);
            }
            std::vector<RowKeySource> sources(unknown.size());
            for (std::size_t k = 0; k < unknown.size(); ++k) {
                sources[k].offerId = std::move(ids[unknown[k]]);
            }
            const std::pair<int, std::string RowKeySource::*> cells[] = {
                {column::typeLabel, &RowKeySource::typeLabel},
                {column::itemName, &RowKeySource::itemName},
                {column::displayName, &RowKeySource::displayName},
                {column::releaseDate, &RowKeySource::releaseDate}};
            for (const auto& [col, member] : cells) {
                std::vector<std::string> texts = cellsOf(list, col, unknownRows, rows);
                for (std::size_t k = 0; k < texts.size(); ++k) {
                    sources[k].*member = std::move(texts[k]);
                }
            }
            // Many rows at once (a sort before the keys of a fresh listing are ready) are made
            // on a worker while the window goes on painting; the rows may move meanwhile, so
            // the pass starts again and finds them made.
            if (!madeOffThread && sources.size() >= offThreadFrom && !waiting_) {
                madeOffThread = true;
                waiting_ = true;
                platform::runBlockingOffGui([&] { add(sources); });
                waiting_ = false;
                continue;
            }
            for (std::size_t k = 0; k < sources.size(); ++k) {
                auto keys = std::make_shared<const RowKeys>(computeRowKeys(sources[k]));
                std::lock_guard lock(mutex_);
                // A row that shares its offer id with one seen in this pass shares its keys.
                const std::uint32_t slot = insert(sources[k].offerId, std::move(keys));
                out[static_cast<std::size_t>(unknownRows[k])] = slot;
                newTags.push_back({unknownRows[k], std::move(sources[k].offerId), tagOf(slot)});
            }
        }
        list.setRowTags(std::move(newTags));
        return out;
    }
}

template <typename Read> auto RowKeyStore::readRows(GameList& list, Read read) {
    // The usual case, in one pass: every row carries the tag of keys that are made.
    {
        const std::vector<std::uint64_t> tags = list.rowTags();
        std::vector<std::uint32_t> slots(tags.size());
        std::lock_guard lock(mutex_);
        std::size_t row = 0;
        for (; row < tags.size(); ++row) {
            const std::optional<std::uint32_t> slot = slotOfTag(tags[row]);
            if (!slot || made_[*slot] == 0) {
                break;
            }
            slots[row] = *slot;
        }
        if (row == tags.size()) {
            return read(slots);
        }
    }
    for (;;) {
        const std::vector<std::uint32_t> slots = slotsOf(list);
        std::lock_guard lock(mutex_);
        // Keys forgotten by another thread since they were found are looked up again.
        if (std::all_of(slots.begin(), slots.end(),
                        [&](std::uint32_t slot) { return slot < slots_.size() && slots_[slot]; })) {
            return read(slots);
        }
    }
}

std::vector<const RowKeys*> RowKeyStore::keysOf(GameList& list) {
    return readRows(list, [this](const std::vector<std::uint32_t>& slots) {
        std::vector<const RowKeys*> keys;
        keys.reserve(slots.size());
        for (std::uint32_t slot : slots) {
            keys.push_back(slots_[slot].get());
        }
        return keys;
    });
}

std::vector<OrderKeys> RowKeyStore::orderKeysOf(GameList& list) {
    return readRows(list, [this](const std::vector<std::uint32_t>& slots) {
        std::vector<OrderKeys> keys;
        keys.reserve(slots.size());
        for (std::uint32_t slot : slots) {
            keys.push_back(orderKeys_[slot]);
        }
        return keys;
    });
}

std::vector<bool> RowKeyStore::rowsMatchingSearch(GameList& list,
                                                  std::string_view lowerNormalisedText) {
    return readRows(list, [&](const std::vector<std::uint32_t>& slots) {
        // Each slot in use is tested once, in slot order, which is the order of the text.
        enum : std::uint8_t { unused, failed, passed };
        std::vector<std::uint8_t> slotResult(slots_.size(), unused);
        for (std::uint32_t slot : slots) {
            slotResult[slot] = failed;
        }
        const std::string_view text = searchText_;
        for (std::size_t slot = 0; slot < slotResult.size(); ++slot) {
            if (slotResult[slot] == unused) {
                continue;
            }
            const SearchNames& names = searchNames_[slot];
            if (searchNameMatches(
                    text.substr(names.offset, names.nameLength),
                    text.substr(names.offset + names.nameLength, names.simplifiedLength),
                    lowerNormalisedText)) {
                slotResult[slot] = passed;
            }
        }
        std::vector<bool> rows(slots.size());
        for (std::size_t row = 0; row < slots.size(); ++row) {
            rows[row] = slotResult[slots[row]] == passed;
        }
        return rows;
    });
}

std::uint32_t RowKeyStore::insert(const std::string& offerId, Keys keys) {
    const auto [at, added] =
        slotOf_.try_emplace(offerId, static_cast<std::uint32_t>(slots_.size()));
    if (added) {
        slots_.emplace_back();
        orderKeys_.emplace_back();
        searchNames_.emplace_back();
        made_.emplace_back(0);
        fill(at->second, std::move(keys));
    }
    return at->second;
}

void RowKeyStore::fill(std::uint32_t slot, Keys keys) {
    orderKeys_[slot] = keys ? orderKeysOfRow(*keys) : OrderKeys{};
    SearchNames names;
    if (keys) {
        names.offset = searchText_.size();
        names.nameLength = static_cast<std::uint32_t>(keys->searchName.size());
        names.simplifiedLength = static_cast<std::uint32_t>(keys->simplifiedSearchName.size());
        searchText_ += keys->searchName;
        searchText_ += keys->simplifiedSearchName;
    }
    searchNames_[slot] = names;
    made_[slot] = keys ? 1 : 0;
    slots_[slot] = std::move(keys);
}

std::uint64_t RowKeyStore::tagOf(std::uint32_t slot) const {
    return (std::uint64_t{stamp_} << 32) | (std::uint64_t{slot} + 1);
}

std::optional<std::uint32_t> RowKeyStore::slotOfTag(std::uint64_t tag) const {
    if (static_cast<std::uint32_t>(tag >> 32) != stamp_) {
        return std::nullopt;
    }
    const std::uint64_t slot = (tag & 0xffffffffU) - 1;
    if (slot >= slots_.size()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(slot);
}

void RowKeyStore::add(const std::vector<RowKeySource>& rows) {
    for (const RowKeySource& source : rows) {
        auto keys = std::make_shared<const RowKeys>(computeRowKeys(source));
        std::lock_guard lock(mutex_);
        insert(source.offerId, std::move(keys));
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
    prepare(rows, {}, readAtGeneration);
}

std::vector<std::uint64_t> RowKeyStore::reserveTags(std::size_t rows) {
    std::lock_guard lock(mutex_);
    const std::size_t first = slots_.size();
    if (first + rows >= 0xffffffffU) {
        return std::vector<std::uint64_t>(rows, 0); // no slots left: rows go by offer id
    }
    slots_.resize(first + rows);
    orderKeys_.resize(first + rows);
    searchNames_.resize(first + rows);
    made_.resize(first + rows, 0);
    std::vector<std::uint64_t> tags(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        tags[i] = tagOf(static_cast<std::uint32_t>(first + i));
    }
    return tags;
}

void RowKeyStore::prepare(const std::vector<RowKeySource>& rows,
                          const std::vector<std::uint64_t>& tags, std::uint64_t readAtGeneration) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowKeySource& source = rows[i];
        Keys keys;
        {
            std::lock_guard lock(mutex_);
            if (generation_ != readAtGeneration) {
                return;
            }
            const auto found = slotOf_.find(source.offerId);
            if (found != slotOf_.end()) {
                if (i >= tags.size()) {
                    continue; // known already, and no slot to fill
                }
                keys = slots_[found->second];
            }
        }
        if (!keys) {
            keys = std::make_shared<const RowKeys>(computeRowKeys(source));
        }
        std::lock_guard lock(mutex_);
        if (generation_ != readAtGeneration) {
            return;
        }
        const std::optional<std::uint32_t> slot =
            i < tags.size() ? slotOfTag(tags[i]) : std::nullopt;
        if (!slot) {
            insert(source.offerId, std::move(keys));
            continue;
        }
        // The offer id's keys are this slot's, unless the id found keys elsewhere meanwhile.
        const auto [at, added] = slotOf_.try_emplace(source.offerId, *slot);
        fill(*slot, added ? std::move(keys) : slots_[at->second]);
    }
}

void RowKeyStore::prepareInBackground(std::vector<RowKeySource> rows,
                                      std::vector<std::uint64_t> tags,
                                      std::uint64_t readAtGeneration) {
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back({std::move(rows), std::move(tags), readAtGeneration});
        if (queueWorker_) {
            return;
        }
        queueWorker_ = true;
    }
    platform::startThread([this] {
        for (;;) {
            PrepareRequest request;
            {
                std::lock_guard lock(queueMutex_);
                if (queue_.empty()) {
                    queueWorker_ = false;
                    queueIdle_.notify_all();
                    return;
                }
                request = std::move(queue_.front());
                queue_.pop_front();
            }
            prepare(request.rows, request.tags, request.generation);
        }
    });
}

void RowKeyStore::waitForBackground() {
    // Bounded: should the worker never run, the caller makes the keys itself after this.
    std::unique_lock lock(queueMutex_);
    queueIdle_.wait_for(lock, std::chrono::seconds(30), [this] { return !queueWorker_; });
}

void RowKeyStore::forget(std::string_view offerId) {
    std::lock_guard lock(mutex_);
    const auto found = slotOf_.find(std::string(offerId));
    if (found != slotOf_.end()) {
        fill(found->second, nullptr);
        slotOf_.erase(found);
    }
    ++generation_;
}

void RowKeyStore::clear() {
    std::lock_guard lock(mutex_);
    slots_.clear();
    orderKeys_.clear();
    searchNames_.clear();
    made_.clear();
    searchText_.clear();
    searchText_.shrink_to_fit();
    slotOf_.clear();
    stamp_ = newStamp();
    ++generation_;
}

std::size_t RowKeyStore::size() const {
    std::lock_guard lock(mutex_);
    return slotOf_.size();
}

RowKeyStore& rowKeyStore() {
    // Never destroyed: a worker preparing keys may still run while the process ends.
    static RowKeyStore* store = new RowKeyStore;
    return *store;
}

} // namespace pricewren
