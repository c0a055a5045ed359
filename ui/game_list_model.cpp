/*
 * Holds the game list's rows for the Qt view as a flat table model. Rows arrive in batches whose
 * vectors are kept whole in batches_, while rows_ holds one Entry per row that points into its
 * batch's cells and also carries the row's item value, tag, search-rank text and optional
 * per-price-column ages; reordering therefore moves only Entries, never the cell strings. Cell
 * writes go through writeCell, which clears a row's tag when a cell it describes changes, and each
 * batch of writes ends in a single dataChanged over the smallest block holding the changed cells.
 * data() derives bold, italic, strike-out, grey text and tool tips from the cheapest usable price,
 * the cells' ages and the unusable columns. Sorting and reordering both end in applyOrder, which
 * remaps persistent indexes so that the selection and the current row follow their rows.
 */
#include "ui/game_list_model.h"

#include "prices/region_table.h"
#include "ui/qt_text.h"

#include <QBrush>
#include <QDateTime>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>

namespace pricewren {

namespace {

// The smallest block of cells that holds every changed cell: one dataChanged for all of them.
struct ChangedBlock {
    // -1 means no cell has been added yet; add sets all four fields together, so empty only needs
    // to test top. For example, add(5, 8) followed by add(2, 10) gives rows 2..5 and columns
    // 8..10.
    int top = -1;
    int bottom = -1;
    int left = -1;
    int right = -1;

    void add(int row, int column) {
        top = top < 0 ? row : std::min(top, row);
        bottom = std::max(bottom, row);
        left = left < 0 ? column : std::min(left, column);
        right = std::max(right, column);
    }
    bool empty() const { return top < 0; }
};

// Region k's flag: pictures 0-17 for regions 1-18, then 20-24 for regions 19-23; 18 is the
// store logo, 19 the magnifying glass, 25 a flag that no column uses.
constexpr int regionPicture(int k) {
    // Examples: region 1 gets picture 0, region 18 gets 17, and region 19 skips two pictures to
    // get 20.
    return k <= 18 ? k - 1 : k + 1;
}

std::array<GameListColumn, column::count> makeColumns() {
    // Each entry is a title, a default width and a header picture (-1 means none). The six listed
    // entries fill columns 0 to 5, and the entries not listed stay value-initialised until the
    // loop and the two assignments below fill them.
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
    // Built once, on the first call; a function-local static is initialised only once even when
    // several threads call at the same time.
    static const std::array<GameListColumn, column::count> columns = makeColumns();
    return columns;
}

namespace {

// A bottom-up merge sort built from std::merge. The comparator comes from the application and
// may not be a strict weak ordering; std::merge never leaves its ranges whatever it answers,
// whereas the insertion-sort stage inside std::stable_sort may run past the range's start.
template <typename Less> void stableOrder(std::vector<int>& items, Less less) {
    std::vector<int> buffer(items.size());
    const std::size_t n = items.size();
    // The run width doubles on each pass (1, 2, 4, ...), so n items take about log2(n) passes.
    // With fewer than two items the loop does not run at all.
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            // On ties std::merge takes from the first range, which keeps equal items in their old
            // order. A final run with no partner (mid == hi) is copied unchanged, so every slot of
            // buffer is written on each pass.
            std::merge(items.begin() + lo, items.begin() + mid, items.begin() + mid,
                       items.begin() + hi, buffer.begin() + lo, less);
        }
        // The merged pass becomes the input of the next pass; the old contents now in buffer are
        // fully overwritten before they are read again.
        items.swap(buffer);
    }
}

} // namespace

namespace {

// The columns a row tag describes: a change in one of them makes the tag stale.
constexpr bool describesRow(int column) {
    // Columns 0 through releaseDate; the price, locale and search-rank cells after them leave the
    // tag as it is.
    return column >= 0 && column <= column::releaseDate;
}

const std::string& emptyText() {
    // Lets cellRef return a reference for a cell outside the list without creating a temporary.
    static const std::string empty;
    return empty;
}

} // namespace

