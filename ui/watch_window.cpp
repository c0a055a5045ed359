#include "ui/watch_window.h"

#include "prices/landed_cost.h"
#include "prices/region_table.h"
#include "ui/alert_log_view.h"
#include "ui/qt_text.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace pricewren {

namespace {

constexpr int sortRole = Qt::UserRole + 1;
constexpr int offerRole = Qt::UserRole + 2;
// The target as kept, in the text the cell shows; a rejected entry puts it back.
constexpr int storedTextRole = Qt::UserRole + 3;

// Rows the window shows without scrolling when it is first sized, screen permitting.
constexpr int kRowsShown = 12;
constexpr int kLeastRowsShown = 4;

const char* const targetRejected =
    "目标价无效:请输入大于 0、小于 1000000000 的人民币金额,例如 88.00;留空表示没有目标";

// The rejection in the words of the home currency.
QString targetRejectedText(const std::string& homeCurrency) {
    QString text = QString::fromUtf8(targetRejected);
    if (homeCurrency != "CNY") {
        text.replace(QStringLiteral("人民币"), QString::fromStdString(currencyName(homeCurrency) +
                                                                      " (" + homeCurrency + ") "));
    }
    return text;
}

// A target as the cell shows it: a plain figure in the home currency (so that it reads back as
// typed), with its currency's sign when it was set in another one.
QString targetText(const WatchItem& item, const std::string& homeCurrency) {
    if (item.targetCurrency == homeCurrency) {
        return QString::fromStdString(yuanText(*item.target));
    }
    return QString::fromStdString(moneyText(item.targetCurrency, *item.target));
}

QString regionName(int k) {
    const Region* region = regionAt(k);
    return region != nullptr ? qtText(region->priceColumnName) : QString();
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

// The width a column's cells ask for (their texts with the cell margins), as far as the view
// measures it (the rows in sight and up to a thousand around them).
int columnHint(const QAbstractItemView& view, int column) {
    return view.sizeHintForColumn(column);
}

QString timeText(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The frame the window manager puts around a window: known once it is shown; until then room
// for a common one, so that the frame stays on the screen too.
QMargins frameOf(const QWidget& window) {
    if (!window.isVisible()) {
        return {4, 30, 4, 4};
    }
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

QRect windowPlaceOver(const QRect& anchor, QSize size, const QRect& area) {
    size = size.boundedTo(area.size());
    const int x = std::clamp(anchor.left() + (anchor.width() - size.width()) / 2, area.left(),
                             area.right() + 1 - size.width());
    const int y = std::clamp(anchor.top() + (anchor.height() - size.height()) / 2, area.top(),
                             area.bottom() + 1 - size.height());
    return {QPoint(x, y), size};
}

std::optional<std::optional<double>> readTargetText(const QString& text) {
    const std::string typed = text.trimmed().toStdString();
    if (typed.empty()) {
        return std::optional<double>();
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(typed.data(), typed.data() + typed.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != typed.data() + typed.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    const double inCents = std::round(value * 100) / 100;
    if (!(inCents > 0 && inCents < kMaxWatchAmount)) {
        return std::nullopt;
    }
    return std::optional<double>(inCents);
}

// A tool window of the window it belongs to: the window manager keeps it above that window
// (a plain window would be buried by any click there) and it closes and minimises with it.
WatchWindow::WatchWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("watchWindow"));
    setWindowTitle(QStringLiteral("关注列表"));
    setAccessibleName(QStringLiteral("关注列表"));
    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setAccessibleName(QStringLiteral("关注列表"));
    table_->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("当前最低"),
                                       QStringLiteral("史低"), QStringLiteral("涨跌"),
                                       QStringLiteral("目标价 (元)"), QStringLiteral("上次检查"),
                                       QStringLiteral("标记")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setWordWrap(false);
    table_->setSortingEnabled(true);
    table_->sortByColumn(Name, Qt::AscendingOrder);

    emptyHint_ = new QLabel(
        QStringLiteral("关注列表还是空的。在主窗口的游戏列表中选中游戏,右键选择“加入关注列表”;"
                       "或点“导入…”从 CSV 文件加入。加入的游戏会立即检查价格。"),
        this);
    emptyHint_->setObjectName(QStringLiteral("emptyWatchListHint"));
    emptyHint_->setTextFormat(Qt::PlainText);
    emptyHint_->setWordWrap(true);

    checkButton_ = new QPushButton(QStringLiteral("立即检查"), this);
    checkButton_->setAccessibleName(QStringLiteral("立即检查"));
    note_ = new QLabel(this);
    note_->setTextFormat(Qt::PlainText);
    auto* exportButton = new QPushButton(QStringLiteral("导出…"), this);
    exportButton->setObjectName(QStringLiteral("exportWatchList"));
    exportButton->setToolTip(
        QStringLiteral("把关注列表存为 CSV 文件(商品编号、名称、目标价、币种)"));
    auto* importButton = new QPushButton(QStringLiteral("导入…"), this);
    importButton->setObjectName(QStringLiteral("importWatchList"));
    importButton->setToolTip(QStringLiteral("从 CSV 文件加入游戏;已关注的游戏保持不变"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note_, 1);
    bottom->addWidget(exportButton);
    bottom->addWidget(importButton);
    bottom->addWidget(checkButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(emptyHint_);
    layout->addWidget(table_);
    alertLog_ = new AlertLogView(this);
    layout->addWidget(alertLog_);
    layout->addLayout(bottom);
    resize(900, 360);

    // A column the user drags keeps its width. The last one also changes with the window (it
    // stretches) and is always fitted.
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int) {
                if (!fittingColumns_ && column != ColumnCount - 1 && !userSized_.contains(column)) {
                    userSized_.append(column);
                }
            });
    table_->installEventFilter(this);
    connect(checkButton_, &QPushButton::clicked, this, &WatchWindow::checkRequested);
    connect(exportButton, &QPushButton::clicked, this, &WatchWindow::exportRequested);
    connect(importButton, &QPushButton::clicked, this, &WatchWindow::importRequested);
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
        const QString id = qtText(game.item.offerId);
        QTableWidgetItem* name =
            cell(qtText(game.item.name.empty() ? game.item.offerId : game.item.name), {});
        name->setData(offerRole, id);
        name->setToolTip(id);
        table_->setItem(row, Name, name);

        if (v.cheapestNow) {
            const WatchPrice& now = *v.cheapestNow;
            table_->setItem(
                row, CheapestNow,
                cell(regionName(now.region) + QLatin1Char(' ') +
                         qtText(moneyText(v.costCurrency, now.cost)) + QStringLiteral(" (") +
                         qtText(now.priceText) + QLatin1Char(' ') + qtText(now.currency) +
                         // The fee is in the cost of a price in another currency.
                         (now.currency != v.costCurrency && v.costFeePercent > 0
                              ? QStringLiteral(",") + qtText(feeIncludedNote(v.costFeePercent))
                              : QString()) +
                         QLatin1Char(')'),
                     now.cost));
        } else if (const auto& before = v.beforeWithdrawn) {
            // Withdrawn: no current price, only what it cost before.
            table_->setItem(row, CheapestNow,
                            cell(QStringLiteral("下架前 ") + regionName(before->region) +
                                     QLatin1Char(' ') +
                                     qtText(moneyText(v.costCurrency, before->cost)),
                                 {}));
        } else if (figuresKnown[static_cast<std::size_t>(row)]) {
            table_->setItem(row, CheapestNow, cell(QStringLiteral("未查询"), {}));
        } else {
            table_->setItem(row, CheapestNow, cell(QString(), {}));
        }
        if (v.historicalLow) {
            const WatchPrice& low = *v.historicalLow;
            table_->setItem(row, HistoricalLow,
                            cell(qtText(moneyText(v.costCurrency, low.cost)) + QLatin1Char(' ') +
                                     regionName(low.region) + QLatin1Char(' ') +
                                     QDateTime::fromMSecsSinceEpoch(low.timeMs)
                                         .toString(QStringLiteral("yyyy-MM-dd")),
                                 low.cost));
        } else {
            table_->setItem(row, HistoricalLow, cell(QString(), {}));
        }
        table_->setItem(row, Change,
                        v.changePercent ? cell(changeText(*v.changePercent), *v.changePercent)
                                        : cell(QString(), {}));
        QTableWidgetItem* target =
            game.item.target ? cell(targetText(game.item, homeCurrency_), *game.item.target, true)
                             : cell(QString(), {}, true);
        target->setData(storedTextRole, target->text());
        table_->setItem(row, Target, target);
        // The last check that asked for the game, whether or not a region sold it then.
        std::optional<std::int64_t> asked = game.item.lastAskedMs;
        if (game.item.lastCheckedMs && (!asked || *game.item.lastCheckedMs > *asked)) {
            asked = game.item.lastCheckedMs;
        }
        QTableWidgetItem* checked = asked ? cell(timeText(*asked), static_cast<double>(*asked))
                                          : cell(QStringLiteral("未检查"), {});
        if (asked && game.item.lastCheckedMs != asked) {
            checked->setToolTip(game.item.lastCheckedMs ? QStringLiteral("上次查到价格: ") +
                                                              timeText(*game.item.lastCheckedMs)
                                                        : QStringLiteral("还没有查到过价格"));
        }
        table_->setItem(row, LastChecked, checked);
        QStringList badges;
        for (const std::string& badge : v.badges()) {
            badges << qtText(badge);
        }
        // The last check asked for the game and no region sold it.
        if (droppedByStore(game.item)) {
            badges << qtText(badgeDelisted);
        }
        QTableWidgetItem* badgeCell = cell(badges.join(QLatin1Char(' ')), {});
        if (v.suspect()) {
            QStringList held;
            for (const WatchPrice& price : v.suspects) {
                CheckedGame shown;
                shown.verdict.costCurrency = v.costCurrency;
                shown.verdict.cheapestNow = price;
                held << qtText(alertExplanation(shown));
            }
            badgeCell->setToolTip(QStringLiteral("可疑价格,下次检查再次出现才计入: ") +
                                  held.join(QStringLiteral("; ")));
        }
        table_->setItem(row, Badge, badgeCell);
        ++row;
    }
    table_->setSortingEnabled(true);
    for (int r = 0; r < table_->rowCount(); ++r) {
        if (!current.isEmpty() && offerIdAt(r) == current) {
            table_->setCurrentCell(r, Name);
        }
    }
    filling_ = false;
    emptyHint_->setVisible(games.empty());
    fitColumns();
    // A window the user maximized keeps the screen the window manager gave it.
    if (isVisible() && !isMaximized() && !isFullScreen()) {
        fitOnScreen(nullptr);
    }
}

void WatchWindow::fitColumns() {
    QHeaderView* header = table_->horizontalHeader();
    fittingColumns_ = true;
    // The last column also stretches over what is left; fitted, it asks for no more than its
    // texts (the header keeps a stretched last column at least as wide as it was last set).
    for (int c = 0; c < ColumnCount; ++c) {
        if (!userSized_.contains(c)) {
            table_->setColumnWidth(c, std::max(columnHint(*table_, c), header->sectionSizeHint(c)));
        }
    }
    fittingColumns_ = false;
}

QSize WatchWindow::contentSize() const {
    const QHeaderView* header = table_->horizontalHeader();
    int width = 0;
    for (int c = 0; c < ColumnCount - 1; ++c) {
        width += table_->columnWidth(c);
    }
    width +=
        std::max(columnHint(*table_, ColumnCount - 1), header->sectionSizeHint(ColumnCount - 1));
    const int rowHeight = table_->verticalHeader()->defaultSectionSize();
    const int rows = std::clamp(table_->rowCount(), kLeastRowsShown, kRowsShown);
    const int frame = 2 * table_->frameWidth();
    const int scrollBar = table_->verticalScrollBar()->sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    const int spacing = std::max(0, layout()->spacing());
    const int bottom = std::max(checkButton_->sizeHint().height(), note_->sizeHint().height());
    const int inner = width + frame + scrollBar;
    const int hint = emptyHint_->isHidden() ? 0 : emptyHint_->heightForWidth(inner) + spacing;
    return {inner + margins.left() + margins.right(),
            hint + header->height() + rows * rowHeight + frame +
                table_->horizontalScrollBar()->sizeHint().height() + spacing + bottom +
                margins.top() + margins.bottom()};
}

void WatchWindow::placeOver(const QWidget& anchor) {
    fitColumns();
    fittedContent_ = {};
    fitOnScreen(&anchor);
}

void WatchWindow::fitOnScreen(const QWidget* anchor) {
    QScreen* screen = anchor != nullptr ? anchor->screen() : this->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    QRect area = screen->availableGeometry();
    // At a fractional scale position and size are rounded to device pixels apart, and a window
    // against the right or bottom edge can end one device pixel past it.
    const qreal ratio = screen->devicePixelRatio();
    if (ratio != std::floor(ratio)) {
        area.adjust(0, 0, -1, -1);
    }
    const QMargins frame = frameOf(*this);
    const QSize content = contentSize();
    QSize inner = size();
    // Grown only when the content has grown since the last fit: a window the user made
    // smaller stays so until there is more to show.
    if (content.width() > fittedContent_.width()) {
        inner.setWidth(std::max(inner.width(), content.width()));
    }
    if (content.height() > fittedContent_.height()) {
        inner.setHeight(std::max(inner.height(), content.height()));
    }
    if (anchor != nullptr) {
        inner = content; // placed afresh: the content's own size
    }
    fittedContent_ = content;
    const QRect outerNow(frameGeometry().topLeft(), inner.grownBy(frame));
    const QRect outer = windowPlaceOver(anchor != nullptr ? anchor->frameGeometry() : outerNow,
                                        inner.grownBy(frame), area);
    resize(outer.size().shrunkBy(frame));
    move(outer.topLeft()); // a window's position is that of its frame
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

QString WatchWindow::note() const {
    return note_->text();
}

void WatchWindow::setHomeCurrency(const std::string& code) {
    homeCurrency_ = code;
    const QString sign = code == "CNY" ? QStringLiteral("元") : QString::fromStdString(code);
    table_->setHorizontalHeaderItem(Target,
                                    new QTableWidgetItem(QStringLiteral("目标价 (%1)").arg(sign)));
}

void WatchWindow::onItemChanged(int row, int column) {
    if (filling_ || column != Target) {
        return;
    }
    const QString id = offerIdAt(row);
    QTableWidgetItem* item = table_->item(row, column);
    if (item == nullptr) {
        return;
    }
    const auto target = readTargetText(item->text());
    if (!target) {
        // The cell shows the target as kept again, and the note says why.
        note_->setText(targetRejectedText(homeCurrency_));
        filling_ = true;
        item->setText(item->data(storedTextRole).toString());
        filling_ = false;
        return;
    }
    if (note_->text() == targetRejectedText(homeCurrency_)) {
        note_->clear(); // said of an entry that is gone now
    }
    emit targetEdited(id, *target);
}

QMessageBox* askWatchRemoval(QWidget* parent, const QStringList& names,
                             std::function<void()> remove) {
    const QString question =
        names.size() == 1 ? QStringLiteral("将“%1”移出关注列表?").arg(names.front())
                          : QStringLiteral("将选中的 %1 个游戏移出关注列表?").arg(names.size());
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("移出关注列表"), question,
                                QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("目标价和价格提醒也会一并删除,价格记录保留。"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* confirm = box->addButton(QStringLiteral("移出"), QMessageBox::AcceptRole);
    QPushButton* keep = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [confirm, remove = std::move(remove)](QAbstractButton* clicked) {
                         if (clicked == confirm) {
                             remove();
                         }
                     });
    box->open();
    return box;
}

void WatchWindow::askToRemove(const QStringList& offerIds) {
    if (removalQuestion_ != nullptr) {
        removalQuestion_->raise();
        return;
    }
    QStringList names;
    for (const QString& id : offerIds) {
        QString name = id;
        for (int r = 0; r < table_->rowCount(); ++r) {
            if (offerIdAt(r) == id) {
                name = table_->item(r, Name)->text();
            }
        }
        names << name;
    }
    removalQuestion_ =
        askWatchRemoval(this, names, [this, offerIds] { emit removeRequested(offerIds); });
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
            askToRemove(ids);
        }
    }
    return true;
}

} // namespace pricewren
