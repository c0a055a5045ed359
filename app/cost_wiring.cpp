#include "app/cost_wiring.h"

#include "app/list_wiring.h"
#include "app/settings_wiring.h"
#include "support/core/numbers.h"
#include "ui/cost_box.h"
#include "ui/main_window.h"

#include <QObject>
#include <QPointer>

namespace pricewren {

namespace {

// The settings the window works with, kept as a child of the window.
class CostState : public QObject {
public:
    explicit CostState(QObject& window) : QObject(&window) {
        setObjectName(QStringLiteral("costState"));
    }
    CostSettings settings;
};

ProfileEntries costEntries(const CostSettings& settings) {
    return {{"HomeCurrency", settings.homeCurrency},
            {"CardFeePercent", formatNumber(settings.cardFeePercent)},
            {"ExcludedRegions", excludedRegionsText(settings.excludedCountries)}};
}

std::string joinedNotes(const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& note : notes) {
        text += (text.empty() ? "" : ";") + note;
    }
    return text;
}

} // namespace

bool isPlainYuan(const CostSettings& settings) {
    return settings.homeCurrency == kYuanCode && settings.cardFeePercent == 0 &&
           settings.excludedCountries.empty();
}

CostSettings costSettingsOf(const QObject& window) {
    const auto* state = window.findChild<CostState*>(QStringLiteral("costState"),
                                                     Qt::FindDirectChildrenOnly);
    return state != nullptr ? state->settings : CostSettings{};
}

void wireCost(MainWindow& window) {
    auto* state = new CostState(window);
    const UserChoices choices = windowSettings(window)->settings().choices;
    const ReadCostSettings read =
        readCostSettings(choices.homeCurrency, choices.cardFeePercent, choices.excludedRegions);
    state->settings = read.settings;
    if (!read.notes.empty()) {
        window.setControlText("status", joinedNotes(read.notes));
    }
    auto* box = window.findChild<CostBox*>();
    if (box == nullptr) {
        return;
    }
    box->showSettings(state->settings);
    QObject::connect(box, &CostBox::changed, state, [&window, state, box] {
        state->settings = box->settings();
        if (!windowSettings(window)->write(choicesSection, costEntries(state->settings))) {
            window.setControlText("status", "到手价设置无法保存到 Tarn.ini");
        }
        showSelectionDetails(window);
    });
}

} // namespace pricewren
