#include "ui/watch_window.h"

#include "prices/region_table.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

namespace pricewren {

namespace {

constexpr int sortRole = Qt::UserRole + 1;
constexpr int offerRole = Qt::UserRole + 2;

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString regionName(int k) {
    const Region* region = regionAt(k);
    return region != nullptr ? q(region->priceColumnName) : QString();
}

// Sorts by its number when it has one; rows without one go last in ascending order.
class SortedItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant mine = data(sortRole);
        const QVariant theirs = other.data(sortRole);
        if (mine.isValid() && theirs.isValid()) {
            return mine.toDouble() < theirs.toDouble();
        }
        if (mine.isValid() != theirs.isValid()) {
            return mine.isValid();
        }
        return QTableWidgetItem::operator<(other);
    }
};

QTableWidgetItem* cell(const QString& text, std::optional<double> sortValue,
                       bool editable = false) {
    auto* item = new SortedItem(text);
    if (sortValue) {
        item->setData(sortRole, *sortValue);
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) {
        flags |= Qt::ItemIsEditable;
    }
    item->setFlags(flags);
    return item;
}

QString changeText(double percent) {
    // A change beyond any real one (a damaged history) shows as none rather than as digits
    // that do not fit; every conversion is checked.
    if (!std::isfinite(percent) || std::fabs(percent) >= 1e6) {
        return QStringLiteral("-");
    }
    char digits[32];
    const double rounded = std::round(percent * 10) / 10 + 0.0;
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, 1);
    if (error != std::errc()) {
        return QStringLiteral("-");
    }
    return (rounded > 0 ? QStringLiteral("+") : QString()) +
           QString::fromLatin1(digits, static_cast<qsizetype>(end - digits)) + QLatin1Char('%');
}

} // namespace

std::optional<std::optional<double>> readTargetText(const QString& text) {
    const std::string typed = text.trimmed().toStdString();
    if (typed.empty()) {
        return std::optional<double>();
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(typed.data(), typed.data() + typed.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != typed.data() + typed.size() || !std::isfinite(value) ||
        value < 0) {
        return std::nullopt;
    }
    return std::optional<double>(std::round(value * 100) / 100);
}

WatchWindow::WatchWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("watchWindow"));
    setWindowTitle(QStringLiteral("关注列表"));
    setAccessibleName(QStringLiteral("关注列表"));
    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setAccessibleName(QStringLiteral("关注列表"));
    table_->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("当前最低"),
                                       QStringLiteral("史低"), QStringLiteral("涨跌"),
                                       QStringLiteral("目标价 (元)"), QStringLiteral("标记")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSortingEnabled(true);
    table_->sortByColumn(Name, Qt::AscendingOrder);

    checkButton_ = new QPushButton(QStringLiteral("立即检查"), this);
    checkButton_->setAccessibleName(QStringLiteral("立即检查"));
    note_ = new QLabel(this);
    note_->setTextFormat(Qt::PlainText);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note_, 1);
    bottom->addWidget(checkButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(bottom);
    resize(900, 360);

    table_->installEventFilter(this);
    connect(checkButton_, &QPushButton::clicked, this, &WatchWindow::checkRequested);
    connect(table_, &QTableWidget::cellChanged, this, &WatchWindow::onItemChanged);
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column != Target) {
            emit gameActivated(offerIdAt(row));
        }
    });
}

QString WatchWindow::offerIdAt(int row) const {
    const QTableWidgetItem* item = table_->item(row, Name);
    return item != nullptr ? item->data(offerRole).toString() : QString();
}

void WatchWindow::showGames(const std::vector<CheckedGame>& games) {
    lastVerdicts_.clear();
    for (const CheckedGame& game : games) {
        lastVerdicts_[game.item.offerId] = game.verdict;
    }
    fill(games, std::vector<bool>(games.size(), true));
}

void WatchWindow::showItems(const std::vector<WatchItem>& items) {
    std::vector<CheckedGame> games;
    std::vector<bool> known;
    for (const WatchItem& item : items) {
        const auto last = lastVerdicts_.find(item.offerId);
        known.push_back(last != lastVerdicts_.end());
        games.push_back({item, known.back() ? last->second : WatchVerdict{}});
    }
    fill(games, known);
}

