#pragma once
// Selected rows of a list painted in the program's own colours, text and background, in every
// cell and whether or not the list has the focus, instead of the style's highlight; unselected
// rows keep the list's own colours. A small table keeps one record per registered list.

#include <QColor>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAbstractItemView;

namespace pricewren {

struct PaintedList {
    QPointer<QAbstractItemView> list;
    QColor selectedText;
    QColor selectedBackground;
};

// Registers the list with its two colours, or gives a registered list the new colours, and has
// the list paint its selected rows with them. With refresh the list repaints at once.
// GUI thread only.
void installListPainting(QAbstractItemView& list, const QColor& selectedText,
                         const QColor& selectedBackground, bool refresh);

// The record of a registered list; nullptr when the list is not registered.
const PaintedList* findPaintedList(const QAbstractItemView* list);

// Marks rows in painting only: a row whose offer id the marker picks shows "★ " before its type
// label, while the cell's text (what search and sort read) stays as it is. An empty marker marks
// nothing. GUI thread only.
using RowMarker = std::function<bool(const QString& offerId)>;
void setRowMarker(QAbstractItemView& list, RowMarker marker);
// What a marked row shows before its type label; the type column leaves room for it.
QString rowMarkText();

// The registered lists that still exist.
std::vector<PaintedList> paintedLists();

} // namespace pricewren
