#pragma once
// The rows of the game list as data: its columns, one row's cells, one cell's new text. The
// listing makes rows of them, the price run cell texts; the window's list (ui/game_list.h) shows
// them. Row and column indexes start at 0.

#include <array>
#include <string>

namespace pricewren {

// Column numbers of the game list.
namespace column {
inline constexpr int offerId = 0;
inline constexpr int typeLabel = 1;
inline constexpr int itemName = 2;
inline constexpr int displayName = 3;
inline constexpr int offerPath = 4;
inline constexpr int releaseDate = 5;
inline constexpr int firstPrice = 6; // region k's price is in column k + 5, k = 1..23
inline constexpr int lastPrice = 28;
inline constexpr int locales = 29;
inline constexpr int searchRank = 30;
inline constexpr int count = 31;
} // namespace column

// The cells of one row, column 0 being the row's own text.
using GameRow = std::array<std::string, column::count>;

// One cell's new text, for writing many cells in one go.
struct CellText {
    int row = 0;
    int column = 0;
    std::string text;
};

} // namespace pricewren
