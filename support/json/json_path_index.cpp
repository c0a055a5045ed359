#include "support/json/json_path_index.h"

namespace pricewren::json {

namespace {

constexpr std::uint32_t missing = 0xFFFFFFFFu;
constexpr std::uint8_t nearChildren = 24; // children of one parent kept in the near table
// Probes in the near table stop here: crowded regions (which crafted input can make) send the
// edge to the far table instead of making every later probe long.
constexpr int nearProbes = 64;

std::uint64_t farHash(std::uint32_t parent, std::uint32_t name) {
    const std::uint64_t key = (static_cast<std::uint64_t>(parent) << 32) | name;
    const std::uint64_t mixed = key * 0x9E3779B97F4A7C15ULL;
    return mixed ^ (mixed >> 31);
}

} // namespace

void PathIndex::clear() {
    near_.clear();
    far_.clear();
    fanout_.clear();
    farCount_ = 0;
}

std::size_t PathIndex::nearStart(std::uint32_t parent, std::uint32_t name) const {
    // About 1.5 slots per position, plus a little spread by name.
    const std::size_t start = parent + parent / 2 + (name * 0x9E3779B1u >> 28);
    return start % near_.size();
}

std::uint32_t PathIndex::child(std::uint32_t parent, std::uint32_t name) const {
    if (near_.empty() || parent >= fanout_.size()) {
        return 0;
    }
    std::size_t at = nearStart(parent, name);
    for (int probe = 0; probe < nearProbes; ++probe, at = at + 1 == near_.size() ? 0 : at + 1) {
        const Slot& slot = near_[at];
        if (slot.position == 0) {
            break;
        }
        if (slot.parent == parent && slot.name == name) {
            return slot.position;
        }
    }
    if (fanout_[parent] < nearChildren || far_.empty()) {
        return 0;
    }
    const std::size_t mask = far_.size() - 1;
    for (at = farHash(parent, name) & mask;; at = (at + 1) & mask) {
        const Slot& slot = far_[at];
        if (slot.position == 0) {
            return 0;
        }
        if (slot.parent == parent && slot.name == name) {
            return slot.position;
        }
    }
}

void PathIndex::growFar() {
    std::vector<Slot> old(far_.empty() ? 64 : far_.size() * 2, Slot{0, 0, 0});
    old.swap(far_);
    const std::size_t mask = far_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.position == 0) {
            continue;
        }
        std::size_t at = farHash(slot.parent, slot.name) & mask;
        while (far_[at].position != 0) {
            at = (at + 1) & mask;
        }
        far_[at] = slot;
    }
}

void PathIndex::add(std::uint32_t parent, std::uint32_t name, std::uint32_t position) {
    std::uint8_t& count = fanout_[parent];
    if (count < nearChildren) {
        std::size_t at = nearStart(parent, name);
        for (int probe = 0; probe < nearProbes; ++probe) {
            if (near_[at].position == 0) {
                near_[at] = Slot{parent, name, position};
                ++count;
                return;
            }
            at = at + 1 == near_.size() ? 0 : at + 1;
        }
        count = 255; // this parent's edges may now be in the far table too
    }
    if ((farCount_ + 1) * 2 > far_.size()) {
        growFar();
    }
    const std::size_t mask = far_.size() - 1;
    std::size_t at = farHash(parent, name) & mask;
    while (far_[at].position != 0) {
        at = (at + 1) & mask;
    }
    far_[at] = Slot{parent, name, position};
    ++farCount_;
    if (count < 255) {
        ++count;
    }
}

void PathIndex::build(std::span<const std::int32_t> depths, std::span<const std::uint32_t> names) {
    clear();
    const std::size_t count = depths.size();
    if (count < 2) {
        return;
    }
    // Every position makes at most one trie node, so the near table never fills up.
    near_.assign(count + count / 2 + 64, Slot{0, 0, 0});
    fanout_.assign(count + 1, 0);

    // levels[d] is the trie node of the level-d entry of the walk's stack; levels[0] the top.
    std::vector<std::uint32_t> levels{0};
    std::size_t top = 1; // entries from `top` on are missing
    for (std::size_t i = 1; i < count; ++i) {
        const std::int32_t level = depths[i] - 1;
        if (level < 1) {
            continue;
        }
        const auto d = static_cast<std::size_t>(level);
        const std::uint32_t parent = d - 1 < top ? levels[d - 1] : missing;
        std::uint32_t node = missing;
        if (parent != missing) {
            node = child(parent, names[i]);
            if (node == 0) {
                node = static_cast<std::uint32_t>(i + 1);
                add(parent, names[i], node);
            }
        }
        if (levels.size() < d + 1) {
            levels.resize(d + 1, missing);
        }
        // A jump past `top` leaves the levels in between missing; deeper entries are dropped.
        for (std::size_t k = top; k < d; ++k) {
            levels[k] = missing;
        }
        top = d + 1;
        levels[d] = node;
    }
}

std::size_t PathIndex::memoryBytes() const {
    return (near_.capacity() + far_.capacity()) * sizeof(Slot) + fanout_.capacity();
}

} // namespace pricewren::json
