#pragma once
// The buyer's side of the comparison, a row in the rate group: the home currency every amount is
// shown in, the card fee charged on foreign currencies, and the regions the buyer cannot use.
// The box only shows and reports; app/ keeps the settings and writes them to Tarn.ini.

#include "prices/landed_cost.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QToolButton;

namespace pricewren {

class CostBox : public QWidget {
    Q_OBJECT
public:
    explicit CostBox(QWidget* parent = nullptr);

    // Shows the settings without reporting a change.
    void showSettings(const CostSettings& settings);
    // What the controls hold now.
    CostSettings settings() const;

signals:
    // The user changed one of the three.
    void changed();

private:
    void showExcludedCount();

    QComboBox* home_ = nullptr;
    QDoubleSpinBox* fee_ = nullptr;
    QToolButton* excluded_ = nullptr;
    bool showing_ = false;
};

} // namespace pricewren
