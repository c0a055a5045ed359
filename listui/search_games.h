#pragma once
// The name search: the rows whose name holds the search text come first, in their earlier
// order, and are the ones to select; every row gets its search rank.

#include "listui/sort_row_keys.h"

#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

// The search rank of a row that matches, and of one that does not, with their cell texts.
inline constexpr int matchedSearchRank = 1;
inline constexpr int otherSearchRank = 999;
inline constexpr std::string_view matchedSearchRankText = "1";
inline constexpr std::string_view otherSearchRankText = "999";

// What a search does to the list.
struct SearchOutcome {
    // The new order of the rows (earlier row indexes): the matches first, then the others, each
    // group in its earlier order (a stable sort by rank).
    std::vector<int> order;
    // The first `matches` rows of the new order are the matches: the rows to select.
    int matches = 0;
    // Each row's rank, in the earlier order of the rows (matchedSearchRank or otherSearchRank).
    std::vector<int> ranks;
    // The text of the search-rank cell of each row of the new order.
    std::vector<std::string_view> rankTexts() const;
};

// The search text as the rows' search names are compared with it: normaliseForSearch, then
// lower-cased. The text itself is never converted to simplified characters.
std::string searchNeedle(std::string_view text);

// Whether a row's name holds the search needle: first the name as listed, then its simplified
// form.
bool rowMatchesSearch(const RowKeys& keys, std::string_view needle);

// The outcome for the rows that match (one flag per row, in list order).
SearchOutcome searchOutcome(const std::vector<bool>& matches);

// The search over the rows' cells (their item and display names), keys made on the way. An
// empty text matches nothing.
SearchOutcome searchRows(const std::vector<RowKeySource>& rows, std::string_view text);

// The same over keys kept in a store (the slots of the list's rows, in list order).
SearchOutcome searchPreparedRows(const RowKeyStore& store,
                                 const std::vector<std::uint32_t>& slotIds, std::string_view text);

} // namespace pricewren
