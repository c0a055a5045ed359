#include "listui/search_games.h"

#include "listui/name_keys.h"
#include "listui/sort_keys.h"
#include "platform/window_ops.h"
#include "support/core/texts.h"

#include <algorithm>
#include <cstdint>

namespace pricewren {

namespace {

constexpr std::intptr_t matchedRank = 1;
constexpr std::intptr_t otherRank = 999;

} // namespace

bool rowMatchesSearch(const RowKeys& keys, std::string_view lowerNormalisedText) {
    if (containsAtCharacter(keys.searchName, lowerNormalisedText)) {
        return true;
    }
    return !keys.simplifiedSearchName.empty() &&
           containsAtCharacter(keys.simplifiedSearchName, lowerNormalisedText);
}

void searchGames(WindowOps& window, RowKeyStore& keys, const SelectTopRows& selectTopRows) {
    searchGameList(window.gameList(), window.controlText(searchBoxName), keys, selectTopRows);
}

void searchGameList(GameList& list, std::string_view text, RowKeyStore& keys,
                    const SelectTopRows& selectTopRows) {
    const std::vector<const RowKeys*> rowKeys = keys.keysOf(list);
    const std::size_t rows = rowKeys.size();
    std::vector<std::intptr_t> ranks(rows, otherRank);
    if (!text.empty()) {
        const std::string needle = asciiLower(normaliseForSearch(text));
        for (std::size_t row = 0; row < rows; ++row) {
            if (rowMatchesSearch(*rowKeys[row], needle)) {
                ranks[row] = matchedRank;
            }
        }
    }

    // Every rank in one write: reading each cell first to skip the unchanged ones would cost
    // more than writing them all.
    std::vector<CellText> rankCells;
    rankCells.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        rankCells.push_back(
            {static_cast<int>(row), column::searchRank, ranks[row] == matchedRank ? "1" : "999"});
    }
    list.setCells(std::move(rankCells));

    if (rows > 0) {
        list.makeRowVisible(0);
    }
    const auto matched = static_cast<int>(std::count(ranks.begin(), ranks.end(), matchedRank));
    list.setItemValues(std::move(ranks));
    list.sort(compareSearchKeys);

    // The matched rows are the first ones now, in their earlier order; selecting them after the
    // sort leaves the same rows selected as selecting them before would, in one range.
    if (selectTopRows) {
        selectTopRows(matched);
        return;
    }
    for (int row : list.selectedRows()) {
        if (row >= matched) {
            list.deselectRow(row);
        }
    }
    for (int row = 0; row < matched; ++row) {
        if (!list.isRowSelected(row)) {
            list.selectRow(row);
        }
    }
}

} // namespace pricewren