GameListModel::GameListModel(QObject* parent) : QAbstractTableModel(parent) {}

int GameListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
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
    case Qt::DisplayRole: {
        const std::string& text = textOf(rows_[index.row()], index.column());
        // An empty cell returns no value at all, so the view paints nothing for it and shows no
        // tool tip.
        if (text.empty()) {
            return {};
        }
        return qtText(text);
    }
    case Qt::ToolTipRole: {
        const std::string& text = textOf(rows_[index.row()], index.column());
        if (text.empty()) {
            return {};
        }
        QString tip = qtText(text);
        if (unusableColumns_.contains(index.column())) {
            tip += QString::fromUtf8("\n不可购买:这个区域不参与排名与提醒");
        }
        // The if-with-initialiser computes the age once for both the test and the text;
        // fromMSecsSinceEpoch converts it to local time.
        if (const std::int64_t older = cellOlderFrom(index.row(), index.column()); older != 0) {
            // A fixed pattern, not the locale's: the same text on every system.
            tip += QString::fromUtf8("\n旧价格: 查询于 ") +
                   QDateTime::fromMSecsSinceEpoch(older).toString(
                       QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                   QString::fromUtf8(",最近一次查询没有得到这个区域的新价格");
        }
        return tip;
    }
    case Qt::ForegroundRole:
        // An older price is grey (and italic, below); a region the buyer cannot use is struck
        // through instead: the two read differently without a tool tip.
        if (cellOlderFrom(index.row(), index.column()) != 0) {
            return QBrush(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
        }
        return {};
    case Qt::TextAlignmentRole:
        // Every cell is left-aligned, prices included.
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::FontRole: {
        // Only price cells get a font of their own; every other cell uses the view's font.
        if (index.column() < column::firstPrice || index.column() > column::lastPrice) {
            return {};
        }
        // The cheapest column is found again by a scan of the row's price cells each time the view
        // asks for a price cell's font.
        const bool cheapest = cheapestPriceColumn(index.row()) == index.column();
        const bool older = cellOlderFrom(index.row(), index.column()) != 0;
        // A price is struck through only when the cell actually holds text, so an empty cell in an
        // unusable column stays plain.
        const bool unusable = unusableColumns_.contains(index.column()) &&
                              !textOf(rows_[index.row()], index.column()).empty();
        if (!cheapest && !older && !unusable) {
            return {};
        }
        // A default QFont is the application's font; only the three flags are changed on it.
        QFont font;
        font.setBold(cheapest);
        font.setItalic(older);
        font.setStrikeOut(unusable);
        return font;
    }
    default:
        return {};
    }
}

namespace {

// The amount a price cell ranks by: the yuan amount in parentheses when there is one, else the
// cell's leading number; none for a cell without a price or without a number.
std::optional<double> rankedAmount(std::string_view cell) {
    // These texts count as "no price", so such a cell can never be the cheapest.
    if (cell.empty() || cell == "0" || cell == " (0)") {
        return std::nullopt;
    }
    if (cell == "免费") {
        return 0.0; // a free game is the cheapest there is
    }
    const std::size_t open = cell.find('(');
    if (open != std::string_view::npos) {
        // For "50485.00 (270.12)" this leaves "270.12)", so the yuan amount is the one ranked.
        cell.remove_prefix(open + 1);
    }
    // Spaces, a sign, or a currency's sign or code ("HK$", "NOK ") before the figure.
    while (!cell.empty() && !(cell.front() >= '0' && cell.front() <= '9')) {
        cell.remove_prefix(1);
    }
    double amount = 0;
    // from_chars reads the longest numeric prefix and stops at whatever follows, such as ")": for
    // "270.12)" the result is 270.12. A cell with no digit left, such as a parenthesis without a
    // figure, is empty at this point, so the parse fails and the result is none.
    const auto result = std::from_chars(cell.data(), cell.data() + cell.size(), amount);
    if (result.ec != std::errc() || !std::isfinite(amount)) {
        return std::nullopt;
    }
    return amount;
}

} // namespace

