/*
 * Shows "提醒记录" as a table. The constructor builds a read-only, whole-row-selecting table with four
 * columns. showLog sizes it to the given alerts and rewrites every cell, reusing items that
 * already exist. gameOf and wordsOf split each alert's text into the game and the words, using the
 * same name-or-offer-id prefix.
 */
#include "ui/alert_log_view.h"

#include "ui/qt_text.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pricewren {

namespace {

// The game's name as the alert began it; the offer id when it had none.
QString gameOf(const LoggedAlert& alert) {
    return qtText(alert.name.empty() ? alert.offerId : alert.name);
}

// The alert's words after the game's name ("新史低 英国 …").
QString wordsOf(const LoggedAlert& alert) {
    // The prefix is the name (or the offer id when there is none) plus ": ". For name "A" and text
    // "A: 新史低 英国" the words are "新史低 英国"; text without that start is shown whole.
    const std::string prefix = (alert.name.empty() ? alert.offerId : alert.name) + ": ";
    // rfind at position 0 returns 0 only when the text starts with the prefix.
    if (alert.text.rfind(prefix, 0) == 0) {
        return qtText(std::string_view(alert.text).substr(prefix.size()));
    }
    return qtText(alert.text);
}

} // namespace

AlertLogView::AlertLogView(QWidget* parent) : QGroupBox(QStringLiteral("提醒记录"), parent) {
    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setAccessibleName(QStringLiteral("提醒记录"));
    table_->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("游戏"),
                                       QStringLiteral("提醒"), QStringLiteral("状态")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    // A few rows are seen at once; the list above keeps the room.
    setMaximumHeight(fontMetrics().height() * 12);
}

void AlertLogView::showLog(const std::vector<LoggedAlert>& alerts) {
    // Rows beyond the new count are dropped, and added rows start with no items, which the loop
    // below creates.
    table_->setRowCount(static_cast<int>(alerts.size()));
    for (int row = 0; row < static_cast<int>(alerts.size()); ++row) {
        const LoggedAlert& alert = alerts[static_cast<std::size_t>(row)];
        // raisedMs counts milliseconds since the epoch; it is shown in local time to the minute.
        const QString time = QDateTime::fromMSecsSinceEpoch(alert.raisedMs)
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        const QString texts[ColumnCount] = {time, gameOf(alert), wordsOf(alert),
                                            qtText(deliveryStateText(alert.state))};
        for (int column = 0; column < ColumnCount; ++column) {
            // Items left from an earlier showLog are reused; only cells in added rows are null.
            auto* item = table_->item(row, column);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                table_->setItem(row, column, item);
            }
            item->setText(texts[column]);
        }
    }
    // Widths are fitted only after every cell's text is set.
    table_->resizeColumnsToContents();
}

} // namespace pricewren
