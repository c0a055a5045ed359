#pragma once
// The game list's view: a tree view in report form with a box (the search box) in the lower
// right corner of the list. The rows end above the box: the list keeps a strip of the box's
// height below its rows, so that the box never covers a row's cells, whatever is scrolled into
// view.

#include <QTreeView>

class QWidget;

namespace pricewren {

class GameListView : public QTreeView {
    Q_OBJECT

public:
    explicit GameListView(QWidget* parent = nullptr);

    // Lays `box` (a child of one of the view's ancestors) in the lower right corner of the list,
    // below its rows, and keeps it there.
    void setCornerBox(QWidget* box);
    QWidget* cornerBox() const { return cornerBox_; }
    // The height of the strip below the rows (the corner box's height).
    int reservedBottom() const;

    void setSelectionModel(QItemSelectionModel* selectionModel) override;

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void fitScrollRange();
    void placeCornerBox();

    QWidget* cornerBox_ = nullptr;
    QItemSelectionModel* headerSelection_ = nullptr;
    bool fitting_ = false;
    bool keepingStrip_ = false;
};

} // namespace pricewren
