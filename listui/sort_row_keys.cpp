/*
 * Computes each row's search and order keys from its cells and keeps them in a RowKeyStore, where
 * parallel vectors indexed by slot hold the shared keys, their copied order keys, their search
 * names and a made flag, all under one mutex. Tags pack the store's stamp with slot + 1. On the
 * window thread reserveTags hands out tags; a worker's prepare fills those slots and rankNames
 * then numbers the names. lookup, keysOf, orderKeysOf and matchesSearch read the filled slots.
 * forget and clear raise the generation, which makes a prepare still running stop, and clear also
 * changes the stamp.
 */
#include "listui/sort_row_keys.h"

#include "listui/name_keys.h"
#include "listui/sort_keys.h"
#include "support/core/texts.h"

#include <atomic>
#include <utility>

namespace pricewren {

RowKeys computeRowKeys(const RowKeySource& source) {
    RowKeys keys;
    // The search name joins item name and display name; the name keys use the display name only.
    const std::string normalised = normaliseForSearch(source.itemName + source.displayName);
    keys.searchName = asciiLower(normalised);
    std::string simplified = asciiLower(toSimplifiedChinese(normalised));
    // Keeping the simplified form only when it differs means fill appends nothing extra to the
    // search text for most names.
    if (simplified != keys.searchName) {
        keys.simplifiedSearchName = std::move(simplified);
    }
    keys.dateValue = releaseDateValue(source.releaseDate);
    keys.saleTypeRank = saleTypeRank(source.typeLabel);
    const std::string sortName = toSimplifiedChinese(normaliseForNameSort(source.displayName));
    keys.nameInitialKey = nameInitialKey(sortName);
    keys.nameTieKey = nameTieKey(sortName);
    keys.onSale = contains(source.typeLabel, "S");
    return keys;
}

// nameTieKey is a view into keys.nameTieKey, so these order keys are valid only while that RowKeys
// lives; nameRank stays noNameRank until rankNames sets it.
OrderKeys orderKeysFrom(const RowKeys& keys) {
    return {keys.dateValue, keys.saleTypeRank, keys.nameInitialKey, keys.onSale, keys.nameTieKey};
}

namespace {

// One counter for the whole process, starting at 1, so stamps of different stores and of a store
// before and after a clear differ.
std::uint32_t newStamp() {
    static std::atomic<std::uint32_t> next{1};
    return next.fetch_add(1);
}

} // namespace

RowKeyStore::RowKeyStore() : stamp_(newStamp()) {}

RowKeyStore::Lookup RowKeyStore::lookup(const std::vector<std::uint64_t>& tags) const {
    Lookup found;
    found.slotIds.assign(tags.size(), 0);
    std::lock_guard lock(mutex_);
    for (std::size_t row = 0; row < tags.size(); ++row) {
        const std::optional<std::uint32_t> slot = slotOfTag(tags[row]);
        // A reserved slot that prepare has not filled yet is missing but not untagged; a tag of
        // another stamp or out of range is both.
        if (slot && made_[*slot] != 0) {
            found.slotIds[row] = *slot;
        } else {
            found.missing.push_back(static_cast<int>(row));
            if (!slot) {
                found.untagged.push_back(static_cast<int>(row));
            }
        }
    }
    return found;
}

std::vector<std::optional<std::uint32_t>>
RowKeyStore::slotsOfIds(const std::vector<std::string>& ids) const {
    std::vector<std::optional<std::uint32_t>> slotIds(ids.size());
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto found = slotOf_.find(ids[i]);
        if (found != slotOf_.end() && made_[found->second] != 0) {
            slotIds[i] = found->second;
        }
    }
    return slotIds;
}

