#pragma once
// The game list as the wiring sees it: the operations of the report-view list that holds one row
// per store offer. The Qt model implements it (GameListControl); tests use an in-memory one.
// Window thread only: work done elsewhere hands its rows and cells back to that thread first.
// Row and column indexes start at 0.

#include "catalog/game_row.h"
#include "support/core/packed_texts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

class GameList {
public:
    virtual ~GameList() = default;

    // Appends a row whose column 0 is offerId; returns its index.
    virtual int insertRow(std::string_view offerId) = 0;
    // Appends many complete rows at once, in order (the listing's bulk path).
    virtual void appendRows(std::vector<GameRow> rows) = 0;
    // The first row, from the top, whose cell in `column` equals text exactly; -1 when none.
    virtual int findRow(std::string_view text, int column) const = 0;
    virtual void setCell(int row, int column, std::string_view text) = 0;
    // Writes many cells at once, in order (one view update for the whole batch where the list
    // supports it); cells outside the list are skipped.
    virtual void setCells(std::vector<CellText> cells) {
        for (const CellText& c : cells) {
            setCell(c.row, c.column, c.text);
        }
    }
    // Writes one column from the top: texts[i] becomes row i's cell. Rows past the texts keep
    // theirs; texts past the rows are dropped. Only cells whose text changes are touched.
    virtual void setColumnTexts(int column, const std::vector<std::string_view>& texts) {
        const std::size_t rows = std::min(texts.size(), static_cast<std::size_t>(rowCount()));
        std::vector<CellText> cells;
        for (std::size_t row = 0; row < rows; ++row) {
            if (cell(static_cast<int>(row), column) != texts[row]) {
                cells.push_back({static_cast<int>(row), column, std::string(texts[row])});
            }
        }
        setCells(std::move(cells));
    }
    // Empty for a cell never set or a row that does not exist.
    virtual std::string cell(int row, int column) const = 0;
    virtual int rowCount() const = 0;

    // Ascending row indexes.
    virtual std::vector<int> selectedRows() const = 0;
    virtual void selectRow(int row) = 0;
    virtual void deselectRow(int row) = 0;
    virtual bool isRowSelected(int row) const = 0;
    // -1 when there is no current row.
    virtual int currentRow() const = 0;
    virtual void setCurrentRow(int row) = 0;
    virtual void makeRowVisible(int row) = 0;

    // The per-row integer that only the orderings use: set it, then sort with a comparator
    // over two rows' values that answers -1, 0 or 1. The sort is stable and keeps selection
    // and the current row on their rows.
    virtual void setItemValue(int row, std::intptr_t value) = 0;
    // values[i] becomes row i's item value (one call for the whole list).
    virtual void setItemValues(std::vector<std::intptr_t> values) = 0;
    virtual void sort(const std::function<int(std::intptr_t, std::intptr_t)>& compare) = 0;

    // Puts the rows in a new order in one step: new row i is the row that was row order[i].
    // Selection, the current row, item values and row tags go with their rows. An order that
    // is not a permutation of the current rows changes nothing. The orderings sort their own
    // prepared keys and hand the result over here, so the list does no comparisons.
    virtual void reorderRows(std::vector<int> order) = 0;

    // All cells of one column, top to bottom (empty for a column that does not exist).
    virtual std::vector<std::string> columnTexts(int column) const {
        std::vector<std::string> texts;
        if (column < 0 || column >= column::count) {
            return texts;
        }
        const int rows = rowCount();
        texts.reserve(static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            texts.push_back(cell(row, column));
        }
        return texts;
    }

    // The cells of the given columns, row by row: text row * columns.size() + k is column
    // columns[k] of that row (empty for a column that does not exist). One block of memory holds
    // them all, which makes this the way to read a long list in one go.
    virtual PackedTexts rowCells(std::span<const int> columns) const {
        PackedTexts cells;
        const int rows = rowCount();
        cells.reserve(static_cast<std::size_t>(rows) * columns.size(), 0);
        for (int row = 0; row < rows; ++row) {
            for (const int c : columns) {
                cells.push_back(c >= 0 && c < column::count ? cell(row, c) : std::string());
            }
        }
        return cells;
    }

    // A row tag is a number that a caller attaches to a row to find again what it derived from
    // the row (the search and sort keys); it travels with the row through every reorder and
    // sort. A row's tag returns to 0 when one of the cells it describes - columns 0 to
    // column::releaseDate - changes; prices, locales and the search rank leave it. One tag per
    // row, top to bottom; a list that keeps no tags answers 0 for every row.
    virtual std::vector<std::uint64_t> rowTags() const {
        return std::vector<std::uint64_t>(static_cast<std::size_t>(rowCount()), 0);
    }
    struct RowTag {
        int row = 0;
        std::string offerId; // the tag is set only while the row still has this offer id
        std::uint64_t tag = 0;
    };
    virtual void setRowTags(std::vector<RowTag> tags) { static_cast<void>(tags); }

    // A price cell may show a price older than the latest query of its row: its region did not
    // answer that query. Such a cell is shown greyed, with the time of its own query in its
    // tool tip. olderFromMs is that time (milliseconds since the epoch); 0 makes the cell
    // current again. Ages travel with their rows through every reorder and sort. A list that
    // keeps no ages ignores them.
    struct CellAge {
        int row = 0;
        int column = 0;
        std::int64_t olderFromMs = 0;
    };
    virtual void setCellAges(std::vector<CellAge> ages) { static_cast<void>(ages); }
    // A price cell whose price is a sale: its discount in whole percent (0: none) and the words
    // its tool tip adds. The cell's text stays as it is; the list paints a small mark on it.
    // Sales travel with their rows like ages. A list that keeps none ignores them.
    struct CellSale {
        int row = 0;
        int column = 0;
        int percent = 0;
        std::string note;
    };
    virtual void setCellSales(std::vector<CellSale> sales) { static_cast<void>(sales); }
    // The older price's query time of a cell; 0 for a current cell.
    virtual std::int64_t cellOlderFrom(int row, int column) const {
        static_cast<void>(row);
        static_cast<void>(column);
        return 0;
    }

    virtual void setEnabled(bool enabled) = 0;
    virtual void setFocus() = 0;
};

} // namespace pricewren
