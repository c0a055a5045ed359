#pragma once
// "提醒记录": the watch list's alert log under its table, newest first, one row per alert with
// when it was raised, the game, what it said and how far its delivery got (待发送, 已发送,
// 已过期). It shows what it is given.

#include "watch/alert_log.h"

#include <QGroupBox>
#include <vector>

class QTableWidget;

namespace pricewren {

class AlertLogView : public QGroupBox {
    Q_OBJECT
public:
    enum Column { Time, Game, Text, State, ColumnCount };

    explicit AlertLogView(QWidget* parent = nullptr);

    // Replaces the rows with the log as given (newest first).
    void showLog(const std::vector<LoggedAlert>& alerts);

    QTableWidget* table() const { return table_; }

private:
    QTableWidget* table_;
};

} // namespace pricewren
