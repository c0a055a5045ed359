/*
 * Implements GameList by passing each operation to GameListModel (cells, item values, order, row
 * tags, ages, sales) or to the QTreeView and its selection model (selection, the current row,
 * scrolling, focus, enabling). Every call goes through onWindowThread, which checks the calling
 * thread and then runs the work directly, so results come back through locals captured by
 * reference. Row arguments for the view-side operations are checked against the model's row count
 * first, so a row out of range changes nothing and reads as unselected.
 */
#include "ui/game_list_control.h"

#include "platform/platform.h"
#include "ui/game_list_model.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QThread>
#include <QTreeView>
#include <algorithm>

namespace pricewren {

namespace {

// The list is the window's: every operation runs on the window thread, where the wiring calls
// it. Results of work elsewhere come back to that thread before they reach the list.
template <typename Work> void onWindowThread(Work&& work) {
    // Q_ASSERT is compiled out in release builds, and before a QCoreApplication exists the thread
    // is not checked; in every case the work then runs at once in the calling thread.
    Q_ASSERT(QCoreApplication::instance() == nullptr ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    work();
}

} // namespace

GameListControl::GameListControl(QTreeView& view, GameListModel& model)
    : view_(view), model_(model) {}

int GameListControl::insertRow(std::string_view offerId) {
    int row = -1;
    // The lambda captures by reference so that it can write the model's answer into the local that
    // is returned; every getter in this file uses the same pattern.
    onWindowThread([&] { row = model_.appendRow(offerId); });
    return row;
}

void GameListControl::appendRows(std::vector<GameRow> rows) {
    // The batch is moved on to the model, which keeps the vector itself, so the caller's rows are
    // not copied.
    onWindowThread([&] { model_.appendRows(std::move(rows)); });
}

int GameListControl::findRow(std::string_view text, int column) const {
    int row = -1;
    onWindowThread([&] { row = model_.findRow(text, column); });
    return row;
}

void GameListControl::setCell(int row, int column, std::string_view text) {
    onWindowThread([&] { model_.setCell(row, column, text); });
}

void GameListControl::setCells(std::vector<CellText> cells) {
    onWindowThread([&] { model_.setCells(std::move(cells)); });
}

void GameListControl::setColumnTexts(int column, const std::vector<std::string_view>& texts) {
    onWindowThread([&] { model_.setColumnTexts(column, texts); });
}

void GameListControl::setCellAges(std::vector<CellAge> ages) {
    // The model takes the ages by const reference and copies what it needs out of them, so nothing
    // is moved here.
    onWindowThread([&] { model_.setCellAges(ages); });
}

void GameListControl::setCellSales(std::vector<CellSale> sales) {
    onWindowThread([&] { model_.setCellSales(sales); });
}

std::int64_t GameListControl::cellOlderFrom(int row, int column) const {
    std::int64_t ms = 0;
    onWindowThread([&] { ms = model_.cellOlderFrom(row, column); });
    return ms;
}

std::string GameListControl::cell(int row, int column) const {
    std::string text;
    onWindowThread([&] { text = model_.cell(row, column); });
    return text;
}

int GameListControl::rowCount() const {
    int count = 0;
    onWindowThread([&] { count = model_.rows(); });
    return count;
}

std::vector<int> GameListControl::selectedRows() const {
    std::vector<int> rows;
    onWindowThread([&] {
        // A selection is a list of ranges that may overlap or come in any order (for example 5..7
        // and then 2..6), and each range is expanded row by row.
        const QItemSelection selection = view_.selectionModel()->selection();
        for (const QItemSelectionRange& range : selection) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                rows.push_back(row);
            }
        }
    });
    // Sorting and then removing duplicates keeps GameList's ascending, one-entry-per-row promise:
    // 5,6,7,2,3,4,5,6 becomes 2,3,4,5,6,7.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void GameListControl::selectRow(int row) {
    onWindowThread([&] {
        if (validRow(row)) {
            // Rows widens the column-0 index to every column of the row, which is what
            // isRowSelected later asks for.
            view_.selectionModel()->select(model_.index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    });
}

void GameListControl::deselectRow(int row) {
    onWindowThread([&] {
        if (validRow(row)) {
            view_.selectionModel()->select(model_.index(row, 0), QItemSelectionModel::Deselect |
                                                                     QItemSelectionModel::Rows);
        }
    });
}

bool GameListControl::isRowSelected(int row) const {
    bool selected = false;
    onWindowThread([&] {
        // An invalid parent index means a top-level row, which is the only kind this flat model
        // has.
        selected = validRow(row) && view_.selectionModel()->isRowSelected(row, QModelIndex());
    });
    return selected;
}

int GameListControl::currentRow() const {
    int row = -1;
    onWindowThread([&] {
        const QModelIndex current = view_.selectionModel()->currentIndex();
        row = current.isValid() ? current.row() : -1;
    });
    return row;
}

void GameListControl::setCurrentRow(int row) {
    onWindowThread([&] {
        if (validRow(row)) {
            // NoUpdate moves only the current index and leaves the selection untouched.
            view_.selectionModel()->setCurrentIndex(model_.index(row, 0),
                                                    QItemSelectionModel::NoUpdate);
        }
    });
}

void GameListControl::makeRowVisible(int row) {
    onWindowThread([&] {
        if (validRow(row)) {
            // EnsureVisible scrolls only as far as needed and does not move a row that is already
            // on screen.
            view_.scrollTo(model_.index(row, 0), QAbstractItemView::EnsureVisible);
        }
    });
}

void GameListControl::setItemValue(int row, std::intptr_t value) {
    onWindowThread([&] { model_.setItemValue(row, value); });
}

void GameListControl::setItemValues(std::vector<std::intptr_t> values) {
    onWindowThread([&] { model_.setItemValues(std::move(values)); });
}

void GameListControl::sort(const std::function<int(std::intptr_t, std::intptr_t)>& compare) {
    // The model's sort is a stable merge sort over the item values, so rows that compare equal
    // keep their relative order.
    onWindowThread([&] { model_.sortByItemValue(compare); });
}

void GameListControl::reorderRows(std::vector<int> order) {
    // The model checks that order is a permutation of the current rows and ignores it otherwise.
    onWindowThread([&] { model_.reorderRows(order); });
}

std::vector<std::string> GameListControl::columnTexts(int column) const {
    std::vector<std::string> texts;
    onWindowThread([&] { texts = model_.columnTexts(column); });
    return texts;
}

PackedTexts GameListControl::rowCells(std::span<const int> columns) const {
    PackedTexts cells;
    onWindowThread([&] { cells = model_.rowCells(columns); });
    return cells;
}

std::vector<std::uint64_t> GameListControl::rowTags() const {
    std::vector<std::uint64_t> tags;
    onWindowThread([&] { tags = model_.rowTags(); });
    return tags;
}

void GameListControl::setRowTags(std::vector<RowTag> tags) {
    onWindowThread([&] { model_.setRowTags(tags); });
}

void GameListControl::setEnabled(bool enabled) {
    onWindowThread([&] { view_.setEnabled(enabled); });
}

void GameListControl::setFocus() {
    onWindowThread([&] { view_.setFocus(Qt::OtherFocusReason); });
}

bool GameListControl::validRow(int row) const {
    // Uses the same count that rowCount reports, so "valid" here matches the rows the view shows.
    return row >= 0 && row < model_.rows();
}

} // namespace pricewren
