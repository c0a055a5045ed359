#include "listui/search_games.h"

#include "listui/name_keys.h"
#include "platform/window_ops.h"
#include "support/core/texts.h"

#include <algorithm>
#include <cstdint>

namespace pricewren {

namespace {

constexpr std::intptr_t matchedRank = 1;
constexpr std::intptr_t otherRank = 999;
constexpr std::string_view matchedRankText = "1";
constexpr std::string_view otherRankText = "999";

} // namespace

bool rowMatchesSearch(const RowKeys& keys, std::string_view lowerNormalisedText) {
    return searchNameMatches(keys.searchName, keys.simplifiedSearchName, lowerNormalisedText);
}

void searchGames(WindowOps& window, RowKeyStore& keys, const SelectTopRows& selectTopRows) {
    searchGameList(window.gameList(), window.controlText(searchBoxName), keys, selectTopRows);
}

void searchGameList(GameList& list, std::string_view text, RowKeyStore& keys,
                    const SelectTopRows& selectTopRows) {
    std::vector<bool> matched;
    if (text.empty()) {
        matched.assign(static_cast<std::size_t>(list.rowCount()), false);
    } else {
        const std::string needle = asciiLower(normaliseForSearch(text));
        matched = keys.rowsMatchingSearch(list, needle);
    }
    const std::size_t rows = matched.size();

    // The stable order by rank: matched rows first, both groups in their earlier order. The
    // item values keep the ranks, as the list's own sort by them would leave them.
    std::vector<int> order;
    order.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        if (matched[row]) {
            order.push_back(static_cast<int>(row));
        }
    }
    const auto count = static_cast<int>(order.size());
    for (std::size_t row = 0; row < rows; ++row) {
        if (!matched[row]) {
            order.push_back(static_cast<int>(row));
        }
    }
    std::vector<std::intptr_t> ranks(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        ranks[row] = matched[row] ? matchedRank : otherRank;
    }
    list.setItemValues(std::move(ranks));
    list.reorderRows(std::move(order));

    // Every rank in one write, after the reorder; the list touches only the ones that change
    // (from one search to the next most rows keep "999").
    std::vector<std::string_view> rankTexts(rows, otherRankText);
    std::fill_n(rankTexts.begin(), count, matchedRankText);
    list.setColumnTexts(column::searchRank, rankTexts);
    if (rows > 0) {
        list.makeRowVisible(0);
    }

    // The matched rows are the first ones now, in their earlier order; selecting them after the
    // sort leaves the same rows selected as selecting them before would, in one range.
    if (selectTopRows) {
        selectTopRows(count);
        return;
    }
    for (int row : list.selectedRows()) {
        if (row >= count) {
            list.deselectRow(row);
        }
    }
    for (int row = 0; row < count; ++row) {
        if (!list.isRowSelected(row)) {
            list.selectRow(row);
        }
    }
}

} // namespace pricewren
