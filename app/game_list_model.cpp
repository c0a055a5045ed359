/*
 * Holds the game list as a flat Qt table model: each row is a GameRow of texts, and a parallel
 * values_ vector of item values is kept at the same length by every append and by the sort. The
 * column titles, widths and header pictures come from a table built once from the region table.
 * Cell writes notify views through dataChanged and appends through the insert-rows calls.
 * sortByItemValue reorders both vectors together with a stable merge sort and moves persistent
 * indexes to their rows' new places.
 */
#include "app/game_list_model.h"

#include "prices/region_table.h"

#include <algorithm>
#include <numeric>

namespace pricewren {

namespace {

// Region k's flag: pictures 0-17 for regions 1-18, then 20-24 for regions 19-23; 18 is the
// store logo, 19 the magnifying glass, 25 a flag that no column uses.
constexpr int regionPicture(int k) {
    return k <= 18 ? k - 1 : k + 1;
}

// The six leading columns are given here; the price columns, locales and search rank are filled in
// below by index, so each column is placed by its column constant.
std::array<GameListColumn, column::count> makeColumns() {
    std::array<GameListColumn, column::count> columns{{
        {"offerId", 0, -1},
        {"类型", 80, 19},
        {"名称(EN)", 0, -1},
        {"游戏名称", 200, 18},
        {"offerPath", 0, -1},
        {"releaseDate", 0, -1},
    }};
    // The price columns follow the region table, titled with its price column names.
    for (const Region& region : regionTable()) {
        columns[static_cast<std::size_t>(region.priceColumn)] = {region.priceColumnName, 100,
                                                                 regionPicture(region.index)};
    }
    columns[column::locales] = {"language", 0, -1};
    columns[column::searchRank] = {"ID", 0, -1};
    return columns;
}

} // namespace

const std::array<GameListColumn, column::count>& gameListColumns() {
    // Built on the first call only; the language makes that first initialisation thread-safe.
    static const std::array<GameListColumn, column::count> columns = makeColumns();
    return columns;
}

namespace {

// A bottom-up merge sort built from std::merge. The comparator comes from the application and
// may not be a strict weak ordering; std::merge never leaves its ranges whatever it answers,
// whereas the insertion-sort stage inside std::stable_sort may run past the range's start.
template <typename Less> void stableOrder(std::vector<int>& items, Less less) {
    // Each pass merges neighbouring runs of `width` into buffer and swaps, so items always holds
    // the latest pass. Example with 5 items: width 1 merges 0-1 and 2-3 and copies 4; width 2
    // merges 0-3 and copies 4; width 4 merges 0-3 with 4.
    std::vector<int> buffer(items.size());
    const std::size_t n = items.size();
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            // std::merge takes from the first range when neither item is less, so equal items keep
            // their order, which makes the sort stable. When mid equals hi the second range is
            // empty and the run is only copied.
            std::merge(items.begin() + lo, items.begin() + mid, items.begin() + mid,
                       items.begin() + hi, buffer.begin() + lo, less);
        }
        items.swap(buffer);
    }
}

} // namespace

GameListModel::GameListModel(QObject* parent) : QAbstractTableModel(parent) {}

int GameListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has children.
    return parent.isValid() ? 0 : rows();
}

int GameListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column::count;
}

QVariant GameListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !validCell(index.row(), index.column())) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // The tooltip shows the same text as the cell.
        const std::string& text = rows_[index.row()][index.column()];
        // An empty cell gives an invalid variant rather than an empty string.
        if (text.empty()) {
            return {};
        }
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant GameListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and out-of-range sections get the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= column::count) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const GameListColumn& col = gameListColumns()[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(col.title.data(), static_cast<qsizetype>(col.title.size()));
    case Qt::DecorationRole:
        // Before setHeaderPictures, or with a shorter picture list, a column gets no picture.
        if (col.picture >= 0 && col.picture < static_cast<int>(pictures_.size())) {
            return pictures_[col.picture];
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

void GameListModel::setHeaderPictures(std::vector<QPixmap> pictures) {
    pictures_ = std::move(pictures);
    // Any column's picture may have changed, so the notice spans every column.
    emit headerDataChanged(Qt::Horizontal, 0, column::count - 1);
}

int GameListModel::appendRow(std::string_view offerId) {
    const int row = rows();
    // The insert notices bracket the change, as Qt's model contract requires; the new row has only
    // its offer id, and its item value is 0.
    beginInsertRows({}, row, row);
    GameRow cells;
    cells[column::offerId] = std::string(offerId);
    rows_.push_back(std::move(cells));
    values_.push_back(0);
    endInsertRows();
    return row;
}

void GameListModel::appendRows(std::vector<GameRow> rows) {
    if (rows.empty()) {
        return;
    }
    const int first = this->rows();
    // Example: with 10 rows and 3 appended, the notice covers rows 10 to 12.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    rows_.reserve(rows_.size() + rows.size());
    std::move(rows.begin(), rows.end(), std::back_inserter(rows_));
    // Keeps values_ as long as rows_, the new rows getting 0.
    values_.resize(rows_.size(), 0);
    endInsertRows();
}

int GameListModel::findRow(std::string_view text, int column) const {
    if (column < 0 || column >= column::count) {
        return -1;
    }
    // A linear scan for an exact text match; the first matching row wins.
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row][column] == text) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

void GameListModel::setCell(int row, int column, std::string_view text) {
    // Out-of-range cells are ignored, with no notice.
    if (!validCell(row, column)) {
        return;
    }
    rows_[row][column] = std::string(text);
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::ToolTipRole});
}

