#include "ui/game_list_control.h"

#include "platform/platform.h"
#include "ui/game_list_model.h"

#include <QItemSelectionModel>
#include <QTreeView>
#include <algorithm>

namespace pricewren {

using platform::runOnGuiThread;

GameListControl::GameListControl(QTreeView& view, GameListModel& model)
    : view_(view), model_(model) {}

int GameListControl::insertRow(std::string_view offerId) {
    int row = -1;
    runOnGuiThread([&] { row = model_.appendRow(offerId); });
    return row;
}

void GameListControl::appendRows(std::vector<GameRow> rows) {
    runOnGuiThread([&] { model_.appendRows(std::move(rows)); });
}

int GameListControl::findRow(std::string_view text, int column) const {
    int row = -1;
    runOnGuiThread([&] { row = model_.findRow(text, column); });
    return row;
}

void GameListControl::setCell(int row, int column, std::string_view text) {
    runOnGuiThread([&] { model_.setCell(row, column, text); });
}

void GameListControl::setCells(std::vector<CellText> cells) {
    runOnGuiThread([&] { model_.setCells(std::move(cells)); });
}

void GameListControl::setColumnTexts(int column, const std::vector<std::string_view>& texts) {
    runOnGuiThread([&] { model_.setColumnTexts(column, texts); });
}

std::string GameListControl::cell(int row, int column) const {
    std::string text;
    runOnGuiThread([&] { text = model_.cell(row, column); });
    return text;
}

int GameListControl::rowCount() const {
    int count = 0;
    runOnGuiThread([&] { count = model_.rows(); });
    return count;
}

std::vector<int> GameListControl::selectedRows() const {
    std::vector<int> rows;
    runOnGuiThread([&] {
        const QItemSelection selection = view_.selectionModel()->selection();
        for (const QItemSelectionRange& range : selection) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                rows.push_back(row);
            }
        }
    });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void GameListControl::selectRow(int row) {
    runOnGuiThread([&] {
        if (validRow(row)) {
            view_.selectionModel()->select(model_.index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    });
}

void GameListControl::deselectRow(int row) {
    runOnGuiThread([&] {
        if (validRow(row)) {
            view_.selectionModel()->select(model_.index(row, 0), QItemSelectionModel::Deselect |
                                                                     QItemSelectionModel::Rows);
        }
    });
}

bool GameListControl::isRowSelected(int row) const {
    bool selected = false;
    runOnGuiThread([&] {
        selected = validRow(row) && view_.selectionModel()->isRowSelected(row, QModelIndex());
    });
    return selected;
}

int GameListControl::currentRow() const {
    int row = -1;
    runOnGuiThread([&] {
        const QModelIndex current = view_.selectionModel()->currentIndex();
        row = current.isValid() ? current.row() : -1;
    });
    return row;
}

void GameListControl::setCurrentRow(int row) {
    runOnGuiThread([&] {
        if (validRow(row)) {
            view_.selectionModel()->setCurrentIndex(model_.index(row, 0),
                                                    QItemSelectionModel::NoUpdate);
        }
    });
}

void GameListControl::makeRowVisible(int row) {
    runOnGuiThread([&] {
        if (validRow(row)) {
            view_.scrollTo(model_.index(row, 0), QAbstractItemView::EnsureVisible);
        }
    });
}

void GameListControl::setItemValue(int row, std::intptr_t value) {
    runOnGuiThread([&] { model_.setItemValue(row, value); });
}

void GameListControl::setItemValues(std::vector<std::intptr_t> values) {
    runOnGuiThread([&] { model_.setItemValues(std::move(values)); });
}

void GameListControl::sort(const std::function<int(std::intptr_t, std::intptr_t)>& compare) {
    runOnGuiThread([&] { model_.sortByItemValue(compare); });
}

void GameListControl::reorderRows(std::vector<int> order) {
    runOnGuiThread([&] { model_.reorderRows(order); });
}

std::vector<std::string> GameListControl::columnTexts(int column) const {
    std::vector<std::string> texts;
    runOnGuiThread([&] { texts = model_.columnTexts(column); });
    return texts;
}

PackedTexts GameListControl::rowCells(std::span<const int> columns) const {
    PackedTexts cells;
    runOnGuiThread([&] { cells = model_.rowCells(columns); });
    return cells;
}

std::vector<std::uint64_t> GameListControl::rowTags() const {
    std::vector<std::uint64_t> tags;
    runOnGuiThread([&] { tags = model_.rowTags(); });
    return tags;
}

void GameListControl::setRowTags(std::vector<RowTag> tags) {
    runOnGuiThread([&] { model_.setRowTags(tags); });
}

void GameListControl::setEnabled(bool enabled) {
    runOnGuiThread([&] { view_.setEnabled(enabled); });
}

void GameListControl::setFocus() {
    runOnGuiThread([&] { view_.setFocus(Qt::OtherFocusReason); });
}

bool GameListControl::validRow(int row) const {
    return row >= 0 && row < model_.rows();
}

} // namespace pricewren
