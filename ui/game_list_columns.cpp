#include "ui/game_list_columns.h"

#include "catalog/game_row.h"
#include "ui/game_list_model.h"
#include "ui/list_painting.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace pricewren {

namespace {

// Room left and right of a cell's text: the painting's margins plus a little air.
int cellPadding(const QTreeView& view) {
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return 2 * margin + 8;
}

} // namespace

GameListColumns::GameListColumns(QTreeView& view)
    : QObject(&view), view_(view), header_(*view.header()) {
    connect(&header_, &QHeaderView::sectionResized, this, [this](int column, int, int newSize) {
        if (resizingOwn_) {
            return;
        }
        userWidths_[column] = newSize;
        emit userWidthsChanged();
    });
    // After a listing (rows arrive in a few batches), fit the name column once the batches
    // have stopped coming.
    auto* settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(150);
    connect(settle, &QTimer::timeout, this, [this] { fitNameColumn(); });
    QAbstractItemModel* model = view.model();
    connect(model, &QAbstractItemModel::rowsInserted, settle, qOverload<>(&QTimer::start));
    connect(model, &QAbstractItemModel::modelReset, settle, qOverload<>(&QTimer::start));
    // A title that changes (the data region's mark) may need more room.
    connect(model, &QAbstractItemModel::headerDataChanged, this,
            [this] { fitPriceColumns(mode_); });
    // Prices written wider than the mode's widest text (a currency of many digits) widen
    // their column. Measuring a text is slow next to writing it, and a price run writes
    // thousands at once: the written rows are measured a slice at a time, each slice a turn of
    // the event loop of its own, so that the window stays responsive meanwhile.
    growTimer_ = new QTimer(this);
    growTimer_->setSingleShot(true);
    growTimer_->setInterval(0);
    connect(growTimer_, &QTimer::timeout, this, [this] { growNextSlice(); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles) {
                // A cell greyed or made current again keeps its text and its width.
                if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)) {
                    return;
                }
                if (bottomRight.column() >= column::firstPrice &&
                    topLeft.column() <= column::lastPrice) {
                    notePriceCells(topLeft.row(), bottomRight.row(), topLeft.column(),
                                   bottomRight.column());
                }
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { pending_ = {}; });
    fitTypeColumn();
    // The font decides the widths: a new one (the program's, set after the list was made)
    // fits the type column again.
    view.installEventFilter(this);
}

bool GameListColumns::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &view_ && event->type() == QEvent::FontChange) {
        fitTypeColumn();
    }
    return QObject::eventFilter(watched, event);
}

QStringList GameListColumns::widestPriceTexts(Mode mode) {
    switch (mode) {
    case Mode::RmbOnly:
        return {QStringLiteral("2270.12"), QString::fromUtf8("无汇率"), QString::fromUtf8("免费")};
    case Mode::SourceOnly:
        return {QStringLiteral("50485.00")};
    case Mode::SourceAndRmb:
        return {QStringLiteral("50485.00 (270.12)"), QString::fromUtf8("50485.00 (无汇率)")};
    }
    return {};
}

int GameListColumns::textWidth(const QString& text) const {
    QFont bold = view_.font();
    bold.setBold(true);
    // The cheapest price is bold: it has to fit too.
    return QFontMetrics(bold).horizontalAdvance(text) + cellPadding(view_);
}

void GameListColumns::resizeOwn(int column, int width) {
    if (userWidths_.count(column) != 0) {
        return;
    }
    resizingOwn_ = true;
    header_.resizeSection(column, width);
    resizingOwn_ = false;
}

void GameListColumns::fitPriceColumns(Mode mode) {
    mode_ = mode;
    int widest = 0;
    for (const QString& text : widestPriceTexts(mode)) {
        widest = std::max(widest, textWidth(text));
    }
    for (int c = column::firstPrice; c <= column::lastPrice; ++c) {
        resizeOwn(c, std::max(widest, header_.sectionSizeHint(c)));
    }
}

