#pragma once
// The widths of the game list's columns. The name column fits the longest name once the list
// is filled, up to a third of the list's width (longer names are cut with "…"); the price
// columns fit the widest text their display mode writes. A column the user has dragged keeps
// the width the user gave it; those widths are what is remembered between starts.

#include <QObject>
#include <QStringList>
#include <map>

class QHeaderView;
class QTreeView;

namespace pricewren {

class GameListColumns : public QObject {
    Q_OBJECT

public:
    explicit GameListColumns(QTreeView& view);

    // The widest texts a price cell shows in each display mode.
    enum class Mode { RmbOnly, SourceOnly, SourceAndRmb };
    static QStringList widestPriceTexts(Mode mode);

    // Fits the price columns to the mode's widest text (and to wider cells already written).
    void fitPriceColumns(Mode mode);
    // Fits the name column to its longest name, up to a third of the list's width.
    void fitNameColumn();

    // Widths the user has given columns (column -> pixels).
    std::map<int, int> userWidths() const { return userWidths_; }
    // Puts back widths the user gave before; they are kept as if dragged now.
    void restoreUserWidths(const std::map<int, int>& widths);

signals:
    // The user has dragged a column's width.
    void userWidthsChanged();

private:
    void resizeOwn(int column, int width);
    int textWidth(const QString& text) const;
    void growPriceColumnsTo(int firstRow, int lastRow);

    QTreeView& view_;
    QHeaderView& header_;
    Mode mode_ = Mode::RmbOnly;
    std::map<int, int> userWidths_;
    bool resizingOwn_ = false;
};

} // namespace pricewren