int GameListModel::cheapestPriceColumn(int row) const {
    if (row < 0 || row >= rows()) {
        return -1;
    }
    const Entry& entry = rows_[static_cast<std::size_t>(row)];
    // A row whose first price is empty has not been priced.
    if (textOf(entry, column::firstPrice).empty()) {
        // Both -1 answers leave every cell of the row without bold.
        return -1;
    }
    int cheapest = -1;
    double least = 0;
    for (int c = column::firstPrice; c <= column::lastPrice; ++c) {
        if (unusableColumns_.contains(c)) {
            continue;
        }
        const std::optional<double> amount = rankedAmount(textOf(entry, c));
        // The first of equal amounts wins, as in the ranking line.
        if (amount && (cheapest < 0 || *amount < least)) {
            cheapest = c;
            least = *amount;
        }
    }
    return cheapest;
}

void GameListModel::setUnusableColumns(std::set<int> columns) {
    // An identical set sends no signals, so the whole price block is not repainted for nothing.
    if (columns == unusableColumns_) {
        return;
    }
    unusableColumns_ = std::move(columns);
    // The price titles and their tool tips depend on the set, and the column widths refit when
    // they hear this signal.
    emit headerDataChanged(Qt::Horizontal, column::firstPrice, column::lastPrice);
    if (rows() > 0) {
        // Sent with no roles, which means all roles: the strike-out font, the tool tips and the
        // bold cheapest cell can all change.
        emit dataChanged(index(0, column::firstPrice), index(rows() - 1, column::lastPrice));
    }
}

void GameListModel::setDataRegionColumn(int column) {
    const int before = dataRegionColumn_;
    dataRegionColumn_ = column;
    // Both the old and the new column are announced, so the old one loses its mark. A column of -1
    // (none) is skipped by the range check.
    for (int c : {before, column}) {
        if (c >= 0 && c < column::count) {
            emit headerDataChanged(Qt::Horizontal, c, c);
        }
    }
}

QVariant GameListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= column::count) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const GameListColumn& col = gameListColumns()[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole: {
        const QString title =
            QString::fromUtf8(col.title.data(), static_cast<qsizetype>(col.title.size()));
        const QString marked =
            unusableColumns_.contains(section) ? title + QString::fromUtf8(" (不可购买)") : title;
        // Both marks can apply to the same column, in which case the data-region mark follows the
        // unusable mark.
        return section == dataRegionColumn_ ? marked + QString::fromUtf8(" (数据区域)") : marked;
    }
    case Qt::ToolTipRole:
        if (section == dataRegionColumn_) {
            return QString::fromUtf8("数据区域:游戏列表取自这个区域的商店");
        }
        if (unusableColumns_.contains(section)) {
            return QString::fromUtf8("不可购买:价格照常显示,但不参与排名与提醒");
        }
        return {};
    case Qt::DecorationRole:
        // Any picture index not covered by the supplied pixmaps shows no picture, so the header
        // works before setHeaderPictures has been called.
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
    emit headerDataChanged(Qt::Horizontal, 0, column::count - 1);
}

int GameListModel::appendRow(std::string_view offerId) {
    // The new row's index is the row count before the append.
    const int row = rows();
    GameRow cells;
    cells[column::offerId] = std::string(offerId);
    std::vector<GameRow> batch;
    batch.push_back(std::move(cells));
    // A one-row batch, so single rows and bulk rows take the same path and both stay valid as
    // pointers.
    appendRows(std::move(batch));
    return row;
}

