#include "app/list_painting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>

namespace pricewren {

namespace {

// The painted-list table. Written while the window is made, read while painting; both on the
// GUI thread.
std::vector<PaintedList>& table() {
    static std::vector<PaintedList> lists;
    return lists;
}

void dropDestroyedLists() {
    auto& lists = table();
    lists.erase(std::remove_if(lists.begin(), lists.end(),
                               [](const PaintedList& entry) { return entry.list.isNull(); }),
                lists.end());
}

// Paints every cell of its list. A selected cell is drawn as an unselected one on the table's
// background with the table's text colour, so the style adds neither its highlight (active or
// inactive) nor a focus frame; unselected cells are drawn as usual, minus the focus frame.
class SelectionPaintDelegate : public QStyledItemDelegate {
public:
    explicit SelectionPaintDelegate(QAbstractItemView* list)
        : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Columns closed to no width (the designed hidden ones) have nothing to show; drawing
        // their text anyway costs a third of every repaint of a long list.
        if (option.rect.width() <= 0) {
            return;
        }
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        const bool selected = cell.state.testFlag(QStyle::State_Selected);
        cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (selected) {
            if (const PaintedList* entry = findPaintedList(list_)) {
                painter->fillRect(cell.rect, entry->selectedBackground);
                cell.backgroundBrush = QBrush(entry->selectedBackground);
                for (QPalette::ColorGroup group :
                     {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                    cell.palette.setColor(group, QPalette::Text, entry->selectedText);
                }
            }
        }
        const QWidget* widget = cell.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    }

private:
    QAbstractItemView* list_;
};

} // namespace

void installListPainting(QAbstractItemView& list, const QColor& selectedText,
                         const QColor& selectedBackground, bool refresh) {
    dropDestroyedLists();
    auto& lists = table();
    const auto found = std::find_if(lists.begin(), lists.end(), [&](const PaintedList& entry) {
        return entry.list.data() == &list;
    });
    if (found != lists.end()) {
        found->selectedText = selectedText;
        found->selectedBackground = selectedBackground;
    } else {
        lists.push_back({QPointer<QAbstractItemView>(&list), selectedText, selectedBackground});
        list.setItemDelegate(new SelectionPaintDelegate(&list));
        // The view draws a focus frame across the current row on its own when all columns show
        // the focus; per cell it is the delegate's, which leaves it out.
        if (auto* tree = qobject_cast<QTreeView*>(&list)) {
            tree->setAllColumnsShowFocus(false);
        }
    }
    // What the view paints itself around the cells (the row's panel) gets the same colours.
    QPalette palette = list.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, selectedBackground);
        palette.setColor(group, QPalette::HighlightedText, selectedText);
    }
    list.setPalette(palette);
    if (refresh) {
        list.viewport()->update();
    }
}

const PaintedList* findPaintedList(const QAbstractItemView* list) {
    if (list == nullptr) {
        return nullptr;
    }
    for (const PaintedList& entry : table()) {
        if (entry.list.data() == list) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<PaintedList> paintedLists() {
    dropDestroyedLists();
    return table();
}

} // namespace pricewren
