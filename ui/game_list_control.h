#pragma once
// GameList over the Qt model and view: every operation runs on the GUI thread, callers on other
// threads wait for it as they would for a window message.

#include "ui/game_list.h"

class QTreeView;

namespace pricewren {

class GameListModel;

class GameListControl : public GameList {
public:
    GameListControl(QTreeView& view, GameListModel& model);

    int insertRow(std::string_view offerId) override;
    void appendRows(std::vector<GameRow> rows) override;
    int findRow(std::string_view text, int column) const override;
    void setCell(int row, int column, std::string_view text) override;
    void setCells(std::vector<CellText> cells) override;
    void setColumnTexts(int column, const std::vector<std::string_view>& texts) override;
    std::string cell(int row, int column) const override;
    int rowCount() const override;

    std::vector<int> selectedRows() const override;
    void selectRow(int row) override;
    void deselectRow(int row) override;
    bool isRowSelected(int row) const override;
    int currentRow() const override;
    // Makes the row current without changing which rows are selected.
    void setCurrentRow(int row) override;
    void makeRowVisible(int row) override;

    void setItemValue(int row, std::intptr_t value) override;
    void setItemValues(std::vector<std::intptr_t> values) override;
    void sort(const std::function<int(std::intptr_t, std::intptr_t)>& compare) override;
    void reorderRows(std::vector<int> order) override;
    std::vector<std::string> columnTexts(int column) const override;
    PackedTexts rowCells(std::span<const int> columns) const override;
    std::vector<std::uint64_t> rowTags() const override;
    void setRowTags(std::vector<RowTag> tags) override;
    void setCellAges(std::vector<CellAge> ages) override;
    void setCellSales(std::vector<CellSale> sales) override;
    std::int64_t cellOlderFrom(int row, int column) const override;

    void setEnabled(bool enabled) override;
    void setFocus() override;

private:
    bool validRow(int row) const;

    QTreeView& view_;
    GameListModel& model_;
};

} // namespace pricewren