void GameListModel::setCells(std::vector<CellText> cells) {
    // The notice covers the bounding rectangle of the cells written: cells (2,5) and (7,3) give
    // rows 2 to 7 and columns 3 to 5, unchanged cells inside it included. Invalid cells are
    // skipped, and when none is valid, top stays -1 and no notice goes out.
    int top = -1;
    int bottom = -1;
    int left = -1;
    int right = -1;
    for (CellText& c : cells) {
        if (!validCell(c.row, c.column)) {
            continue;
        }
        rows_[c.row][c.column] = std::move(c.text);
        top = top < 0 ? c.row : std::min(top, c.row);
        bottom = std::max(bottom, c.row);
        left = left < 0 ? c.column : std::min(left, c.column);
        right = std::max(right, c.column);
    }
    if (top >= 0) {
        emit dataChanged(index(top, left), index(bottom, right), {Qt::DisplayRole, Qt::ToolTipRole});
    }
}

std::string GameListModel::cell(int row, int column) const {
    // Out of range yields an empty string.
    return validCell(row, column) ? rows_[row][column] : std::string();
}

void GameListModel::setItemValue(int row, std::intptr_t value) {
    if (row >= 0 && row < rows()) {
        values_[row] = value;
    }
}

void GameListModel::setItemValues(std::vector<std::intptr_t> values) {
    // A shorter vector leaves the remaining rows' values alone; extra values are ignored.
    const std::size_t n = std::min(values.size(), values_.size());
    std::copy_n(values.begin(), n, values_.begin());
}

std::intptr_t GameListModel::itemValue(int row) const {
    // Out of range yields 0, the same value a new row gets.
    return row >= 0 && row < rows() ? values_[row] : 0;
}

void GameListModel::sortByItemValue(
    const std::function<int(std::intptr_t, std::intptr_t)>& compare) {
    // Fewer than two rows, or no comparator, leaves the order alone and emits nothing.
    if (!compare || rows_.size() < 2) {
        return;
    }
    // order[newRow] = oldRow
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    // compare answers below zero when its first value goes before the second.
    stableOrder(order, [&](int a, int b) { return compare(values_[a], values_[b]) < 0; });

    // Views must be told before the rows move and before the persistent indexes are read.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    for (std::size_t newRow = 0; newRow < order.size(); ++newRow) {
        // Inverts order: with order [2,0,1], old row 2 becomes row 0, old row 0 becomes row 1 and
        // old row 1 becomes row 2, so a persistent index on old row 0 moves to row 1.
        newRowOf[order[newRow]] = static_cast<int>(newRow);
    }
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from) {
        to.append(index(newRowOf[old.row()], old.column()));
    }
    std::vector<GameRow> sortedRows;
    std::vector<std::intptr_t> sortedValues;
    sortedRows.reserve(rows_.size());
    sortedValues.reserve(values_.size());
    // Rows are moved, not copied; rows_ is replaced whole just after.
    for (int oldRow : order) {
        sortedRows.push_back(std::move(rows_[oldRow]));
        sortedValues.push_back(values_[oldRow]);
    }
    rows_ = std::move(sortedRows);
    values_ = std::move(sortedValues);
    // Persistent indexes are rewritten before layoutChanged, so views find the selection and
    // current row in their new places.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool GameListModel::validCell(int row, int column) const {
    return row >= 0 && row < rows() && column >= 0 && column < column::count;
}

} // namespace pricewren
