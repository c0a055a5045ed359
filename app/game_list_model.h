#pragma once
// The rows of the game list: one vector of cell texts per row plus the integer item value that
// the orderings sort by. GUI thread only; GameListControl offers it to other threads.

#include "platform/game_list.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <functional>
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

    // Pictures shown beside the column titles (see gameListColumns[].picture).
    void setHeaderPictures(std::vector<QPixmap> pictures);

    int appendRow(std::string_view offerId);
    void appendRows(std::vector<GameRow> rows);
    int findRow(std::string_view text, int column) const;
    void setCell(int row, int column, std::string_view text);
    // Many cells with one change notice over the rows and columns they span.
    void setCells(std::vector<CellText> cells);
    std::string cell(int row, int column) const;
    int rows() const { return static_cast<int>(rows_.size()); }

    void setItemValue(int row, std::intptr_t value);
    void setItemValues(std::vector<std::intptr_t> values);
    std::intptr_t itemValue(int row) const;
    // Stable sort by item value; persistent indexes (selection, current row) follow their rows.
    void sortByItemValue(const std::function<int(std::intptr_t, std::intptr_t)>& compare);

private:
    bool validCell(int row, int column) const;

    std::vector<GameRow> rows_;
    std::vector<std::intptr_t> values_;
    std::vector<QPixmap> pictures_;
};

} // namespace pricewren
