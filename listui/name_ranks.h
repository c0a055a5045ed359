#pragma once
// The name order as numbers. Comparing two names means comparing texts in memory far apart; a
// list sorted by name many times over the same rows does better to rank the names once (off the
// window thread) and sort by the ranks, which are small integers side by side.

#include <cstdint>
#include <string_view>
#include <vector>

namespace pricewren {

// A row's place in the name order: the first-letter key, then the tie key.
struct NameSortKey {
    int initialKey = 1;
    std::string_view tieKey;
};

// The name order of two keys: the smaller first-letter key first (the -1 of names whose first
// letter is no letter or digit before every other), then the tie key byte by byte.
inline bool nameKeyBefore(const NameSortKey& a, const NameSortKey& b) {
    if (a.initialKey != b.initialKey) {
        return a.initialKey < b.initialKey;
    }
    return a.tieKey < b.tieKey;
}

// What a row without a rank carries.
inline constexpr std::uint32_t noNameRank = UINT32_MAX;

// The rank of each key in the name order: 0 for the first, equal keys one rank, no gaps, so
// that two ranks compare as their keys do.
std::vector<std::uint32_t> denseNameRanks(const std::vector<NameSortKey>& keys);

} // namespace pricewren
