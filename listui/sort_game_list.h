#pragma once
// The four orders of the game list that the sort selector offers. Each gives every row one
// prepared key and sorts the rows stably on it; the answer is the new order of the rows, which
// the list applies (keeping selection and the current row on their rows).

#include "listui/sort_row_keys.h"

#include <optional>
#include <vector>

namespace pricewren {

enum class ListOrder {
    // Newest release date first; rows without a date last.
    releaseDate,
    // 订阅, 本体, 同捆包, DLC, 内购, then every other type.
    saleType,
    // By the first letter of the name (pinyin initial for Chinese): other characters first,
    // then a to z, then 0 to 9; names with the same first letter by the initials of the whole
    // name, then by the name.
    name,
    // Offers on sale first: the order the listing leaves.
    discount,
};

// The order of a sort-selector item: 0 release date, 1 sale type, 2 name, 3 discount, none for
// another item.
std::optional<ListOrder> listOrderOfItem(int selectorItem);

// The new order of the rows (earlier row indexes) for their order keys, in list order.
std::vector<int> sortedRowOrder(ListOrder order, const std::vector<OrderKeys>& keys);

// The same from the rows' cells, keys made on the way.
std::vector<int> sortedRowOrder(ListOrder order, const std::vector<RowKeySource>& rows);

} // namespace pricewren
