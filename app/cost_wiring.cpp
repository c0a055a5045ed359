/*
 * Reads the cost settings once at start, keeps them in one CostWiring child of the window, and
 * from then on takes each change of the cost box. Each change is written back through the window's
 * settings file and updates the model's unusable price columns. costWiringOf finds that child or
 * makes it, so every reader shares the same settings.
 */
#include "app/cost_wiring.h"

#include "app/settings_wiring.h"
#include "support/core/numbers.h"
#include "ui/cost_box.h"
#include "ui/game_list_model.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

#include <QLabel>
#include <set>

namespace pricewren {

namespace {

ProfileEntries costEntries(const CostSettings& settings) {
    return {{"HomeCurrency", settings.homeCurrency},
            {"CardFeePercent", formatNumber(settings.cardFeePercent)},
            {"ExcludedRegions", excludedRegionsText(settings.excludedCountries)}};
}

std::string joinedNotes(const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& note : notes) {
        // Separators go only between notes: {"a", "b"} gives "a;b", and no notes give "".
        text += (text.empty() ? "" : ";") + note;
    }
    return text;
}

// The list's columns of the regions the buyer cannot use.
std::set<int> unusableColumns(const CostSettings& settings) {
    std::set<int> columns;
    for (const Region& region : regionTable()) {
        if (settings.excludedCountries.contains(std::string(region.countryCode))) {
            // A region with index 1 lands on column::firstPrice, index 2 on the next column.
            columns.insert(column::firstPrice + region.index - 1);
        }
    }
    return columns;
}

void showStatus(MainWindow& window, std::string_view text) {
    window.setStatusText(text);
}

} // namespace

CostWiring::CostWiring(MainWindow& window) : QObject(&window), window_(window) {}

void CostWiring::takeFromBox(CostBox& box) {
    settings_ = box.settings();
    // A failed write only shows a note; the new settings still take effect in memory and in the
    // list.
    if (!windowSettings(window_)->write(choicesSection, costEntries(settings_))) {
        showStatus(window_, "到手价设置无法保存到 Tarn.ini");
    }
    window_.gameListModel().setUnusableColumns(unusableColumns(settings_));
    emit changed();
}

CostWiring& costWiringOf(MainWindow& window) {
    for (QObject* child : window.children()) {
        // The first CostWiring among the window's children is used; a new one is parented to the
        // window, which owns it.
        if (auto* wiring = dynamic_cast<CostWiring*>(child)) {
            return *wiring;
        }
    }
    return *new CostWiring(window);
}

void wireCost(MainWindow& window) {
    CostWiring& wiring = costWiringOf(window);
    const UserChoices choices = windowSettings(window)->settings().choices;
    const ReadCostSettings read =
        readCostSettings(choices.homeCurrency, choices.cardFeePercent, choices.excludedRegions);
    // Read once at the start: kept as the window's settings before anything shows a price.
    wiring.setInitial(read.settings);
    if (!read.notes.empty()) {
        showStatus(window, joinedNotes(read.notes));
    }
    CostBox* box = &window.costBox();
    box->showSettings(wiring.settings());
    window.gameListModel().setUnusableColumns(unusableColumns(wiring.settings()));
    // The wiring is the connection's context, so the connection ends when the wiring is destroyed.
    QObject::connect(box, &CostBox::changed, &wiring, [&wiring, box] { wiring.takeFromBox(*box); });
}

} // namespace pricewren
