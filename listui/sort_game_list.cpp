#include "listui/sort_game_list.h"

#include "listui/name_ranks.h"
#include "listui/sort_keys.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace pricewren {

namespace {

// A stable sort of row indexes over one compact array of keys. `before(a, b)` says key a
// belongs before b.
template <typename Key, typename Before>
std::vector<int> orderByKeys(const std::vector<Key>& keys, Before before) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return before(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
    });
    return order;
}

// A row's place in the name order as far as one number can tell: the first-letter key (the
// -1 of the keys before a as 0) in the top byte, then the first seven bytes of
// the tie key, missing bytes 0. Two rows whose numbers differ compare as their numbers do; rows
// with equal numbers compare by their whole tie keys.
std::uint64_t nameHead(const OrderKeys& keys) {
    const int initial = std::clamp(keys.nameInitialKey, 0, 255);
    const std::string_view tie = keys.nameTieKey;
    std::uint64_t value = static_cast<std::uint64_t>(initial);
    for (std::size_t i = 0; i < 7; ++i) {
        value = (value << 8) | (i < tie.size() ? static_cast<unsigned char>(tie[i]) : 0U);
    }
    return value;
}

NameSortKey nameKeyOf(const OrderKeys& keys) {
    return {keys.nameInitialKey, keys.nameTieKey};
}

// The given rows (ascending) in the name order, by their texts. The first-letter key and the
// tie key's first bytes, read as one number, settle most comparisons without reading the texts;
// the rows are sorted as these small entries, side by side in memory.
std::vector<int> nameOrderByTexts(const std::vector<OrderKeys>& keys,
                                  const std::vector<int>& rows) {
    struct Entry {
        std::uint64_t head;
        std::string_view tie;
        int row;
    };
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (int row : rows) {
        const OrderKeys& key = keys[static_cast<std::size_t>(row)];
        entries.push_back({nameHead(key), key.nameTieKey, row});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.head != b.head ? a.head < b.head : a.tie < b.tie;
    });
    std::vector<int> order;
    order.reserve(entries.size());
    for (const Entry& entry : entries) {
        order.push_back(entry.row);
    }
    return order;
}

// The given rows (ascending), all with a rank, in the order of their ranks: a counting sort,
// which keeps rows of one rank in their order.
std::vector<int> nameOrderByRanks(const std::vector<OrderKeys>& keys,
                                  const std::vector<int>& rows) {
    std::uint32_t highest = 0;
    for (int row : rows) {
        highest = std::max(highest, keys[static_cast<std::size_t>(row)].nameRank);
    }
    // Ranks from a store hold no more numbers than it has slots; should they be spread much
    // wider than the rows, a comparison sort of rank and row is the smaller work.
    if (highest / 4 > rows.size()) {
        std::vector<std::uint64_t> ranked;
        ranked.reserve(rows.size());
        for (int row : rows) {
            ranked.push_back(std::uint64_t{keys[static_cast<std::size_t>(row)].nameRank} << 32 |
                             static_cast<std::uint32_t>(row));
        }
        std::sort(ranked.begin(), ranked.end());
        std::vector<int> order;
        order.reserve(ranked.size());
        for (std::uint64_t entry : ranked) {
            order.push_back(static_cast<int>(entry & 0xffffffffU));
        }
        return order;
    }
    std::vector<std::size_t> next(std::size_t{highest} + 2, 0);
    for (int row : rows) {
        ++next[std::size_t{keys[static_cast<std::size_t>(row)].nameRank} + 1];
    }
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::vector<int> order(rows.size());
    for (int row : rows) {
        order[next[keys[static_cast<std::size_t>(row)].nameRank]++] = row;
    }
    return order;
}

// The name order: the first letter decides first; the whole name's initials, then the name,
// break its ties; rows of equal names keep their order. Rows whose names a store has ranked
// are sorted by the ranks; the few without one are sorted by their texts and each put in where
// its texts place it among the others. When many rows lack a rank, every row goes by its texts.
std::vector<int> nameOrder(const std::vector<OrderKeys>& keys) {
    std::vector<int> ranked;
    std::vector<int> unranked;
    ranked.reserve(keys.size());
    for (std::size_t row = 0; row < keys.size(); ++row) {
        (keys[row].nameRank == noNameRank ? unranked : ranked).push_back(static_cast<int>(row));
    }
    if (unranked.size() * 16 > keys.size()) {
        std::vector<int> all(keys.size());
        std::iota(all.begin(), all.end(), 0);
        return nameOrderByTexts(keys, all);
    }
    std::vector<int> order = nameOrderByRanks(keys, ranked);
    if (unranked.empty()) {
        return order;
    }
    // The stable order is the order of (name, earlier row), in which no two rows are equal.
    const auto before = [&keys](int a, int b) {
        const NameSortKey keyA = nameKeyOf(keys[static_cast<std::size_t>(a)]);
        const NameSortKey keyB = nameKeyOf(keys[static_cast<std::size_t>(b)]);
        if (nameKeyBefore(keyA, keyB)) {
            return true;
        }
        return !nameKeyBefore(keyB, keyA) && a < b;
    };
    std::vector<int> merged;
    merged.reserve(keys.size());
    auto from = order.begin();
    for (int row : nameOrderByTexts(keys, unranked)) {
        const auto at = std::lower_bound(from, order.end(), row, before);
        merged.insert(merged.end(), from, at);
        merged.push_back(row);
        from = at;
    }
    merged.insert(merged.end(), from, order.end());
    return merged;
}

template <typename Key, typename Field>
std::vector<Key> field(const std::vector<OrderKeys>& rows, Field member) {
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (const OrderKeys& row : rows) {
        keys.push_back(static_cast<Key>(row.*member));
    }
    return keys;
}

} // namespace

std::optional<ListOrder> listOrderOfItem(int selectorItem) {
    switch (selectorItem) {
    case 0:
        return ListOrder::releaseDate;
    case 1:
        return ListOrder::saleType;
    case 2:
        return ListOrder::name;
    case 3:
        return ListOrder::discount;
    default:
        return std::nullopt;
    }
}

std::vector<int> sortedRowOrder(ListOrder order, const std::vector<OrderKeys>& keys) {
    switch (order) {
    case ListOrder::releaseDate:
        return orderByKeys(field<double>(keys, &OrderKeys::dateValue),
                           [](double a, double b) { return compareDates(a, b) < 0; });
    case ListOrder::saleType:
        return orderByKeys(field<int>(keys, &OrderKeys::saleTypeRank),
                           [](int a, int b) { return compareKeysDescending(a, b) < 0; });
    case ListOrder::name:
        return nameOrder(keys);
    case ListOrder::discount:
        // The listing's sale-first order (orderBySale): rows on sale before the others. One byte
        // per row, not std::vector<bool>'s packed bits: the sort reads each key often.
        return orderByKeys(field<std::uint8_t>(keys, &OrderKeys::onSale),
                           [](std::uint8_t a, std::uint8_t b) { return a != 0 && b == 0; });
    }
    return {};
}

std::vector<int> sortedRowOrder(ListOrder order, const std::vector<RowKeySource>& rows) {
    // The order keys point into the row keys, which live until the sort is done.
    std::vector<RowKeys> made;
    made.reserve(rows.size());
    for (const RowKeySource& row : rows) {
        made.push_back(computeRowKeys(row));
    }
    std::vector<OrderKeys> keys;
    keys.reserve(rows.size());
    for (const RowKeys& row : made) {
        keys.push_back(orderKeysFrom(row));
    }
    return sortedRowOrder(order, keys);
}

} // namespace pricewren
