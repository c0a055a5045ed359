#pragma once
// An in-memory GameList: rows of cells, item values, selection and current row, with the same
// stable sort contract as the real list. Safe to call from several threads.

#include "tests/fakes/event_log.h"
#include "ui/game_list.h"

#include <map>
#include <mutex>
#include <vector>

namespace pricewren::fakes {

class FakeGameList : public GameList {
public:
    explicit FakeGameList(EventLog* log = nullptr) : log_(log) {}

    int insertRow(std::string_view offerId) override;
    void appendRows(std::vector<GameRow> rows) override;
    int findRow(std::string_view text, int column) const override;
    void setCell(int row, int column, std::string_view text) override;
    void setCells(std::vector<CellText> cells) override;
    std::string cell(int row, int column) const override;
    int rowCount() const override;

    std::vector<int> selectedRows() const override;
    void selectRow(int row) override;
    void deselectRow(int row) override;
    bool isRowSelected(int row) const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    void makeRowVisible(int row) override;

    void setItemValue(int row, std::intptr_t value) override;
    void setItemValues(std::vector<std::intptr_t> values) override;
    void sort(const std::function<int(std::intptr_t, std::intptr_t)>& compare) override;
    void reorderRows(std::vector<int> order) override;
    std::vector<std::string> columnTexts(int column) const override;
    std::vector<std::uint64_t> rowTags() const override;
    void setRowTags(std::vector<RowTag> tags) override;
    void setCellAges(std::vector<CellAge> ages) override;
    std::int64_t cellOlderFrom(int row, int column) const override;

    void setEnabled(bool enabled) override;
    void setFocus() override;

    // Test access.
    std::vector<GameRow> rows() const;
    std::intptr_t itemValue(int row) const;
    // Sizes of the appendRows calls, in order.
    std::vector<std::size_t> batchSizes() const;
    // Single-cell writes and single-row inserts, for checking that bulk work stays in bulk.
    int singleCallCount() const;
    // Sizes of the setCells calls, in order.
    std::vector<std::size_t> cellBatchSizes() const;
    bool enabled() const;
    // How often the list was given the keyboard focus.
    int focusCount() const;

private:
    bool valid(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }
    void writeCell(int row, int column, std::string text);
    // Moves every per-row vector into the order (a valid permutation).
    void applyOrder(const std::vector<std::size_t>& order);
    void log(std::string entry) const;

    EventLog* log_;
    mutable std::mutex mutex_;
    std::vector<GameRow> rows_;
    std::vector<std::intptr_t> values_;
    std::vector<bool> selected_;
    std::vector<std::uint64_t> tags_;
    std::vector<std::map<int, std::int64_t>> ages_; // column -> older price's query time
    int current_ = -1;
    bool enabled_ = true;
    std::vector<std::size_t> batches_;
    std::vector<std::size_t> cellBatches_;
    int focusCount_ = 0;
    int singleCalls_ = 0;
};

} // namespace pricewren::fakes
