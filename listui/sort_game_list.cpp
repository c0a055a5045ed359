#include "listui/sort_game_list.h"

#include "listui/sort_keys.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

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
        return orderByKeys(field<int>(keys, &OrderKeys::nameInitialKey),
                           [](int a, int b) { return compareKeysAscending(a, b) < 0; });
    case ListOrder::discount:
        // The listing's sale-first order (orderBySale): rows on sale before the others. One byte
        // per row, not std::vector<bool>'s packed bits: the sort reads each key often.
        return orderByKeys(field<std::uint8_t>(keys, &OrderKeys::onSale),
                           [](std::uint8_t a, std::uint8_t b) { return a != 0 && b == 0; });
    }
    return {};
}

std::vector<int> sortedRowOrder(ListOrder order, const std::vector<RowKeySource>& rows) {
    std::vector<OrderKeys> keys;
    keys.reserve(rows.size());
    for (const RowKeySource& row : rows) {
        keys.push_back(orderKeysFrom(computeRowKeys(row)));
    }
    return sortedRowOrder(order, keys);
}

} // namespace pricewren
