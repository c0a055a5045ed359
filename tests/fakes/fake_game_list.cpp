/*
 * Keeps a game list in memory for tests. Each row's cells, item value, selection flag, tag and
 * price-cell ages sit at the same index of parallel vectors, all guarded by mutex_. Batch calls
 * record their sizes and single calls are counted, so tests can tell batched updates from per-row
 * ones. Sorting and reordering rebuild every vector together through applyOrder and carry the
 * current row along. Entries for the optional event log are added only after the lock is released.
 */
#include "tests/fakes/fake_game_list.h"

#include "support/core/numbers.h"

#include <algorithm>
#include <numeric>

namespace pricewren::fakes {

// Does nothing when no log was given, so the list also works without an EventLog.
void FakeGameList::log(std::string entry) const {
    if (log_) {
        log_->add(std::move(entry));
    }
}

// Appends a row with only its offer id set, a zero value, unselected, untagged and without ages,
// and returns its index; this counts as a single call.
int FakeGameList::insertRow(std::string_view offerId) {
    std::lock_guard lock(mutex_);
    GameRow row;
    row[column::offerId] = std::string(offerId);
    rows_.push_back(std::move(row));
    values_.push_back(0);
    selected_.push_back(false);
    tags_.push_back(0);
    ages_.emplace_back();
    ++singleCalls_;
    return static_cast<int>(rows_.size()) - 1;
}

// The block releases mutex_ before logging; rows.size() is still the batch size after the elements
// were moved out, because moving elements does not shrink the vector.
void FakeGameList::appendRows(std::vector<GameRow> rows) {
    {
        std::lock_guard lock(mutex_);
        batches_.push_back(rows.size());
        for (auto& row : rows) {
            rows_.push_back(std::move(row));
            values_.push_back(0);
            selected_.push_back(false);
            tags_.push_back(0);
            ages_.emplace_back();
        }
    }
    log("rows:" + formatInteger(static_cast<long long>(rows.size())));
}

// Uses exact comparison and returns the first match; returns -1 for an out-of-range column or when
// nothing matches.
int FakeGameList::findRow(std::string_view text, int col) const {
    std::lock_guard lock(mutex_);
    if (col < 0 || col >= column::count) {
        return -1;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i][col] == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The call is counted even when the row or column is out of range and nothing is written.
void FakeGameList::setCell(int row, int col, std::string_view text) {
    std::lock_guard lock(mutex_);
    ++singleCalls_;
    writeCell(row, col, std::string(text));
}

// Must be called with mutex_ held. Writing the same text keeps the tag, so setting releaseDate to
// its current value leaves the row's tag intact, while any change in a column up to releaseDate
// resets the tag to 0.
void FakeGameList::writeCell(int row, int col, std::string text) {
    if (!valid(row) || col < 0 || col >= column::count) {
        return;
    }
    // The same rule as the real list: a tag describes columns 0 to releaseDate.
    if (col <= column::releaseDate && rows_[row][col] != text) {
        tags_[row] = 0;
    }
    rows_[row][col] = std::move(text);
}

// Records one batch and writes each cell as setCell would, without counting single calls; the cell
// count is logged after the lock is released.
void FakeGameList::setCells(std::vector<CellText> cells) {
    {
        std::lock_guard lock(mutex_);
        cellBatches_.push_back(cells.size());
        for (CellText& c : cells) {
            writeCell(c.row, c.column, std::move(c.text));
        }
    }
    log("cells:" + formatInteger(static_cast<long long>(cells.size())));
}

void FakeGameList::setCellAges(std::vector<CellAge> ages) {
    std::lock_guard lock(mutex_);
    for (const CellAge& age : ages) {
        // Ages exist only for the price columns; other columns and bad rows are skipped.
        if (!valid(age.row) || age.column < column::firstPrice || age.column > column::lastPrice) {
            continue;
        }
        // Zero clears the age, which cellOlderFrom then reports as 0, the same as a cell that was
        // never aged.
        if (age.olderFromMs == 0) {
            ages_[static_cast<std::size_t>(age.row)].erase(age.column);
        } else {
            ages_[static_cast<std::size_t>(age.row)][age.column] = age.olderFromMs;
        }
    }
}

std::int64_t FakeGameList::cellOlderFrom(int row, int col) const {
    std::lock_guard lock(mutex_);
    if (!valid(row)) {
        return 0;
    }
    const auto& ages = ages_[static_cast<std::size_t>(row)];
    const auto found = ages.find(col);
    return found == ages.end() ? 0 : found->second;
}

std::string FakeGameList::cell(int row, int col) const {
    std::lock_guard lock(mutex_);
    if (!valid(row) || col < 0 || col >= column::count) {
        return {};
    }
    return rows_[row][col];
}

int FakeGameList::rowCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
}

std::vector<int> FakeGameList::selectedRows() const {
    std::lock_guard lock(mutex_);
    std::vector<int> out;
    for (std::size_t i = 0; i < selected_.size(); ++i) {
        if (selected_[i]) {
            out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

void FakeGameList::selectRow(int row) {
    std::lock_guard lock(mutex_);
    if (valid(row)) {
        selected_[row] = true;
    }
}

void FakeGameList::deselectRow(int row) {
    std::lock_guard lock(mutex_);
    if (valid(row)) {
        selected_[row] = false;
    }
}

bool FakeGameList::isRowSelected(int row) const {
    std::lock_guard lock(mutex_);
    return valid(row) && selected_[row];
}

int FakeGameList::currentRow() const {
    std::lock_guard lock(mutex_);
    return current_;
}

// An invalid row leaves current_ unchanged, yet the requested row is still logged.
void FakeGameList::setCurrentRow(int row) {
    {
        std::lock_guard lock(mutex_);
        if (valid(row)) {
            current_ = row;
        }
    }
    log("current:" + formatInteger(row));
}

void FakeGameList::makeRowVisible(int) {}

void FakeGameList::setItemValue(int row, std::intptr_t value) {
    std::lock_guard lock(mutex_);
    ++singleCalls_;
    if (valid(row)) {
        values_[row] = value;
    }
}

// Assigns by position up to the shorter of the two lengths and is not counted as single calls.
void FakeGameList::setItemValues(std::vector<std::intptr_t> values) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < values.size() && i < values_.size(); ++i) {
        values_[i] = values[i];
    }
}

// Sorts an index order rather than the rows, so applyOrder can move every parallel vector
// together; stable_sort keeps rows whose values compare equal in their old order.
void FakeGameList::sort(const std::function<int(std::intptr_t, std::intptr_t)>& compare) {
    {
        std::lock_guard lock(mutex_);
        std::vector<std::size_t> order(rows_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return compare(values_[a], values_[b]) < 0;
        });
        applyOrder(order);
    }
    log("sort");
}

// order[i] is the old index of the row placed at position i, so {2,0,1} on three rows puts old row
// 2 first. Anything but a full permutation is ignored and leaves no log entry.
void FakeGameList::reorderRows(std::vector<int> order) {
    {
        std::lock_guard lock(mutex_);
        if (order.size() != rows_.size()) {
            return;
        }
        std::vector<bool> seen(order.size(), false);
        std::vector<std::size_t> from;
        for (int row : order) {
            if (!valid(row) || seen[static_cast<std::size_t>(row)]) {
                return;
            }
            seen[static_cast<std::size_t>(row)] = true;
            from.push_back(static_cast<std::size_t>(row));
        }
        applyOrder(from);
    }
    log("reorder");
}

// Must be called with mutex_ held and a permutation of all indexes, because entries are moved out
// of the old vectors. current_ follows its row to the new position, or becomes -1 if it matched no
// index in order.
void FakeGameList::applyOrder(const std::vector<std::size_t>& order) {
    std::vector<GameRow> rows;
    std::vector<std::intptr_t> values;
    std::vector<bool> selected;
    std::vector<std::uint64_t> tags;
    std::vector<std::map<int, std::int64_t>> ages;
    int current = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        rows.push_back(std::move(rows_[order[i]]));
        ages.push_back(std::move(ages_[order[i]]));
        values.push_back(values_[order[i]]);
        selected.push_back(selected_[order[i]]);
        tags.push_back(tags_[order[i]]);
        if (static_cast<int>(order[i]) == current_) {
            current = static_cast<int>(i);
        }
    }
    rows_ = std::move(rows);
    values_ = std::move(values);
    selected_ = std::move(selected);
    tags_ = std::move(tags);
    ages_ = std::move(ages);
    current_ = current;
}

