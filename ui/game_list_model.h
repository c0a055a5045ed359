#pragma once
// The rows of the game list: the cell texts of each row plus the integer item value that the
// orderings sort by and the row's tag. GUI thread only; GameListControl offers it to other
// threads.

#include "ui/game_list.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

// Title and designed width of one column.
struct GameListColumn {
    std::string_view title;
    int width;
    int picture; // index into the header pictures, -1 for none
};
const std::array<GameListColumn, column::count>& gameListColumns();

class GameListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GameListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The price column of the cheapest region of a priced row (bold in the list), ranked as the
    // ranking line ranks; -1 for a row without prices.
    int cheapestPriceColumn(int row) const;
    // The price column of the data region: its title says so. -1 for none.
    void setDataRegionColumn(int column);
    // Price columns of regions the buyer cannot use: their header says so and their prices are
    // greyed and never the row's cheapest.
    void setUnusableColumns(std::set<int> columns);
    bool isUnusableColumn(int column) const { return unusableColumns_.contains(column); }
    int dataRegionColumn() const { return dataRegionColumn_; }

    // Pictures shown beside the column titles (see gameListColumns[].picture).
    void setHeaderPictures(std::vector<QPixmap> pictures);

    int appendRow(std::string_view offerId);
    void appendRows(std::vector<GameRow> rows);
    int findRow(std::string_view text, int column) const;
    void setCell(int row, int column, std::string_view text);
    // Many cells with one change notice over the rows and columns they span.
    void setCells(std::vector<CellText> cells);
    // texts[i] into row i of the column, where it differs; one change notice over the rows
    // that changed.
    void setColumnTexts(int column, const std::vector<std::string_view>& texts);
    std::string cell(int row, int column) const;
    // Price cells showing an older price (see GameList::CellAge): greyed, their query's time in
    // the tool tip. One change notice over the cells whose age changed.
    void setCellAges(const std::vector<GameList::CellAge>& ages);
    std::int64_t cellOlderFrom(int row, int column) const;
    // Price cells whose price is a sale (see GameList::CellSale): the discount under saleRole,
    // the words in the tool tip. One change notice over the cells whose sale changed.
    void setCellSales(const std::vector<GameList::CellSale>& sales);
    static constexpr int saleRole = Qt::UserRole + 40; // the discount in percent; none: no sale
    // The cell without a copy; valid until the row's cells or the rows change.
    const std::string& cellRef(int row, int column) const;
    std::vector<std::string> columnTexts(int column) const;
    PackedTexts rowCells(std::span<const int> columns) const;
    int rows() const { return static_cast<int>(rows_.size()); }

    void setItemValue(int row, std::intptr_t value);
    void setItemValues(std::vector<std::intptr_t> values);
    std::intptr_t itemValue(int row) const;
    // Stable sort by item value; persistent indexes (selection, current row) follow their rows.
    void sortByItemValue(const std::function<int(std::intptr_t, std::intptr_t)>& compare);
    // New row i is old row order[i]; ignored unless order is a permutation of the rows.
    void reorderRows(const std::vector<int>& order);

    std::vector<std::uint64_t> rowTags() const;
    void setRowTags(const std::vector<GameList::RowTag>& tags);
    // Tags of the rows from `first` on, in row order (for rows just inserted).
    void setRowTags(int first, const std::vector<std::uint64_t>& tags);

private:
    // One row as the view sees it. The cells stay where they were appended (in the batch that
    // brought them), so a reorder moves these small entries, never the 31 texts of a row. The
    // search rank is kept here rather than among the cells: every search rewrites it in all
    // rows, and the entries lie in row order, so that is one pass through memory instead of a
    // visit to the far-apart cells of every row.
    struct Entry {
        GameRow* cells;
        std::intptr_t value;
        std::uint64_t tag;
        std::string searchRank;
        // The query times of the row's older prices, by price column (0: current); none for a
        // row that never showed one.
        std::unique_ptr<std::array<std::int64_t, column::lastPrice - column::firstPrice + 1>>
            olderFrom;
        // The sales of the row's price cells, by price column; none for a row that never had one.
        struct Sale {
            int percent = 0;
            std::string note;
        };
        std::unique_ptr<std::array<Sale, column::lastPrice - column::firstPrice + 1>> sales{};
    };
    const Entry::Sale* saleOf(int row, int column) const;

    bool validCell(int row, int column) const;
    static std::string& textOf(Entry& entry, int column);
    static const std::string& textOf(const Entry& entry, int column);
    // Writes one cell; a changed key cell drops the row's tag.
    void writeCell(Entry& entry, int column, std::string&& text);
    // Moves the rows into the order (a valid permutation), keeping persistent indexes on them.
    void applyOrder(const std::vector<int>& order);

    std::vector<std::vector<GameRow>> batches_;
    std::vector<Entry> rows_;
    std::vector<QPixmap> pictures_;
    std::set<int> unusableColumns_;
    int dataRegionColumn_ = -1;
};

} // namespace pricewren
