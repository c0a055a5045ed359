#include "ui/game_list_view.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

namespace pricewren {

GameListView::GameListView(QWidget* parent) : QTreeView(parent) {
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { extendScrollRange(); });
}

void GameListView::setCornerBox(QWidget* box) {
    cornerBox_ = box;
    if (box != nullptr) {
        box->setParent(viewport()->parentWidget());
        box->raise();
    }
    updateGeometries();
}

int GameListView::reservedBottom() const {
    return cornerBox_ != nullptr ? cornerBox_->sizeHint().height() + 2 : 0;
}

void GameListView::updateGeometries() {
    QTreeView::updateGeometries();
    extendScrollRange();
    placeCornerBox();
}

void GameListView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    placeCornerBox();
}

void GameListView::extendScrollRange() {
    if (extending_ || model() == nullptr) {
        return;
    }
    const int rows = model()->rowCount(rootIndex());
    const int rowHeight = rows > 0 ? sizeHintForRow(0) : 0;
    if (rows == 0 || rowHeight <= 0) {
        return;
    }
    const int wanted =
        std::max(0, (rows * rowHeight + reservedBottom() - viewport()->height() + rowHeight - 1) /
                        rowHeight);
    QScrollBar* bar = verticalScrollBar();
    if (verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        const int pixels = std::max(0, rows * rowHeight + reservedBottom() - viewport()->height());
        if (bar->maximum() != pixels) {
            extending_ = true;
            bar->setRange(0, pixels);
            extending_ = false;
        }
        return;
    }
    // Item steps: the range ends with as many rows as the box covers scrolled past the last.
    if (bar->maximum() != wanted) {
        extending_ = true;
        bar->setRange(0, wanted);
        extending_ = false;
    }
}

void GameListView::placeCornerBox() {
    if (cornerBox_ == nullptr) {
        return;
    }
    const QRect rows = viewport()->geometry();
    const int wanted = std::max(cornerBox_->sizeHint().width(), cornerBox_->minimumWidth());
    const QSize size(std::min(wanted, rows.width()), cornerBox_->sizeHint().height());
    cornerBox_->setGeometry(
        QRect(QPoint(rows.right() + 1 - size.width(), rows.bottom() + 1 - size.height()), size));
}

} // namespace pricewren
