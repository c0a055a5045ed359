#include "app/cost_wiring.h"

#include "app/list_wiring.h"
#include "app/price_query_wiring.h"
#include "app/rate_wiring.h"
#include "app/settings_wiring.h"
#include "prices/price_table_snapshot.h"
#include "support/core/numbers.h"
#include "ui/cost_box.h"
#include "ui/game_list.h"
#include "ui/game_list_model.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QTimer>
#include <QTreeView>
#include <set>

namespace pricewren {

namespace {

// The settings the window works with, kept as a child of the window.
class CostState : public QObject {
public:
    explicit CostState(QObject& window) : QObject(&window) {
        setObjectName(QStringLiteral("costState"));
    }
    CostSettings settings;
    bool basketDue = false;
};

CostState* stateOf(QObject& window) {
    return window.findChild<CostState*>(QStringLiteral("costState"), Qt::FindDirectChildrenOnly);
}

// The most games a basket adds up: as many as one price query asks for.
constexpr std::size_t kMaxBasketGames = 300;

void showBasket(MainWindow& window) {
    const CostSettings cost = costSettingsOf(window);
    GameList& list = window.gameList();
    const std::shared_ptr<const PriceTableSnapshot> table = priceTableSnapshot();
    std::vector<BasketGame> games;
    bool tooMany = false;
    for (const int row : list.selectedRows()) {
        const PriceRecord* record = table ? table->find(list.cell(row, column::offerId)) : nullptr;
        if (record == nullptr) {
            continue;
        }
        if (games.size() == kMaxBasketGames) {
            tooMany = true;
            break;
        }
        games.push_back({list.cell(row, column::displayName), offerPricesOf(record->prices)});
    }
    BasketLine line =
        basketLine(rankBasket(games, rateFieldTexts(window), cost), games.size(), cost);
    if (tooMany) {
        line.text = "所选游戏超过 300 个,不计合计";
        line.details.clear();
    }
    window.setControlText("basket", line.text);
    window.setControlToolTip("basket", line.details);
    if (QWidget* label = window.control("basket")) {
        label->setVisible(!line.text.empty());
    }
}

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

// The list's columns of the regions the buyer cannot use.
std::set<int> unusableColumns(const CostSettings& settings) {
    std::set<int> columns;
    for (const Region& region : regionTable()) {
        if (settings.excludedCountries.contains(std::string(region.countryCode))) {
            columns.insert(column::firstPrice + region.index - 1);
        }
    }
    return columns;
}

} // namespace

void scheduleBasket(MainWindow& window) {
    CostState* state = stateOf(window);
    if (state == nullptr || state->basketDue) {
        return;
    }
    state->basketDue = true;
    QTimer::singleShot(0, state, [&window, state] {
        state->basketDue = false;
        showBasket(window);
    });
}

CostSettings costSettingsOf(const QObject& window) {
    const auto* state =
        window.findChild<CostState*>(QStringLiteral("costState"), Qt::FindDirectChildrenOnly);
    return state != nullptr ? state->settings : CostSettings{};
}

CostSettings costSettingsOf(const WindowOps& window) {
    const auto* object = dynamic_cast<const QObject*>(&window);
    return object != nullptr ? costSettingsOf(*object) : CostSettings{};
}

CostSettings costSettingsOf(const MainWindow& window) {
    return costSettingsOf(static_cast<const QObject&>(window));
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
    window.gameListModel().setUnusableColumns(unusableColumns(state->settings));
    QObject::connect(box, &CostBox::changed, state, [&window, state, box] {
        state->settings = box->settings();
        if (!windowSettings(window)->write(choicesSection, costEntries(state->settings))) {
            window.setControlText("status", "到手价设置无法保存到 Tarn.ini");
        }
        window.gameListModel().setUnusableColumns(unusableColumns(state->settings));
        // Every priced row in the new money; the ranking and the basket follow.
        priceQueryWiring(window).redrawPricedRows();
        showSelectionDetails(window);
    });
    if (QItemSelectionModel* selection = window.gameListView()->selectionModel()) {
        QObject::connect(selection, &QItemSelectionModel::selectionChanged, state,
                         [&window] { scheduleBasket(window); });
    }
}

} // namespace pricewren
