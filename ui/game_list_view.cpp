#include "ui/game_list_view.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

namespace pricewren {

GameListView::GameListView(QWidget* parent) : QTreeView(parent) {
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { extendScrollRange(); });
}

void GameListView::setCornerBox(QWidget* box) {
    // The box stays a child of the window (screen readers find it there, not inside the
    // list's cells) and is laid over the list's corner.
    cornerBox_ = box;
    if (box != nullptr) {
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

void GameListView::moveEvent(QMoveEvent* event) {
    QTreeView::moveEvent(event);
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
    QWidget* parent = cornerBox_->parentWidget();
    if (parent == nullptr || !parent->isAncestorOf(viewport())) {
        return;
    }
    const QRect rows(viewport()->mapTo(parent, QPoint(0, 0)), viewport()->size());
    const int wanted = std::max(cornerBox_->sizeHint().width(), cornerBox_->minimumWidth());
    const QSize size(std::min(wanted, rows.width()), cornerBox_->sizeHint().height());
    cornerBox_->setGeometry(
        QRect(QPoint(rows.right() + 1 - size.width(), rows.bottom() + 1 - size.height()), size));
}

} // namespace pricewren
