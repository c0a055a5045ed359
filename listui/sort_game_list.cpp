#include "listui/sort_game_list.h"

#include "catalog/catalog_listing.h"
#include "listui/sort_keys.h"
#include "platform/window_ops.h"

#include <cstdint>
#include <numeric>

namespace pricewren {

namespace {

// Each row's item value is its row index before the sort; the comparator reads the two rows'
// keys from one compact array (a pointer per key would cost a cache miss per comparison).
template <typename Key>
void sortByKeys(GameList& list, const std::vector<Key>& keys, int (*compare)(Key, Key)) {
    std::vector<std::intptr_t> values(keys.size());
    std::iota(values.begin(), values.end(), std::intptr_t{0});
    list.setItemValues(std::move(values));
    const auto count = static_cast<std::intptr_t>(keys.size());
    list.sort([&](std::intptr_t a, std::intptr_t b) {
        if (a < 0 || b < 0 || a >= count || b >= count) {
            return 0;
        }
        return compare(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
    });
}

template <typename Key, typename Field>
std::vector<Key> keysOfRows(GameList& list, RowKeyStore& store, Field field) {
    const std::vector<const RowKeys*> rows = store.keysOf(list);
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (const RowKeys* row : rows) {
        keys.push_back(static_cast<Key>(row->*field));
    }
    return keys;
}

} // namespace

void sortByReleaseDate(GameList& list, RowKeyStore& keys) {
    sortByKeys<double>(list, keysOfRows<double>(list, keys, &RowKeys::dateValue), compareDates);
}

void sortBySaleType(GameList& list, RowKeyStore& keys) {
    sortByKeys<long long>(list, keysOfRows<long long>(list, keys, &RowKeys::saleTypeRank),
                          compareKeysDescending);
}

void sortByName(GameList& list, RowKeyStore& keys) {
    sortByKeys<long long>(list, keysOfRows<long long>(list, keys, &RowKeys::nameInitialKey),
                          compareKeysAscending);
}

void sortByDiscount(GameList& list) {
    orderBySale(list, {});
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
        sortByDiscount(list);
        break;
    default:
        break;
    }
    if (list.rowCount() > 0) {
        list.makeRowVisible(0);
    }
}

} // namespace pricewren
