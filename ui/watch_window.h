#pragma once
// The watch window "关注列表": one row per watched game with its cheapest region now (yuan and
// the shop's own price), its historical low, the change since the previous check, its target
// (edited in place, yuan, empty for none) and its badge. It shows what it is given and reports
// what the user asks for; the program's wiring does the checking and the storing.

#include "watch/watch_check.h"

#include <QWidget>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace pricewren {

class WatchWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { Name, CheapestNow, HistoricalLow, Change, Target, Badge, ColumnCount };

    explicit WatchWindow(QWidget* parent = nullptr);

    // Replaces the rows; the sort order and the current game stay.
    void showGames(const std::vector<CheckedGame>& games);
    // The watch list as the store has it now, before its figures are read from the history:
    // each game keeps the figures it showed last; a game not shown before has empty figures
    // until showGames gives them.
    void showItems(const std::vector<WatchItem>& items);
    // While a check runs, "立即检查" is disabled.
    void setChecking(bool checking);
    void setNote(const QString& note);

    QTableWidget* table() const { return table_; }
    QPushButton* checkButton() const { return checkButton_; }
    // The offer id of a row of the table as it is sorted now; empty outside.
    QString offerIdAt(int row) const;

signals:
    // The target typed into a row: a yuan amount, or none when the cell was emptied.
    void targetEdited(const QString& offerId, std::optional<double> target);
    void gameActivated(const QString& offerId);
    void removeRequested(const QStringList& offerIds);
    void checkRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onItemChanged(int row, int column);
    // figuresKnown[i]: whether game i's verdict was read (else its figures stay empty).
    void fill(const std::vector<CheckedGame>& games, const std::vector<bool>& figuresKnown);

    QTableWidget* table_;
    QPushButton* checkButton_;
    QLabel* note_;
    bool filling_ = false;
    // The figures last given per offer id, kept while the list is read again.
    std::unordered_map<std::string, WatchVerdict> lastVerdicts_;
};

// A target as typed: a non-negative yuan amount in the C locale ("88", "87.4", "87.40");
// empty text is no target; anything else is not a target at all.
std::optional<std::optional<double>> readTargetText(const QString& text);

} // namespace pricewren
