#pragma once
// The buyer's side of the comparison, a row in the rate group: the home currency every amount is
// shown in, the card fee charged on foreign currencies, and the regions the buyer cannot use.
// The box only shows and reports; app/ keeps the settings and writes them to Tarn.ini.

#include "prices/landed_cost.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QMenu;
class QPushButton;

namespace pricewren {

class CostBox : public QWidget {
    Q_OBJECT
public:
    explicit CostBox(QWidget* parent = nullptr);

    // Shows the settings without reporting a change.
    void showSettings(const CostSettings& settings);
    // What the controls hold now.
    CostSettings settings() const;

    // The button "不可购买" and its menu of regions: ticking one leaves the menu open for the
    // next; the button names the regions ticked.
    QPushButton* excludedButton() const { return excluded_; }
    QMenu* excludedMenu() const { return excludedMenu_; }

signals:
    // The user changed one of the three.
    void changed();

private:
    void showExcludedCount();

    QComboBox* home_ = nullptr;
    QDoubleSpinBox* fee_ = nullptr;
    QPushButton* excluded_ = nullptr;
    QMenu* excludedMenu_ = nullptr;
    bool showing_ = false;
};

} // namespace pricewren