// The lock is released while computeRowKeys runs, so another thread may add the same id meanwhile;
// the second lock then finds that slot, and if it is made, the keys computed here are dropped.
std::vector<std::uint32_t> RowKeyStore::add(const std::vector<RowKeySource>& rows) {
    std::vector<std::uint32_t> slotIds;
    slotIds.reserve(rows.size());
    for (const RowKeySource& source : rows) {
        {
            std::lock_guard lock(mutex_);
            const auto found = slotOf_.find(source.offerId);
            if (found != slotOf_.end() && made_[found->second] != 0) {
                slotIds.push_back(found->second);
                continue;
            }
        }
        auto keys = std::make_shared<const RowKeys>(computeRowKeys(source));
        std::lock_guard lock(mutex_);
        const auto [at, added] =
            slotOf_.try_emplace(source.offerId, static_cast<std::uint32_t>(slots_.size()));
        // A new slot grows all four parallel vectors together so that one index names the same row
        // in each.
        if (added) {
            slots_.emplace_back();
            orderKeys_.emplace_back();
            searchNames_.emplace_back();
            made_.emplace_back(0);
        }
        if (made_[at->second] == 0) {
            fill(at->second, std::move(keys));
        }
        slotIds.push_back(at->second);
    }
    return slotIds;
}

// Stamp in the high 32 bits and slot + 1 in the low ones, so the low part of a real tag is never
// 0: stamp 3, slot 0 gives (3 << 32) | 1.
std::uint64_t RowKeyStore::tagOf(std::uint32_t slot) const {
    std::lock_guard lock(mutex_);
    return tagOfLocked(slot);
}

// The pointers stay valid until clear, because a refilled or forgotten slot moves its old keys
// into retired_.
std::vector<const RowKeys*> RowKeyStore::keysOf(const std::vector<std::uint32_t>& slotIds) const {
    std::vector<const RowKeys*> keys;
    keys.reserve(slotIds.size());
    std::lock_guard lock(mutex_);
    for (std::uint32_t slot : slotIds) {
        keys.push_back(slots_[slot].get());
    }
    return keys;
}

std::vector<OrderKeys> RowKeyStore::orderKeysOf(const std::vector<std::uint32_t>& slotIds) const {
    std::vector<OrderKeys> keys;
    keys.reserve(slotIds.size());
    std::lock_guard lock(mutex_);
    for (std::uint32_t slot : slotIds) {
        keys.push_back(orderKeys_[slot]);
    }
    return keys;
}

// Slots repeated in slotIds are tested once; a forgotten slot has empty search names and is tested
// against empty texts.
std::vector<bool> RowKeyStore::matchesSearch(const std::vector<std::uint32_t>& slotIds,
                                             std::string_view lowerNormalisedText) const {
    std::lock_guard lock(mutex_);
    // Each slot in use is tested once, in slot order, which is the order of the text.
    enum : std::uint8_t { unused, failed, passed };
    std::vector<std::uint8_t> slotResult(slots_.size(), unused);
    for (std::uint32_t slot : slotIds) {
        slotResult[slot] = failed;
    }
    const std::string_view text = searchText_;
    for (std::size_t slot = 0; slot < slotResult.size(); ++slot) {
        if (slotResult[slot] == unused) {
            continue;
        }
        const SearchNames& names = searchNames_[slot];
        if (searchNameMatches(text.substr(names.offset, names.nameLength),
                              text.substr(names.offset + names.nameLength, names.simplifiedLength),
                              lowerNormalisedText)) {
            slotResult[slot] = passed;
        }
    }
    std::vector<bool> rows(slotIds.size());
    for (std::size_t row = 0; row < slotIds.size(); ++row) {
        rows[row] = slotResult[slotIds[row]] == passed;
    }
    return rows;
}

// The slot added here has no tag handed out, so only its offer id finds it again.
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

// fills_ counts only fills with keys, so forgetting a row does not make namesRanked false. A
// refilled slot's old search text stays in searchText_ until clear.
void RowKeyStore::fill(std::uint32_t slot, Keys keys) {
    orderKeys_[slot] = keys ? orderKeysFrom(*keys) : OrderKeys{};
    if (keys) {
        ++fills_;
    }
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
    // The pointer comparison keeps a slot refilled with its own keys from moving them into
    // retired_ while it still holds them.
    if (slots_[slot] && slots_[slot] != keys) {
        retired_.push_back(std::move(slots_[slot]));
    }
    slots_[slot] = std::move(keys);
}

std::uint64_t RowKeyStore::tagOfLocked(std::uint32_t slot) const {
    return (std::uint64_t{stamp_} << 32) | (std::uint64_t{slot} + 1);
}

