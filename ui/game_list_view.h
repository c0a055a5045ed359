#pragma once
// The game list's view: a tree view in report form with a box (the search box) laid over the
// lower right corner of its rows. The list scrolls on past its last row by the box's height
// (in whole rows), so that the last row's cells can always be brought out from under the box.

#include <QTreeView>

class QWidget;

namespace pricewren {

class GameListView : public QTreeView {
    Q_OBJECT

public:
    explicit GameListView(QWidget* parent = nullptr);

    // Lays `box` (a child of one of the view's ancestors) over the lower right corner of the
    // rows and keeps it there.
    void setCornerBox(QWidget* box);
    QWidget* cornerBox() const { return cornerBox_; }
    // Pixels the rows scroll on past the last one (the corner box's height).
    int reservedBottom() const;

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void extendScrollRange();
    void placeCornerBox();

    QWidget* cornerBox_ = nullptr;
    bool extending_ = false;
};

} // namespace pricewren