void GameListModel::appendRows(std::vector<GameRow> rows) {
    if (rows.empty()) {
        return;
    }
    const int first = this->rows();
    // Qt requires the begin call before rows_ changes; the new rows are first .. first + n - 1.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    // The batch's vector is kept as it came: its rows are never moved again. The entries grow
    // geometrically, as push_back does.
    batches_.push_back(std::move(rows));
    // The Entries point into batches_.back(). These pointers stay valid as batches_ grows, because
    // moving a vector hands over its element buffer rather than copying the elements.
    for (GameRow& cells : batches_.back()) {
        // The search rank moves into the Entry, where textOf reads it. The batch's copy is cleared
        // because a moved-from string is valid but has unspecified contents.
        rows_.push_back({&cells, 0, 0, std::move(cells[column::searchRank]), nullptr});
        cells[column::searchRank].clear();
    }
    endInsertRows();
}

int GameListModel::findRow(std::string_view text, int column) const {
    if (column < 0 || column >= column::count) {
        return -1;
    }
    // A linear scan from the top, so with duplicates the first matching row wins.
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (textOf(rows_[row], column) == text) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

void GameListModel::writeCell(Entry& entry, int column, std::string&& text) {
    std::string& cell = textOf(entry, column);
    // The tag is cleared only when a describing cell's text actually differs, so writing the same
    // name again keeps a valid tag.
    if (describesRow(column) && cell != text) {
        entry.tag = 0;
    }
    cell = std::move(text);
}

void GameListModel::setCell(int row, int column, std::string_view text) {
    if (!validCell(row, column)) {
        return;
    }
    writeCell(rows_[row], column, std::string(text));
    const QModelIndex at = index(row, column);
    // These are the roles that the column widths and the tool tips react to; the signal is sent
    // even when the text was unchanged.
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::ToolTipRole});
}

void GameListModel::setCells(std::vector<CellText> cells) {
    ChangedBlock changed;
    for (CellText& c : cells) {
        // An unchanged cell needs no update: a run's last batch repeats most of what its
        // progress already wrote, and every changed cell makes the view measure and repaint.
        if (!validCell(c.row, c.column) || textOf(rows_[c.row], c.column) == c.text) {
            continue;
        }
        writeCell(rows_[c.row], c.column, std::move(c.text));
        changed.add(c.row, c.column);
    }
    if (!changed.empty()) {
        // The block can include unchanged cells between the changed ones, and those are repainted
        // too: cells (2,7) and (9,8) give rows 2..9 and columns 7..8.
        emit dataChanged(index(changed.top, changed.left), index(changed.bottom, changed.right),
                         {Qt::DisplayRole, Qt::ToolTipRole});
    }
}

void GameListModel::setColumnTexts(int column, const std::vector<std::string_view>& texts) {
    if (column < 0 || column >= column::count) {
        return;
    }
    // Only rows that have both a text and a list row are compared; the rest are left alone.
    const std::size_t rows = std::min(texts.size(), rows_.size());
    int top = -1;
    int bottom = -1;
    for (std::size_t row = 0; row < rows; ++row) {
        if (textOf(rows_[row], column) != texts[row]) {
            writeCell(rows_[row], column, std::string(texts[row]));
            // top records the first changed row and bottom the last, so the signal covers just
            // that stretch of the column.
            top = top < 0 ? static_cast<int>(row) : top;
            bottom = static_cast<int>(row);
        }
    }
    if (top >= 0) {
        emit dataChanged(index(top, column), index(bottom, column),
                         {Qt::DisplayRole, Qt::ToolTipRole});
    }
}

