#include "support/json/json_path_index.h"

namespace pricewren::json {

namespace {

constexpr std::uint32_t missing = 0xFFFFFFFFu;

std::uint64_t slotHash(std::uint32_t parent, std::uint32_t name) {
    const std::uint64_t key = (static_cast<std::uint64_t>(parent) << 32) | name;
    return key * 0x9E3779B97F4A7C15ULL;
}

} // namespace

void PathIndex::clear() {
    slots_.clear();
    mask_ = 0;
    shift_ = 64;
}

std::uint32_t PathIndex::child(std::uint32_t parent, std::uint32_t name) const {
    if (slots_.empty()) {
        return 0;
    }
    std::uint64_t at = slotHash(parent, name) >> shift_;
    while (true) {
        const Slot& slot = slots_[at];
        if (slot.position == 0 || (slot.parent == parent && slot.name == name)) {
            return slot.position;
        }
        at = (at + 1) & mask_;
    }
}

void PathIndex::build(std::span<const std::int32_t> depths, std::span<const std::uint32_t> names) {
    clear();
    const std::size_t count = depths.size();
    if (count < 2) {
        return;
    }
    // At most one trie node per node: a load factor of at most 3/4.
    int bits = 4;
    while ((std::size_t{3} << bits) < count * 4) {
        ++bits;
    }
    slots_.assign(std::size_t{1} << bits, Slot{0, 0, 0});
    mask_ = (std::uint64_t{1} << bits) - 1;
    shift_ = 64 - bits;

    // levels[d] is the trie node of the level-d entry of the walk's stack; levels[0] the top.
    // While that entry is a trie node made by this very node ("fresh"), its children so far
    // are all listed in kids[d]: the usual object of a few members then finds a duplicate key
    // by a short scan and knows a new key is absent without probing the table.
    constexpr std::size_t shortList = 32;
    std::vector<std::uint32_t> levels{0};
    std::vector<std::uint8_t> fresh{0};
    std::vector<std::vector<Slot>> kids(1);
    std::size_t top = 1; // entries from `top` on are missing
    for (std::size_t i = 1; i < count; ++i) {
        const std::int32_t level = depths[i] - 1;
        if (level < 1) {
            continue;
        }
        const auto d = static_cast<std::size_t>(level);
        const std::uint32_t parent = d - 1 < top ? levels[d - 1] : missing;
        const std::uint32_t name = names[i];
        std::uint32_t node = missing;
        bool made = false;
        if (parent != missing) {
            std::vector<Slot>* siblings =
                fresh[d - 1] && kids[d - 1].size() < shortList ? &kids[d - 1] : nullptr;
            std::uint64_t at = slotHash(parent, name) >> shift_;
            if (siblings) {
                for (const Slot& sibling : *siblings) {
                    if (sibling.name == name) {
                        node = sibling.position;
                        break;
                    }
                }
                if (node == missing) {
                    while (slots_[at].position != 0) {
                        at = (at + 1) & mask_;
                    }
                }
            } else {
                while (slots_[at].position != 0 &&
                       !(slots_[at].parent == parent && slots_[at].name == name)) {
                    at = (at + 1) & mask_;
                }
                if (slots_[at].position != 0) {
                    node = slots_[at].position;
                }
            }
            if (node == missing) {
                node = static_cast<std::uint32_t>(i + 1);
                slots_[at] = Slot{parent, name, node};
                made = true;
                if (siblings) {
                    siblings->push_back(slots_[at]);
                }
            }
        }
        if (levels.size() < d + 1) {
            levels.resize(d + 1, missing);
            fresh.resize(d + 1, 0);
            kids.resize(d + 1);
        }
        // A jump past `top` leaves the levels in between missing; deeper entries are dropped.
        for (std::size_t k = top; k < d; ++k) {
            levels[k] = missing;
        }
        top = d + 1;
        levels[d] = node;
        fresh[d] = made ? 1 : 0;
        kids[d].clear();
    }
}

std::size_t PathIndex::memoryBytes() const {
    return slots_.capacity() * sizeof(Slot);
}

} // namespace pricewren::json
