#include "ui/cost_box.h"

#include "ui/qt_text.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

namespace pricewren {

namespace {} // namespace

CostBox::CostBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("costBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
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

    excluded_ = new QToolButton(this);
    excluded_->setObjectName(QStringLiteral("excludedRegions"));
    excluded_->setAccessibleName(QStringLiteral("不可购买的区域"));
    excluded_->setPopupMode(QToolButton::InstantPopup);
    excluded_->setToolTip(QStringLiteral("勾选无法购买的区域:仍显示其价格,但不参与排名与提醒"));
    auto* menu = new QMenu(excluded_);
    menu->setObjectName(QStringLiteral("excludedRegionsMenu"));
    for (const Region& region : regionTable()) {
        QAction* action = menu->addAction(qtText(region.priceColumnName));
        action->setCheckable(true);
        action->setData(qtText(region.countryCode));
        connect(action, &QAction::toggled, this, [this] {
            showExcludedCount();
            if (!showing_) {
                emit changed();
            }
        });
    }
    excluded_->setMenu(menu);
    addLabelled(QStringLiteral("不可购买"), excluded_);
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
    showing_ = true;
    const int item = home_->findData(QString::fromStdString(settings.homeCurrency));
    home_->setCurrentIndex(item < 0 ? 0 : item);
    fee_->setValue(settings.cardFeePercent);
    for (QAction* action : excluded_->menu()->actions()) {
        action->setChecked(
            settings.excludedCountries.contains(action->data().toString().toStdString()));
    }
    showing_ = false;
    showExcludedCount();
}

CostSettings CostBox::settings() const {
    CostSettings settings;
    settings.homeCurrency = home_->currentData().toString().toStdString();
    settings.cardFeePercent = fee_->value();
    for (const QAction* action : excluded_->menu()->actions()) {
        if (action->isChecked()) {
            settings.excludedCountries.insert(action->data().toString().toStdString());
        }
    }
    return settings;
}

void CostBox::showExcludedCount() {
    int count = 0;
    for (const QAction* action : excluded_->menu()->actions()) {
        count += action->isChecked() ? 1 : 0;
    }
    excluded_->setText(count == 0 ? QStringLiteral("无") : QStringLiteral("%1 个区域").arg(count));
}

} // namespace pricewren
