#include "ui/list_painting.h"

#include "catalog/game_row.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTreeView>
#include <algorithm>
#include <map>

namespace pricewren {

namespace {

// The painted-list table. Written while the window is made, read while painting; both on the
// GUI thread.
std::vector<PaintedList>& table() {
    static std::vector<PaintedList> lists;
    return lists;
}

// Row markers per list: painting only, the cells keep their texts. GUI thread.
std::map<const QAbstractItemView*, RowMarker>& markers() {
    static std::map<const QAbstractItemView*, RowMarker> byList;
    return byList;
}

void dropDestroyedLists() {
    auto& lists = table();
    lists.erase(std::remove_if(lists.begin(), lists.end(),
                               [](const PaintedList& entry) { return entry.list.isNull(); }),
                lists.end());
}

// Paints every cell of its list: a selected cell in the table's two colours, whether or not the
// list has the focus, an unselected one with the list's text colour on the row's own
// background; never the style's highlight or a focus frame. The cells hold one line of plain
// text each (no icons or check boxes; the one model colour is the grey of an older price, which is
// also italic, and a region the buyer cannot use is struck through), so
// the delegate draws that text itself: one shaping of the text per cell, where the style's item
// drawing shapes it twice (once to measure, once to draw) and asks the model for every role. A
// long list repaints often.
class SelectionPaintDelegate : public QStyledItemDelegate {
public:
    explicit SelectionPaintDelegate(QAbstractItemView* list)
        : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Columns closed to no width (the designed hidden ones) have nothing to show.
        if (option.rect.width() <= 0) {
            return;
        }
        QColor textColour = option.palette.color(textGroup(option.state), QPalette::Text);
        // A cell the model greys (an older price) keeps its grey; on a selected row it is drawn
        // in the selected text colour, as readable as the others, and told apart by its italics.
        const QVariant greyed = index.data(Qt::ForegroundRole);
        if (greyed.isValid()) {
            textColour = greyed.value<QBrush>().color();
        }
        if (option.state.testFlag(QStyle::State_Selected)) {
            if (const PaintedList* entry = findPaintedList(list_)) {
                painter->fillRect(option.rect, entry->selectedBackground);
                textColour = entry->selectedText;
            }
        }
        QString text = index.data(Qt::DisplayRole).toString();
        if (index.column() == column::typeLabel) {
            markRow(index, text);
        }
        if (text.isEmpty()) {
            return;
        }
        const QWidget* widget = option.widget;
        const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        // The same inner margin as the style's own item text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
        if (textRect.width() <= 0) {
            return;
        }
        // A cell the model marks with a font of its own (the cheapest price) is drawn in it.
        if (const QVariant font = index.data(Qt::FontRole); font.isValid()) {
            QStyleOptionViewItem marked(option);
            marked.font = font.value<QFont>().resolve(option.font);
            drawOneLine(painter, textRect, text, marked, textColour);
            return;
        }
        drawOneLine(painter, textRect, text, option, textColour);
    }

private:
    // "★ " before the type label of a row its list's marker picks.
    void markRow(const QModelIndex& index, QString& text) const {
        const auto found = markers().find(list_);
        if (found != markers().end() && found->second &&
            found->second(
                index.siblingAtColumn(column::offerId).data(Qt::DisplayRole).toString())) {
            text.prepend(rowMarkText());
        }
    }

    static QPalette::ColorGroup textGroup(QStyle::State state) {
        if (!state.testFlag(QStyle::State_Enabled)) {
            return QPalette::Disabled;
        }
        return state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    }

    // The text left-aligned and centred in height, cut with "…" when it is too wide. A line
    // break in a cell's text shows as a space: a row has room for one line.
    static void drawOneLine(QPainter* painter, const QRect& rect, QString text,
                            const QStyleOptionViewItem& option, const QColor& colour) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QTextLayout layout(text, option.font, painter->device());
        QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
        textOption.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        painter->save();
        painter->setPen(colour);
        painter->setClipRect(rect, Qt::IntersectClip);
        if (line.naturalTextWidth() <= rect.width()) {
            const qreal top = rect.top() + (rect.height() - line.height()) / 2;
            layout.draw(painter, QPointF(rect.left(), top));
        } else {
            painter->setFont(option.font);
            const QString elided =
                painter->fontMetrics().elidedText(text, option.textElideMode, rect.width());
            painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
        }
        painter->restore();
    }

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

void setRowMarker(QAbstractItemView& list, RowMarker marker) {
    QAbstractItemView* key = &list;
    if (markers().find(key) == markers().end()) {
        QObject::connect(&list, &QObject::destroyed, [key] { markers().erase(key); });
    }
    markers()[key] = std::move(marker);
    list.viewport()->update();
}

QString rowMarkText() {
    return QStringLiteral("★ ");
}

std::vector<PaintedList> paintedLists() {
    dropDestroyedLists();
    return table();
}

} // namespace pricewren