std::optional<std::uint32_t> RowKeyStore::slotOfTag(std::uint64_t tag) const {
    if (static_cast<std::uint32_t>(tag >> 32) != stamp_) {
        return std::nullopt;
    }
    // A low part of 0, as in a tag from an exhausted reserveTags, wraps to the largest value here
    // and fails the range check.
    const std::uint64_t slot = (tag & 0xffffffffU) - 1;
    if (slot >= slots_.size()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(slot);
}

std::uint64_t RowKeyStore::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

std::vector<std::uint64_t> RowKeyStore::reserveTags(std::size_t rows) {
    std::lock_guard lock(mutex_);
    const std::size_t first = slots_.size();
    // Keeps slot + 1 within the tag's 32 low bits; the 0 tags given instead make lookup report
    // those rows as untagged.
    if (first + rows >= 0xffffffffU) {
        return std::vector<std::uint64_t>(rows, 0); // no slotIds left: rows go by offer id
    }
    slots_.resize(first + rows);
    orderKeys_.resize(first + rows);
    searchNames_.resize(first + rows);
    made_.resize(first + rows, 0);
    std::vector<std::uint64_t> tags(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        tags[i] = tagOfLocked(static_cast<std::uint32_t>(first + i));
    }
    return tags;
}

// The generation is checked before reading known keys and again after computing new ones, so a
// forget or clear while computeRowKeys runs drops this row and every later one. A known id with a
// tag reuses the existing keys, and two slots then share one RowKeys.
void RowKeyStore::prepare(const std::vector<RowKeySource>& rows,
                          const std::vector<std::uint64_t>& tags, std::uint64_t readAtGeneration,
                          std::stop_token stop) {
    for (std::size_t i = 0; i < rows.size() && !stop.stop_requested(); ++i) {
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

// The keys are compared outside the lock; rankingSerial_ tells afterwards whether a clear or a
// newer ranking made this one stale.
void RowKeyStore::rankNames(std::stop_token stop) {
    // The keys of every slot that has some, held here so that a clear meanwhile does not take
    // their texts away.
    std::vector<std::pair<std::uint32_t, Keys>> ranked;
    std::uint64_t serial = 0;
    std::uint64_t fillsRead = 0;
    {
        std::lock_guard lock(mutex_);
        // Nothing was filled since the last ranking that took effect; a forget alone never starts
        // a new one.
        if (fills_ == fillsRanked_) {
            return;
        }
        serial = ++rankingSerial_;
        fillsRead = fills_;
        ranked.reserve(slots_.size());
        for (std::uint32_t slot = 0; slot < slots_.size(); ++slot) {
            if (made_[slot] != 0) {
                ranked.emplace_back(slot, slots_[slot]);
            }
        }
    }
    std::vector<std::uint32_t> ranks;
    if (!stop.stop_requested()) {
        std::vector<NameSortKey> names;
        names.reserve(ranked.size());
        for (const auto& [slot, keys] : ranked) {
            names.push_back({keys->nameInitialKey, keys->nameTieKey});
        }
        ranks = denseNameRanks(names);
    }
    std::lock_guard lock(mutex_);
    if (rankingSerial_ != serial || stop.stop_requested()) {
        return; // a clear or a later ranking came meanwhile, or the ranking was stopped
    }
    // Fills counted after the snapshot keep namesRanked false until the next ranking.
    fillsRanked_ = fillsRead;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const auto& [slot, keys] = ranked[i];
        // A slot filled anew meanwhile has other keys, and no rank until the next ranking.
        if (slots_[slot] == keys) {
            orderKeys_[slot].nameRank = ranks[i];
        }
    }
}

bool RowKeyStore::namesRanked() const {
    std::lock_guard lock(mutex_);
    return fills_ == fillsRanked_;
}

// Raises the generation even for an unknown id, which stops any prepare in progress. The emptied
// slot is not reused: its tag now looks missing, and a new add gets a new slot.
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
    retired_.clear();
    slotOf_.clear();
    // The new stamp turns every tag handed out so far into an untagged one; setting fillsRanked_
    // makes the empty store count as ranked, and the serial bump discards a ranking in progress.
    stamp_ = newStamp();
    ++generation_;
    fillsRanked_ = fills_;
    ++rankingSerial_;
}

std::size_t RowKeyStore::size() const {
    std::lock_guard lock(mutex_);
    // Counts offer ids, not slots: reserved, unfilled or shared slots do not add to it.
    return slotOf_.size();
}

} // namespace pricewren