void GameListModel::setCellAges(const std::vector<GameList::CellAge>& ages) {
    ChangedBlock changed;
    for (const GameList::CellAge& age : ages) {
        // Only price columns can have an age; any other column is skipped.
        if (!validCell(age.row, age.column) || age.column < column::firstPrice ||
            age.column > column::lastPrice) {
            continue;
        }
        Entry& entry = rows_[static_cast<std::size_t>(age.row)];
        // The array of ages is created only when a row first gets a non-zero age. A row that was
        // never aged keeps nullptr, and writing 0 to it is already a no-op.
        if (!entry.olderFrom) {
            if (age.olderFromMs == 0) {
                continue;
            }
            entry.olderFrom = std::make_unique<
                std::array<std::int64_t, column::lastPrice - column::firstPrice + 1>>();
            entry.olderFrom->fill(0);
        }
        std::int64_t& kept =
            (*entry.olderFrom)[static_cast<std::size_t>(age.column - column::firstPrice)];
        // Writing an unchanged age neither marks the cell nor sends a signal.
        if (kept == age.olderFromMs) {
            continue;
        }
        kept = age.olderFromMs;
        changed.add(age.row, age.column);
    }
    if (!changed.empty()) {
        // Only the colour and the tool tip are announced for these cells.
        emit dataChanged(index(changed.top, changed.left), index(changed.bottom, changed.right),
                         {Qt::ForegroundRole, Qt::ToolTipRole});
    }
}

std::int64_t GameListModel::cellOlderFrom(int row, int column) const {
    if (!validCell(row, column) || column < column::firstPrice || column > column::lastPrice) {
        return 0;
    }
    const Entry& entry = rows_[static_cast<std::size_t>(row)];
    return entry.olderFrom
               ? (*entry.olderFrom)[static_cast<std::size_t>(column - column::firstPrice)]
               : 0;
}

std::string GameListModel::cell(int row, int column) const {
    // Returns a copy; cellRef is the variant without a copy, valid until the cell is next written.
    return cellRef(row, column);
}

const std::string& GameListModel::cellRef(int row, int column) const {
    return validCell(row, column) ? textOf(rows_[row], column) : emptyText();
}

std::vector<std::string> GameListModel::columnTexts(int column) const {
    std::vector<std::string> texts;
    if (column < 0 || column >= column::count) {
        return texts;
    }
    texts.reserve(rows_.size());
    for (const Entry& entry : rows_) {
        texts.push_back(textOf(entry, column));
    }
    return texts;
}

PackedTexts GameListModel::rowCells(std::span<const int> columns) const {
    // A cell of the list is some tens of bytes: a long list's block is then prepared for large
    // pages from the start (fresh memory faulted in 4 KiB pages was most of the time).
    constexpr std::size_t typicalCellBytes = 32;
    const std::size_t count = rows_.size() * columns.size();
    PackedTexts cells;
    // Space for count strings and count * 32 bytes of text is reserved up front.
    cells.reserve(count, count * typicalCellBytes);
    for (const Entry& entry : rows_) {
        for (const int c : columns) {
            cells.push_back(c >= 0 && c < column::count ? std::string_view(textOf(entry, c))
                                                        : std::string_view());
        }
    }
    return cells;
}

void GameListModel::setItemValue(int row, std::intptr_t value) {
    // A row out of range is ignored.
    if (row >= 0 && row < rows()) {
        rows_[row].value = value;
    }
}

void GameListModel::setItemValues(std::vector<std::intptr_t> values) {
    // A shorter vector leaves the remaining rows' values alone; extra values are ignored.
    const std::size_t n = std::min(values.size(), rows_.size());
    for (std::size_t row = 0; row < n; ++row) {
        rows_[row].value = values[row];
    }
}

std::intptr_t GameListModel::itemValue(int row) const {
    return row >= 0 && row < rows() ? rows_[row].value : 0;
}

void GameListModel::sortByItemValue(
    const std::function<int(std::intptr_t, std::intptr_t)>& compare) {
    // With no comparator, or fewer than two rows, there is nothing to order.
    if (!compare || rows_.size() < 2) {
        return;
    }
    // order[newRow] = oldRow
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    // The -1/0/1 answer becomes a less-than test: only -1 moves a row ahead, so 0 and 1 both keep
    // the earlier row first. rows_ is only read during the merge and is rearranged afterwards in
    // applyOrder.
    stableOrder(order, [&](int a, int b) { return compare(rows_[a].value, rows_[b].value) < 0; });
    applyOrder(order);
}

