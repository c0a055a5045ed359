/*
 * Shows and edits CostSettings: the home currency, the card fee percent and the regions that
 * cannot be bought. A user change to any control emits changed(). showSettings fills the controls
 * with showing_ set, so its own updates emit nothing, and settings() reads them back. TickMenu
 * lets several regions be ticked in one opening of the menu, MenuButton keeps the button narrow,
 * and showExcludedCount keeps the button's text in step with the ticks.
 */
#include "ui/cost_box.h"

#include "ui/qt_text.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace pricewren {

namespace {

// Regions the button names before it counts the rest.
constexpr int kNamedRegions = 2;

// A menu of check boxes: ticking one (by the mouse, or by Space or Enter) leaves it open, so that
// several are ticked in one visit; Escape or a click outside closes it.
class TickMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release over an enabled checkable action toggles it and skips QMenu's handler, which
        // would close the menu; releases elsewhere, including outside every action (null), go to
        // QMenu.
        if (tick(actionAt(event->position().toPoint()))) {
            return;
        }
        QMenu::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Space, Return or Enter on such an action toggles it; every other key, Escape included,
        // goes to QMenu.
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
            tick(activeAction())) {
            return;
        }
        QMenu::keyPressEvent(event);
    }

private:
    // False for null, non-checkable or disabled actions, so that the caller hands the event to
    // QMenu.
    static bool tick(QAction* action) {
        if (action == nullptr || !action->isCheckable() || !action->isEnabled()) {
            return false;
        }
        action->toggle();
        return true;
    }
};

// A push button with a menu, as wide as its text and the menu's arrow need (the style's
// smallest push button width would make the row wider than the window has room for).
class MenuButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override {
        const QSize roomy = QPushButton::sizeHint();
        QStyleOptionButton option;
        initStyleOption(&option);
        const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        const int arrow = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
        // Text width, margin and frame on both sides, the arrow, and one more margin; the min
        // below never lets it grow past the style's own hint, and the height is kept.
        const int width =
            fontMetrics().horizontalAdvance(text()) + 2 * (margin + frame) + arrow + margin;
        return {std::min(roomy.width(), width), roomy.height()};
    }
    // Equal to sizeHint so a layout cannot squeeze the button below its text and arrow.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

CostBox::CostBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("costBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The label is the control's buddy, so its mnemonic moves focus there; every label after the
    // first gets a 6 px left gap.
    const auto addLabelled = [this, row](const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(control);
        if (row->count() > 0) {
            label->setContentsMargins(6, 0, 0, 0);
        }
        row->addWidget(label);
        row->addWidget(control);
    };

    home_ = new QComboBox(this);
    home_->setObjectName(QStringLiteral("homeCurrency"));
    home_->setAccessibleName(QStringLiteral("本币"));
    home_->setAccessibleDescription(QStringLiteral("本币"));
    // Yuan comes first. Each region's currency is then added only once: findData skips a code
    // already present, so regions sharing a currency give one entry.
    home_->addItem(QStringLiteral("人民币 CNY"), qtText(kYuanCode));
    for (const Region& region : regionTable()) {
        const QString code = qtText(region.currencyCode);
        if (home_->findData(code) < 0) {
            home_->addItem(qtText(region.rateLabel) + QLatin1Char(' ') + code, code);
        }
    }
    home_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    home_->setToolTip(QStringLiteral("排名、价格、图表、导出与关注列表所用的货币"));
    addLabelled(QStringLiteral("本币"), home_);

    fee_ = new QDoubleSpinBox(this);
    fee_->setObjectName(QStringLiteral("cardFeePercent"));
    fee_->setAccessibleName(QStringLiteral("手续费"));
    fee_->setRange(0, kMaxCardFeePercent);
    fee_->setDecimals(2);
    fee_->setSingleStep(0.5);
    fee_->setSuffix(QStringLiteral(" %"));
    fee_->setToolTip(QStringLiteral("以外币付款时银行卡收取的手续费,加在本币以外的每个区域上"));
    addLabelled(QStringLiteral("手续费"), fee_);

    // A push button keeps room for its menu arrow beside the text, so the arrow never covers it.
    excluded_ = new MenuButton(this);
    excluded_->setObjectName(QStringLiteral("excludedRegions"));
    excluded_->setAccessibleName(QStringLiteral("不可购买的区域"));
    excluded_->setAutoDefault(false);
    excluded_->setToolTip(QStringLiteral("勾选无法购买的区域:仍显示其价格,但不参与排名与提醒"));
    auto* menu = new TickMenu(excluded_);
    excludedMenu_ = menu;
    menu->setObjectName(QStringLiteral("excludedRegionsMenu"));
    for (const Region& region : regionTable()) {
        QAction* action = menu->addAction(qtText(region.priceColumnName));
        action->setCheckable(true);
        // The country code kept as data is what showSettings and settings() match against
        // excludedCountries.
        action->setData(qtText(region.countryCode));
        // The button text is refreshed on every toggle, but changed() is emitted only for the
        // user's toggles.
        connect(action, &QAction::toggled, this, [this] {
            showExcludedCount();
            if (!showing_) {
                emit changed();
            }
        });
    }
    excluded_->setMenu(menu);
    addLabelled(QStringLiteral("不可购买"), excluded_);
    // Sets the first text ("无") before any region is ticked.
    showExcludedCount();

    connect(home_, &QComboBox::currentIndexChanged, this, [this] {
        if (!showing_) {
            emit changed();
        }
    });
    // Typing "1.5" passes through "1" and "1.": the change counts when the user is done.
    fee_->setKeyboardTracking(false);
    connect(fee_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!showing_) {
            emit changed();
        }
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CostBox::showSettings(const CostSettings& settings) {
    // showing_ stays set across all the setters below, so none of their signals emit changed().
    showing_ = true;
    const int item = home_->findData(QString::fromStdString(settings.homeCurrency));
    // A currency not in the box falls back to index 0, the yuan.
    home_->setCurrentIndex(item < 0 ? 0 : item);
    fee_->setValue(settings.cardFeePercent);
    for (QAction* action : excludedMenu_->actions()) {
        action->setChecked(
            settings.excludedCountries.contains(action->data().toString().toStdString()));
    }
    showing_ = false;
    showExcludedCount();
}

CostSettings CostBox::settings() const {
    CostSettings settings;
    // The item's data is the currency code, not its label.
    settings.homeCurrency = home_->currentData().toString().toStdString();
    settings.cardFeePercent = fee_->value();
    for (const QAction* action : excludedMenu_->actions()) {
        if (action->isChecked()) {
            settings.excludedCountries.insert(action->data().toString().toStdString());
        }
    }
    return settings;
}

void CostBox::showExcludedCount() {
    QStringList names;
    for (const QAction* action : excludedMenu_->actions()) {
        if (action->isChecked()) {
            names << action->text();
        }
    }
    QString text;
    // None ticked gives "无", two give "A、B", and four give the first two, then " 等 4 个"; names
    // follow the menu's order.
    if (names.isEmpty()) {
        text = QStringLiteral("无");
    } else if (names.size() <= kNamedRegions) {
        text = names.join(QStringLiteral("、"));
    } else {
        text = names.mid(0, kNamedRegions).join(QStringLiteral("、")) +
               QStringLiteral(" 等 %1 个").arg(names.size());
    }
    excluded_->setText(text);
    // Every region ticked, for the tool tip's reader and a screen reader alike.
    excluded_->setAccessibleDescription(names.isEmpty() ? QStringLiteral("无")
                                                        : names.join(QStringLiteral("、")));
}

} // namespace pricewren
