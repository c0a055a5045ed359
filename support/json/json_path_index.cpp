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
    chainParent_.clear();
    names_ = {};
    slots_.clear();
    mask_ = 0;
    shift_ = 64;
}

std::uint32_t PathIndex::lookup(std::uint32_t parent, std::uint32_t name) const {
    if (slots_.empty()) {
        return 0;
    }
    std::uint64_t slot = slotHash(parent, name) >> shift_;
    while (const std::uint32_t position = slots_[slot]) {
        if (chainParent_[position] == parent && names_[position - 1] == name) {
            return position;
        }
        slot = (slot + 1) & mask_;
    }
    return 0;
}

void PathIndex::build(std::span<const std::int32_t> depths, std::span<const std::uint32_t> names) {
    clear();
    const std::size_t count = depths.size();
    if (count < 2) {
        return;
    }
    int bits = 4;
    while ((std::size_t{1} << bits) < count * 2) {
        ++bits;
    }
    slots_.assign(std::size_t{1} << bits, 0);
    mask_ = (std::uint64_t{1} << bits) - 1;
    shift_ = 64 - bits;
    chainParent_.assign(count + 1, 0);
    names_ = names;

    // levels[d] is the trie node of the level-d entry of the walk's stack; levels[0] the top.
    std::vector<std::uint32_t> levels{0};
    for (std::size_t i = 1; i < count; ++i) {
        const std::int32_t level = depths[i] - 1;
        if (level < 1) {
            continue;
        }
        const auto d = static_cast<std::size_t>(level);
        const std::uint32_t parent = d - 1 < levels.size() ? levels[d - 1] : missing;
        std::uint32_t node = missing;
        if (parent != missing) {
            node = lookup(parent, names[i]);
            if (node == 0) {
                node = static_cast<std::uint32_t>(i + 1);
                chainParent_[node] = parent;
                std::uint64_t slot = slotHash(parent, names[i]) >> shift_;
                while (slots_[slot] != 0) {
                    slot = (slot + 1) & mask_;
                }
                slots_[slot] = node;
            }
        }
        levels.resize(d + 1, missing);
        levels[d] = node;
    }
}

std::uint32_t PathIndex::find(std::span<const std::uint32_t> nameIds) const {
    std::uint32_t node = 0;
    for (const std::uint32_t name : nameIds) {
        node = lookup(node, name);
        if (node == 0) {
            return 0;
        }
    }
    return node;
}

std::size_t PathIndex::memoryBytes() const {
    return (chainParent_.capacity() + slots_.capacity()) * sizeof(std::uint32_t);
}

} // namespace pricewren::json