std::vector<std::string> FakeGameList::columnTexts(int col) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    if (col < 0 || col >= column::count) {
        return texts;
    }
    for (const GameRow& row : rows_) {
        texts.push_back(row[col]);
    }
    return texts;
}

std::vector<std::uint64_t> FakeGameList::rowTags() const {
    std::lock_guard lock(mutex_);
    return tags_;
}

// A tag is stored only while the row still holds the offer id it was made for, so a tag aimed at a
// row that has since moved is dropped.
void FakeGameList::setRowTags(std::vector<RowTag> tags) {
    std::lock_guard lock(mutex_);
    for (const RowTag& t : tags) {
        if (valid(t.row) && rows_[t.row][column::offerId] == t.offerId) {
            tags_[t.row] = t.tag;
        }
    }
}

void FakeGameList::setEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
}

std::vector<GameRow> FakeGameList::rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

// Returns 0 for an invalid row, the same as for a row whose value was never set.
std::intptr_t FakeGameList::itemValue(int row) const {
    std::lock_guard lock(mutex_);
    return valid(row) ? values_[row] : 0;
}

std::vector<std::size_t> FakeGameList::batchSizes() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

void FakeGameList::setFocus() {
    std::lock_guard lock(mutex_);
    ++focusCount_;
}

bool FakeGameList::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

int FakeGameList::focusCount() const {
    std::lock_guard lock(mutex_);
    return focusCount_;
}

std::vector<std::size_t> FakeGameList::cellBatchSizes() const {
    std::lock_guard lock(mutex_);
    return cellBatches_;
}

int FakeGameList::singleCallCount() const {
    std::lock_guard lock(mutex_);
    return singleCalls_;
}

} // namespace pricewren::fakes
