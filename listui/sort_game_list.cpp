#include "listui/sort_game_list.h"

#include "listui/sort_keys.h"
#include "platform/window_ops.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace pricewren {

namespace {

// The new order of the rows, by their keys: a stable sort of row indexes over one compact
// array of keys, handed to the list in one step. `before(a, b)` says key a belongs before b.
template <typename Key, typename Before>
void sortByKeys(GameList& list, const std::vector<Key>& keys, Before before) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return before(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
    });
    list.reorderRows(std::move(order));
}

template <typename Key, typename Field>
std::vector<Key> keysOfRows(GameList& list, RowKeyStore& store, Field field) {
    const std::vector<OrderKeys> rows = store.orderKeysOf(list);
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (const OrderKeys& row : rows) {
        keys.push_back(static_cast<Key>(row.*field));
    }
    return keys;
}

} // namespace

void sortByReleaseDate(GameList& list, RowKeyStore& keys) {
    sortByKeys(list, keysOfRows<double>(list, keys, &OrderKeys::dateValue),
               [](double a, double b) { return compareDates(a, b) < 0; });
}

void sortBySaleType(GameList& list, RowKeyStore& keys) {
    sortByKeys(list, keysOfRows<int>(list, keys, &OrderKeys::saleTypeRank),
               [](int a, int b) { return compareKeysDescending(a, b) < 0; });
}

void sortByName(GameList& list, RowKeyStore& keys) {
    sortByKeys(list, keysOfRows<int>(list, keys, &OrderKeys::nameInitialKey),
               [](int a, int b) { return compareKeysAscending(a, b) < 0; });
}

void sortByDiscount(GameList& list, RowKeyStore& keys) {
    // The listing's sale-first order (orderBySale): rows on sale before the others.
    // One byte per row, not std::vector<bool>'s packed bits: the sort reads each key often.
    sortByKeys(list, keysOfRows<std::uint8_t>(list, keys, &OrderKeys::onSale),
               [](std::uint8_t a, std::uint8_t b) { return a != 0 && b == 0; });
}

void sortGameList(WindowOps& window, RowKeyStore& keys) {
    GameList& list = window.gameList();
    switch (window.selectedItem(sortSelectorName)) {
    case 0:
        sortByReleaseDate(list, keys);
        break;
    case 1:
        sortBySaleType(list, keys);
        break;
    case 2:
        sortByName(list, keys);
        break;
    case 3:
        sortByDiscount(list, keys);
        break;
    default:
        break;
    }
    if (list.rowCount() > 0) {
        list.makeRowVisible(0);
    }
}

} // namespace pricewren