void GameListColumns::notePriceCells(int firstRow, int lastRow, int firstColumn, int lastColumn) {
    firstColumn = std::max(firstColumn, column::firstPrice);
    lastColumn = std::min(lastColumn, column::lastPrice);
    if (pending_.empty()) {
        pending_ = {std::max(firstRow, 0), lastRow, firstColumn, lastColumn};
    } else {
        // One range holding both: measuring a cell twice widens nothing twice.
        pending_ = {
            std::min(pending_.firstRow, std::max(firstRow, 0)), std::max(pending_.lastRow, lastRow),
            std::min(pending_.firstColumn, firstColumn), std::max(pending_.lastColumn, lastColumn)};
    }
    if (!growTimer_->isActive()) {
        growTimer_->start();
    }
}

void GameListColumns::growNextSlice() {
    if (pending_.empty()) {
        return;
    }
    constexpr int kRowsPerSlice = 16;
    const int last = std::min(pending_.lastRow, pending_.firstRow + kRowsPerSlice - 1);
    growPriceColumnsTo(pending_.firstRow, last, pending_.firstColumn, pending_.lastColumn);
    pending_.firstRow = last + 1;
    if (pending_.empty()) {
        pending_ = {};
    } else {
        growTimer_->start();
    }
}

void GameListColumns::growPriceColumnsTo(int firstRow, int lastRow, int firstColumn,
                                         int lastColumn) {
    QAbstractItemModel* model = view_.model();
    // One set of metrics for the slice.
    QFont bold = view_.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int padding = cellPadding(view_);
    const int rows = model->rowCount();
    for (int c = std::max(firstColumn, column::firstPrice);
         c <= std::min(lastColumn, column::lastPrice); ++c) {
        if (userWidths_.count(c) != 0) {
            continue;
        }
        int widest = header_.sectionSize(c);
        for (int row = std::max(firstRow, 0); row <= lastRow && row < rows; ++row) {
            const QString text = model->data(model->index(row, c), Qt::DisplayRole).toString();
            if (!text.isEmpty()) {
                widest = std::max(widest, metrics.horizontalAdvance(text) + padding);
            }
        }
        if (widest > header_.sectionSize(c)) {
            resizeOwn(c, widest);
        }
    }
}

void GameListColumns::fitNameColumn() {
    QAbstractItemModel* model = view_.model();
    const int rows = model->rowCount();
    if (rows == 0) {
        return;
    }
    const QFontMetrics metrics(view_.font());
    int widest = 0;
    for (int row = 0; row < rows; ++row) {
        const QString name =
            model->data(model->index(row, column::displayName), Qt::DisplayRole).toString();
        widest = std::max(widest, metrics.horizontalAdvance(name));
    }
    const int cap =
        std::max(header_.sectionSizeHint(column::displayName), view_.viewport()->width() / 3);
    const int fitted =
        std::max(widest + cellPadding(view_), header_.sectionSizeHint(column::displayName));
    resizeOwn(column::displayName, std::min(fitted, cap));
}

QStringList GameListColumns::widestTypeTexts() {
    // Every label the catalog gives, each with all three flags (subscriber discount, giftable,
    // on sale); which one is widest depends on the font.
    QStringList texts;
    for (const char* label : {"本体", "DLC", "同捆包", "内购", "订阅"}) {
        texts << rowMarkText() + QString::fromUtf8(label) + QStringLiteral("(DGS)");
    }
    return texts;
}

void GameListColumns::fitTypeColumn() {
    const QFontMetrics metrics(view_.font());
    // Never narrower than the list's own width for the column.
    int widest = std::max(header_.sectionSizeHint(column::typeLabel),
                          gameListColumns()[column::typeLabel].width);
    for (const QString& text : widestTypeTexts()) {
        widest = std::max(widest, metrics.horizontalAdvance(text) + cellPadding(view_));
    }
    resizeOwn(column::typeLabel, widest);
}

void GameListColumns::restoreUserWidths(const std::map<int, int>& widths) {
    for (const auto& [column, width] : widths) {
        if (column < 0 || column >= header_.count() || width < 0) {
            continue;
        }
        resizingOwn_ = true;
        header_.resizeSection(column, width);
        resizingOwn_ = false;
        userWidths_[column] = width;
    }
}

} // namespace pricewren