void GameListModel::reorderRows(const std::vector<int>& order) {
    // A vector of the right length with no repeated or out-of-range entry is a permutation;
    // anything else returns before any row moves.
    if (order.size() != rows_.size()) {
        return;
    }
    std::vector<bool> seen(order.size(), false);
    for (int oldRow : order) {
        if (oldRow < 0 || oldRow >= rows() || seen[static_cast<std::size_t>(oldRow)]) {
            return;
        }
        seen[static_cast<std::size_t>(oldRow)] = true;
    }
    applyOrder(order);
}

void GameListModel::applyOrder(const std::vector<int>& order) {
    std::size_t firstMoved = 0;
    // The leading stretch already in place is skipped; if it covers the whole order, no layout
    // signal is sent.
    while (firstMoved < order.size() && order[firstMoved] == static_cast<int>(firstMoved)) {
        ++firstMoved;
    }
    if (firstMoved == order.size()) {
        return; // already in this order: the view has nothing to redo
    }

    // Announcing the change before rows_ is touched lets the view save its persistent indexes
    // (selection, current row, editors).
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    for (std::size_t newRow = 0; newRow < order.size(); ++newRow) {
        // This inverts the order. For order {2,0,1}, newRowOf is {1,2,0}: the old row 0 is now row
        // 1.
        newRowOf[static_cast<std::size_t>(order[newRow])] = static_cast<int>(newRow);
    }
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from) {
        // Each persistent index keeps its column and takes its row's new position.
        to.append(index(newRowOf[static_cast<std::size_t>(old.row())], old.column()));
    }
    std::vector<Entry> sorted;
    sorted.reserve(rows_.size());
    for (int oldRow : order) {
        // Only Entries move; the cell strings stay in their batches, and the Entries' pointers go
        // with them along with the value, tag and ages.
        sorted.push_back(std::move(rows_[static_cast<std::size_t>(oldRow)]));
    }
    rows_ = std::move(sorted);
    // The persistent indexes must be remapped before layoutChanged, so the view restores the
    // selection and the current row onto their moved rows.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<std::uint64_t> GameListModel::rowTags() const {
    std::vector<std::uint64_t> tags;
    tags.reserve(rows_.size());
    for (const Entry& entry : rows_) {
        tags.push_back(entry.tag);
    }
    return tags;
}

void GameListModel::setRowTags(const std::vector<GameList::RowTag>& tags) {
    for (const GameList::RowTag& t : tags) {
        // The offer-id check drops a tag computed for a row that has since been reordered or
        // replaced by another offer.
        if (t.row >= 0 && t.row < rows() && (*rows_[t.row].cells)[column::offerId] == t.offerId) {
            rows_[t.row].tag = t.tag;
        }
    }
}

void GameListModel::setRowTags(int first, const std::vector<std::uint64_t>& tags) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const auto row = static_cast<std::size_t>(first) + i;
        // Writes tags to consecutive rows starting at first. A negative first, or rows past the
        // end, are skipped.
        if (first >= 0 && row < rows_.size()) {
            rows_[row].tag = tags[i];
        }
    }
}

std::string& GameListModel::textOf(Entry& entry, int column) {
    // The search rank lives in the Entry; every other column lives in the row's batch.
    return column == column::searchRank ? entry.searchRank : (*entry.cells)[column];
}

const std::string& GameListModel::textOf(const Entry& entry, int column) {
    return column == column::searchRank ? entry.searchRank : (*entry.cells)[column];
}

bool GameListModel::validCell(int row, int column) const {
    return row >= 0 && row < rows() && column >= 0 && column < column::count;
}

} // namespace pricewren
