#pragma once
// The widths of the game list's columns. The name column fits the longest name once the list
// is filled, up to a third of the list's width (longer names are cut with "…"); the type column
// fits the widest type label with its flags and a watched row's mark; the price columns fit the
// widest text their display mode writes. A column the user has dragged keeps the width the user
// gave it; those widths are what is remembered between starts.

#include <QObject>
#include <QStringList>
#include <QTimer>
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
    // The widest texts the type column shows: a type label with all its flags, after the
    // mark of a watched row.
    static QStringList widestTypeTexts();
    // Fits the type column to those texts, so that the flags of a marked row are never cut.
    void fitTypeColumn();

    // Widths the user has given columns (column -> pixels).
    std::map<int, int> userWidths() const { return userWidths_; }
    // Puts back widths the user gave before; they are kept as if dragged now.
    void restoreUserWidths(const std::map<int, int>& widths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The user has dragged a column's width.
    void userWidthsChanged();

private:
    void resizeOwn(int column, int width);
    int textWidth(const QString& text) const;
    // Notes price cells written; they are measured a slice of rows at a time (growNextSlice).
    void notePriceCells(int firstRow, int lastRow, int firstColumn, int lastColumn);
    void growNextSlice();
    // Widens the price columns among firstColumn..lastColumn to the texts of the rows.
    void growPriceColumnsTo(int firstRow, int lastRow, int firstColumn, int lastColumn);

    QTreeView& view_;
    QHeaderView& header_;
    Mode mode_ = Mode::RmbOnly;
    std::map<int, int> userWidths_;
    bool resizingOwn_ = false;
    // Rows and columns of price cells written and not measured yet.
    struct CellRange {
        int firstRow = 0;
        int lastRow = -1;
        int firstColumn = 0;
        int lastColumn = -1;
        bool empty() const { return firstRow > lastRow || firstColumn > lastColumn; }
    };
    CellRange pending_;
    QTimer* growTimer_ = nullptr;
};

} // namespace pricewren