void WatchWindow::fill(const std::vector<CheckedGame>& games,
                       const std::vector<bool>& figuresKnown) {
    const QString current = offerIdAt(table_->currentRow());
    filling_ = true;
    table_->setSortingEnabled(false);
    table_->setRowCount(static_cast<int>(games.size()));
    int row = 0;
    for (const CheckedGame& game : games) {
        const WatchVerdict& v = game.verdict;
        const QString id = q(game.item.offerId);
        QTableWidgetItem* name =
            cell(q(game.item.name.empty() ? game.item.offerId : game.item.name), {});
        name->setData(offerRole, id);
        name->setToolTip(id);
        table_->setItem(row, Name, name);

        if (v.cheapestNow) {
            const WatchPrice& now = *v.cheapestNow;
            table_->setItem(row, CheapestNow,
                            cell(regionName(now.region) + QStringLiteral(" ¥") +
                                     q(yuanText(now.yuan)) + QStringLiteral(" (") +
                                     q(now.priceText) + QLatin1Char(' ') + q(now.currency) +
                                     QLatin1Char(')'),
                                 now.yuan));
        } else if (figuresKnown[static_cast<std::size_t>(row)]) {
            table_->setItem(row, CheapestNow, cell(QStringLiteral("未查询"), {}));
        } else {
            table_->setItem(row, CheapestNow, cell(QString(), {}));
        }
        if (v.historicalLow) {
            const WatchPrice& low = *v.historicalLow;
            table_->setItem(row, HistoricalLow,
                            cell(QStringLiteral("¥") + q(yuanText(low.yuan)) + QLatin1Char(' ') +
                                     regionName(low.region) + QLatin1Char(' ') +
                                     QDateTime::fromMSecsSinceEpoch(low.timeMs)
                                         .toString(QStringLiteral("yyyy-MM-dd")),
                                 low.yuan));
        } else {
            table_->setItem(row, HistoricalLow, cell(QString(), {}));
        }
        table_->setItem(row, Change,
                        v.changePercent ? cell(changeText(*v.changePercent), *v.changePercent)
                                        : cell(QString(), {}));
        table_->setItem(row, Target,
                        game.item.target
                            ? cell(q(yuanText(*game.item.target)), *game.item.target, true)
                            : cell(QString(), {}, true));
        QStringList badges;
        for (const std::string& badge : v.badges()) {
            badges << q(badge);
        }
        table_->setItem(row, Badge, cell(badges.join(QLatin1Char(' ')), {}));
        ++row;
    }
    table_->setSortingEnabled(true);
    for (int r = 0; r < table_->rowCount(); ++r) {
        if (!current.isEmpty() && offerIdAt(r) == current) {
            table_->setCurrentCell(r, Name);
        }
    }
    filling_ = false;
}

void WatchWindow::setChecking(bool checking) {
    checkButton_->setEnabled(!checking);
    if (checking) {
        note_->setText(QStringLiteral("正在检查关注列表的价格…"));
    }
}

void WatchWindow::setNote(const QString& note) {
    note_->setText(note);
}

void WatchWindow::onItemChanged(int row, int column) {
    if (filling_ || column != Target) {
        return;
    }
    const QString id = offerIdAt(row);
    QTableWidgetItem* item = table_->item(row, column);
    const auto target = readTargetText(item != nullptr ? item->text() : QString());
    if (!target) {
        note_->setText(QStringLiteral("目标价请输入人民币金额,例如 88.00;留空表示没有目标"));
        return;
    }
    emit targetEdited(id, *target);
}

bool WatchWindow::eventFilter(QObject* watched, QEvent* event) {
    // The table's own keys; a target being edited has an editor of its own that takes them.
    if (watched != table_ || event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete) {
        return QWidget::eventFilter(watched, event);
    }
    {
        QStringList ids;
        for (const QModelIndex& index : table_->selectionModel()->selectedRows(Name)) {
            ids << offerIdAt(index.row());
        }
        if (ids.isEmpty() && table_->currentRow() >= 0) {
            ids << offerIdAt(table_->currentRow());
        }
        if (!ids.isEmpty()) {
            emit removeRequested(ids);
        }
    }
    return true;
}

} // namespace pricewren
