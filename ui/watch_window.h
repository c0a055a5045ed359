#pragma once
// The watch window "关注列表": one row per watched game with its cheapest region now (yuan and
// the shop's own price), its historical low, the change since the previous check, its target
// (edited in place, yuan, empty for none), when it was last checked and its badge. It shows what
// it is given and reports what the user asks for; the program's wiring does the checking and the
// storing. The columns fit their texts, and the window keeps inside its screen.

#include "watch/watch_check.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace pricewren {

class AlertLogView;

class WatchWindow : public QWidget {
    Q_OBJECT
public:
    enum Column {
        Name,
        CheapestNow,
        HistoricalLow,
        Change,
        Target,
        LastChecked,
        Badge,
        ColumnCount
    };

    explicit WatchWindow(QWidget* parent = nullptr);

    // Sizes the window to its rows and columns as far as the anchor's screen allows (the frame
    // included) and centres it over the anchor, inside the screen's available area.
    void placeOver(const QWidget& anchor);
    // Replaces the rows; the sort order and the current game stay.
    void showGames(const std::vector<CheckedGame>& games);
    // The watch list as the store has it now, before its figures are read from the history:
    // each game keeps the figures it showed last; a game not shown before has empty figures
    // until showGames gives them.
    void showItems(const std::vector<WatchItem>& items);
    // While a check runs, "立即检查" is disabled.
    void setChecking(bool checking);
    void setNote(const QString& note);
    QString note() const;
    // The currency amounts and new targets are in (an ISO code); the yuan until told.
    void setHomeCurrency(const std::string& code);

    QTableWidget* table() const { return table_; }
    // Shown while the list is empty.
    QLabel* emptyHint() const { return emptyHint_; }
    QPushButton* checkButton() const { return checkButton_; }
    // "提醒记录" under the list.
    AlertLogView* alertLog() const { return alertLog_; }
    // The offer id of a row of the table as it is sorted now; empty outside.
    QString offerIdAt(int row) const;
    // The question asked before games are removed (Delete); null while none is open.
    QMessageBox* removalQuestion() const { return removalQuestion_.data(); }

signals:
    // The target typed into a row: a yuan amount, or none when the cell was emptied.
    void targetEdited(const QString& offerId, std::optional<double> target);
    void gameActivated(const QString& offerId);
    // The user confirmed the removal of these games.
    void removeRequested(const QStringList& offerIds);
    void checkRequested();
    // The user asked to write the list to a CSV file, or to merge one into it.
    void exportRequested();
    void importRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onItemChanged(int row, int column);
    void askToRemove(const QStringList& offerIds);
    // Fits the columns the user has not dragged to their texts.
    void fitColumns();
    // The size that shows every column whole and the rows (up to a screenful), frame excluded.
    QSize contentSize() const;
    // Keeps the window inside its screen: grows it towards the content size when that has
    // grown since the last fit, shrinks it to the screen when larger, and moves it inside.
    void fitOnScreen(const QWidget* anchor);
    // figuresKnown[i]: whether game i's verdict was read (else its figures stay empty).
    void fill(const std::vector<CheckedGame>& games, const std::vector<bool>& figuresKnown);

    QTableWidget* table_;
    // Said over an empty list: how games get there.
    QLabel* emptyHint_;
    QPushButton* checkButton_;
    QLabel* note_;
    AlertLogView* alertLog_;
    QPointer<QMessageBox> removalQuestion_;
    bool filling_ = false;
    bool fittingColumns_ = false;
    std::string homeCurrency_{"CNY"};
    // Columns whose width the user has dragged: they keep it.
    QList<int> userSized_;
    // The content size the window was last fitted to; the window grows again only beyond it.
    QSize fittedContent_;
    // The figures last given per offer id, kept while the list is read again.
    std::unordered_map<std::string, WatchVerdict> lastVerdicts_;
};

// A target as typed: a yuan amount in the C locale ("88", "87.4", "87.40"), above 0 once rounded
// to cents and below kMaxWatchAmount; empty text is no target; anything else is not a target at
// all.
std::optional<std::optional<double>> readTargetText(const QString& text);

// Asks, without a loop of its own, whether the named games go from the watch list; `remove` runs
// when the user confirms. The box closes itself; "取消" is the default.
QMessageBox* askWatchRemoval(QWidget* parent, const QStringList& names,
                             std::function<void()> remove);

// Where a window of `size` (frame included) goes over the frame `anchor` inside `area`: centred
// over it, shrunk to `area` and moved as little as needed to lie inside it.
QRect windowPlaceOver(const QRect& anchor, QSize size, const QRect& area);

} // namespace pricewren
