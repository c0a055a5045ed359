#include "ui/rate_field.h"

#include <QEvent>
#include <QFocusEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <algorithm>

namespace pricewren {

namespace {

// Qt keeps this much room on each side of a line edit's text.
constexpr int innerMargin = 2;

// Typing may pass through "", "." and "12." on its way to a rate; anything else is refused.
class RateValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override {
        if (input.isEmpty() || isRateText(input)) {
            return Acceptable;
        }
        int points = 0;
        for (const QChar c : input) {
            if (c == QLatin1Char('.')) {
                ++points;
            } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return Invalid;
            }
        }
        return points <= 1 ? Intermediate : Invalid;
    }
};

} // namespace

bool isRateText(const QString& text) {
    int points = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            ++points;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
        } else {
            return false;
        }
    }
    // "12." and ".5" are no rate texts: a point has digits on both sides.
    if (points == 1) {
        const qsizetype at = text.indexOf(QLatin1Char('.'));
        if (at == 0 || at == text.size() - 1) {
            return false;
        }
    }
    return digits > 0 && points <= 1;
}

RateField::RateField(const QString& currency, QWidget* parent)
    : QLineEdit(parent), currency_(currency) {
    setObjectName(currency + QStringLiteral("_edit"));
    // Screen readers name the field after its currency, not after the group's caption.
    setAccessibleName(currency);
    setValidator(new RateValidator(this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QLineEdit::textChanged, this, [this] {
        // A rate written by the program shows its first digits, not its last ones.
        if (!hasFocus() && !typing_) {
            setCursorPosition(0);
        }
        showMark();
    });
    connect(this, &QLineEdit::editingFinished, this, [this] { setCursorPosition(0); });
}

bool RateField::holdsRate() const {
    return text().isEmpty() || isRateText(text());
}

QStringList RateField::widestTexts() {
    // Six significant digits either side of the point, and the digit that is widest in most
    // faces.
    return {QStringLiteral("3459.21"), QStringLiteral("0.128336"), QStringLiteral("0.888888"),
            QStringLiteral("888888.8")};
}

int RateField::textRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * innerMargin;
}

QSize RateField::sizeHint() const {
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (const QString& text : widestTexts()) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    const QMargins margins = textMargins();
    // One more pixel for the cursor after the last digit.
    const QSize contents(widest + 2 * innerMargin + margins.left() + margins.right() + 1,
                         metrics.height() + margins.top() + margins.bottom());
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this);
}

QSize RateField::minimumSizeHint() const {
    return sizeHint();
}

void RateField::keyPressEvent(QKeyEvent* event) {
    typing_ = true;
    QLineEdit::keyPressEvent(event);
    typing_ = false;
}

void RateField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // After tabbing on, the field shows its value from the first digit.
    setCursorPosition(0);
}

void RateField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
    }
}

bool RateField::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange && !settingTip_) {
        givenTip_ = toolTip();
        // While the text is no rate, the mark's tip stays in front.
        if (property("notARate").toBool()) {
            setOwnToolTip(currency_ + QStringLiteral("的汇率应为数字,例如 4.52"));
        }
    }
    return QLineEdit::event(event);
}

void RateField::setOwnToolTip(const QString& tip) {
    settingTip_ = true;
    setToolTip(tip);
    settingTip_ = false;
}

void RateField::showMark() {
    const bool bad = !holdsRate();
    if (property("notARate").toBool() == bad) {
        return;
    }
    setProperty("notARate", bad);
    setStyleSheet(bad ? QStringLiteral("QLineEdit { background: #ffd6cc; }") : QString());
    setOwnToolTip(bad ? currency_ + QStringLiteral("的汇率应为数字,例如 4.52") : givenTip_);
}

std::string rateFieldName(const Region& region) {
    return std::string(region.rateLabel) + "_edit";
}

} // namespace pricewren
