/*
 * Finds the rows whose name holds the search text. The match flags come either from keys computed
 * from each row's cells or from a key store. searchOutcome then orders the matched rows first and
 * the rest after, each group in list order, and gives every row its rank.
 */
#include "listui/search_games.h"

#include "listui/name_keys.h"
#include "support/core/texts.h"

#include <algorithm>

namespace pricewren {

std::vector<std::string_view> SearchOutcome::rankTexts() const {
    // Every text starts as the other rank. The first `matches` texts become the matched rank,
    // clamped to the vector's size.
    std::vector<std::string_view> texts(order.size(), otherSearchRankText);
    std::fill_n(texts.begin(),
                std::min<std::size_t>(texts.size(), static_cast<std::size_t>(matches)),
                matchedSearchRankText);
    return texts;
}

std::string searchNeedle(std::string_view text) {
    return asciiLower(normaliseForSearch(text));
}

bool rowMatchesSearch(const RowKeys& keys, std::string_view needle) {
    return searchNameMatches(keys.searchName, keys.simplifiedSearchName, needle);
}

SearchOutcome searchOutcome(const std::vector<bool>& matches) {
    const std::size_t rows = matches.size();
    SearchOutcome outcome;
    outcome.order.reserve(rows);
    outcome.ranks.resize(rows);
    // Two passes keep each group in list order. For example, flags F, T, F, T give order 1, 3, 0,
    // 2 with matches 2.
    for (std::size_t row = 0; row < rows; ++row) {
        if (matches[row]) {
            outcome.order.push_back(static_cast<int>(row));
        }
        outcome.ranks[row] = matches[row] ? matchedSearchRank : otherSearchRank;
    }
    outcome.matches = static_cast<int>(outcome.order.size());
    for (std::size_t row = 0; row < rows; ++row) {
        if (!matches[row]) {
            outcome.order.push_back(static_cast<int>(row));
        }
    }
    return outcome;
}

SearchOutcome searchRows(const std::vector<RowKeySource>& rows, std::string_view text) {
    std::vector<bool> matches(rows.size(), false);
    if (!text.empty()) {
        const std::string needle = searchNeedle(text);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            matches[row] = rowMatchesSearch(computeRowKeys(rows[row]), needle);
        }
    }
    return searchOutcome(matches);
}

SearchOutcome searchPreparedRows(const RowKeyStore& store,
                                 const std::vector<std::uint32_t>& slotIds, std::string_view text) {
    // An empty text gives all-false flags, one per slot, without consulting the store.
    if (text.empty()) {
        return searchOutcome(std::vector<bool>(slotIds.size(), false));
    }
    return searchOutcome(store.matchesSearch(slotIds, searchNeedle(text)));
}

} // namespace pricewren
