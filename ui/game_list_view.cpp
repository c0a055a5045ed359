#include "ui/game_list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <algorithm>

namespace pricewren {

GameListView::GameListView(QWidget* parent) : QTreeView(parent) {
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitScrollRange(); });
}

void GameListView::setSelectionModel(QItemSelectionModel* selectionModel) {
    QTreeView::setSelectionModel(selectionModel);
    // The header keeps a selection of its own, always empty: it shows no selected columns, and
    // asking the rows' selection whether each column is wholly selected, at every repaint of the
    // header, cost more than the rest of a repaint with a few hundred rows picked one by one.
    if (headerSelection_ != nullptr) {
        headerSelection_->deleteLater();
        headerSelection_ = nullptr;
    }
    if (model() != nullptr) {
        headerSelection_ = new QItemSelectionModel(model(), this);
        header()->setSelectionModel(headerSelection_);
    }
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
    // Setting the strip resizes the rows' area, which asks for the geometries again: that
    // request is this one.
    if (keepingStrip_) {
        return;
    }
    // The tree view lays out its header and sets the rows' area below it, reaching to the
    // bottom; the strip for the box is then taken off the bottom again.
    QTreeView::updateGeometries();
    const QMargins margins = viewportMargins();
    if (margins.bottom() != reservedBottom()) {
        keepingStrip_ = true;
        setViewportMargins(margins.left(), margins.top(), margins.right(), reservedBottom());
        keepingStrip_ = false;
    }
    fitScrollRange();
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

// The tree view sizes the vertical range for the rows' area it set up, before the strip was
// taken off it: the range is made to reach the last row in the area as it is.
void GameListView::fitScrollRange() {
    if (fitting_ || model() == nullptr) {
        return;
    }
    const int rows = model()->rowCount(rootIndex());
    const int rowHeight = rows > 0 ? sizeHintForRow(0) : 0;
    if (rows == 0 || rowHeight <= 0) {
        return;
    }
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    int wanted = 0;
    if (verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        wanted = std::max(0, rows * rowHeight - height);
    } else {
        // Item steps: the range ends with the last row wholly in the area.
        wanted = std::max(0, rows - std::max(1, height / rowHeight));
    }
    if (bar->maximum() != wanted) {
        fitting_ = true;
        bar->setRange(0, wanted);
        fitting_ = false;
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
    // The strip lies between the rows' area and the horizontal scroll bar.
    const QRect rows(viewport()->mapTo(parent, QPoint(0, 0)), viewport()->size());
    const int wanted = std::max(cornerBox_->sizeHint().width(), cornerBox_->minimumWidth());
    const QSize size(std::min(wanted, rows.width()), cornerBox_->sizeHint().height());
    cornerBox_->setGeometry(
        QRect(QPoint(rows.right() + 1 - size.width(), rows.bottom() + 2), size));
}

} // namespace pricewren
