#pragma once
// One rate field: an edit box that holds how many units of its currency one yuan buys. It is
// wide enough for the longest rate text it may hold, shows a rate from its first digit whenever
// the user is not typing in it, and takes only a rate text (digits with at most one decimal
// point, or nothing). A text put in by the program that is no rate is kept but marked, with a
// tool tip that names the currency; the tool tip given to it otherwise (where its value came
// from) comes back once the text is a rate again.

#include "prices/region_table.h"

#include <QLineEdit>
#include <QString>
#include <string>

namespace pricewren {

class RateField : public QLineEdit {
    Q_OBJECT

public:
    explicit RateField(const QString& currency, QWidget* parent = nullptr);

    // Whether the text is a rate text or empty.
    bool holdsRate() const;
    // The widest rate texts the field is made for.
    static QStringList widestTexts();
    // Width of the room the text gets inside the field (pixels).
    int textRoom() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showMark();
    void setOwnToolTip(const QString& tip);

    QString currency_;
    QString givenTip_; // the tool tip set from outside, shown while the text is a rate
    bool typing_ = false;
    bool settingTip_ = false;
};

// The object name of a region's rate field: its currency's Chinese name and "_edit"
// ("新台币_edit"), by which the wiring and screen readers find it.
std::string rateFieldName(const Region& region);

// Whether a text is a rate text: digits with at most one decimal point and at least one digit.
bool isRateText(const QString& text);

} // namespace pricewren
