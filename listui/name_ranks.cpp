/*
 * Ranks each key by sorting key indexes by name order and then walking them, raising the rank only
 * where a key is strictly after the one before it. For example, keys B, A, B give ranks 1, 0, 1.
 */
#include "listui/name_ranks.h"

#include <algorithm>
#include <numeric>

namespace pricewren {

std::vector<std::uint32_t> denseNameRanks(const std::vector<NameSortKey>& keys) {
    std::vector<std::uint32_t> byName(keys.size());
    std::iota(byName.begin(), byName.end(), 0U);
    std::sort(byName.begin(), byName.end(), [&keys](std::uint32_t a, std::uint32_t b) {
        return nameKeyBefore(keys[a], keys[b]);
    });
    std::vector<std::uint32_t> ranks(keys.size(), 0);
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < byName.size(); ++i) {
        // A new rank where the key differs from the one before it.
        if (i > 0 && nameKeyBefore(keys[byName[i - 1]], keys[byName[i]])) {
            ++rank;
        }
        ranks[byName[i]] = rank;
    }
    return ranks;
}

} // namespace pricewren
