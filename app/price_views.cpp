/*
 * Keeps the main window's languages line, ranking box and basket line in step with the rates, the
 * cost settings, the display mode and the list's current row and selection. PriceViews gives the
 * price query the inputs its cells are derived with and a hook that runs each time a run shows
 * cells. Any change of input rederives the priced cells, the details and the basket together.
 * priceViewsOf makes one per window on first use, as a child of the window.
 */
#include "app/price_views.h"

#include "app/cost_wiring.h"
#include "app/price_query_wiring.h"
#include "app/rate_wiring.h"
#include "prices/price_table_snapshot.h"
#include "ui/game_list.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

namespace pricewren {

namespace {

// The most games a basket adds up: as many as one price query asks for.
constexpr std::size_t kMaxBasketGames = 300;

// A null label is skipped, so a window without that line needs no check by the caller.
void showLine(QLabel* label, const std::string& text, const std::string& tip) {
    if (label != nullptr) {
        MainWindow::showLine(*label, qtText(text), qtText(tip));
    }
}

} // namespace

// With no current row (-1) every cell is empty and the record is null. The record comes from the
// published snapshot, so during a run the ranking reflects the last burst of answers.
SelectionView selectionView(GameList& list, const PriceInputs& inputs) {
    const int row = list.currentRow();
    auto cell = [&](int column) { return row < 0 ? std::string() : list.cell(row, column); };
    SelectedOffer offer;
    offer.displayName = cell(column::displayName);
    offer.locales = cell(column::locales);
    const SelectionDetails details = selectionDetails(offer, PriceDisplay::yuanOnly, {});
    const std::shared_ptr<const PriceTableSnapshot> table = priceTableSnapshot();
    const PriceRecord* record = row < 0 || !table ? nullptr : table->find(cell(column::offerId));
    const DerivedRanking ranking = deriveRanking(record, inputs);
    return {details.caption, details.languages, ranking.text, ranking.toolTip};
}

PriceViews::PriceViews(MainWindow& window, RateUpdater& rates, CostWiring& cost,
                       PriceQueryWiring& query)
    : QObject(&window), window_(window), rates_(rates), cost_(cost), query_(query) {
    // The inputs are read anew on each call, so the query always derives with the settings in
    // force when it writes.
    query_.setInputs([this] { return inputs(); });
    // Each showing of a run's cells shows the current game's new ranking and the basket.
    query_.setDetailsHook([this] {
        showDetails();
        basketSoon();
    });
    connect(&rates_, &RateUpdater::ratesChanged, this, [this] { rederive(); });
    connect(&cost_, &CostWiring::changed, this, [this] { inputsChanged(); });
    for (const DisplayMode mode :
         {DisplayMode::RmbOnly, DisplayMode::SourceOnly, DisplayMode::SourceAndRmb}) {
        connect(&window_.displayModeButton(mode), &QRadioButton::toggled, this,
                [this](bool checked) {
                    if (checked) {
                        rederive();
                    }
                });
    }
    // Without a selection model, the details and the basket follow only input changes and runs.
    if (QItemSelectionModel* selection = window_.gameListView()->selectionModel()) {
        connect(selection, &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current, const QModelIndex&) {
                    // An invalid current index leaves the previous details showing.
                    if (current.isValid()) {
                        showDetails();
                    }
                });
        connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { basketSoon(); });
    }
    // One call at construction names the home money and derives every cell from the settings as
    // they are now.
    inputsChanged();
}

PriceInputs PriceViews::inputs() const {
    return {rates_.rates(), cost_.settings(), window_.displayMode()};
}

// Only a change of cost settings renames the money, since the name depends on them alone; rate and
// mode changes go straight to rederive().
void PriceViews::inputsChanged() {
    // The texts that name the money of the converted amounts name the home currency.
    const std::string money = homeMoneyName(cost_.settings());
    window_.setDisplayModeMoney(qtText(money));
    rates_.setMoneyName(money);
    rederive();
}

void PriceViews::rederive() {
    query_.redrawPricedRows();
    showDetails();
    showBasket();
}

void PriceViews::showDetails() {
    const SelectionView view = selectionView(window_.gameList(), inputs());
    if (QLabel* languages = window_.languagesLine()) {
        languages->setText(qtText(view.languages));
    }
    if (QGroupBox* box = window_.rankingBox()) {
        box->setTitle(qtText(view.caption));
    }
    showLine(window_.rankingLine(), view.ranking, view.rankingTip);
}

// Many selection changes in one turn give one showBasket on the next turn; basketDue_ stays true
// until the timer fires.
void PriceViews::basketSoon() {
    if (basketDue_) {
        return;
    }
    basketDue_ = true;
    QTimer::singleShot(0, this, [this] {
        basketDue_ = false;
        showBasket();
    });
}

void PriceViews::showBasket() {
    GameList& list = window_.gameList();
    const std::shared_ptr<const PriceTableSnapshot> table = priceTableSnapshot();
    std::vector<BasketEntry> games;
    bool tooMany = false;
    for (const int row : list.selectedRows()) {
        const PriceRecord* record = table ? table->find(list.cell(row, column::offerId)) : nullptr;
        if (record == nullptr) {
            continue;
        }
        // Only priced rows count: 300 priced rows still add up, and a 301st stops the loop and
        // drops the total.
        if (games.size() == kMaxBasketGames) {
            tooMany = true;
            break;
        }
        games.push_back({list.cell(row, column::displayName), record});
    }
    BasketLine line = deriveBasket(games, inputs());
    if (tooMany) {
        line.text = "所选游戏超过 300 个,不计合计";
        line.details.clear();
    }
    QLabel* label = window_.basketLine();
    showLine(label, line.text, line.details);
    // The basket line is hidden while it has no text.
    if (label != nullptr) {
        label->setVisible(!line.text.empty());
    }
}

PriceViews& priceViewsOf(MainWindow& window) {
    for (QObject* child : window.children()) {
        // The first PriceViews child is reused, so repeated calls share one object and its
        // connections.
        if (auto* views = dynamic_cast<PriceViews*>(child)) {
            return *views;
        }
    }
    return *new PriceViews(window, rateUpdaterOf(window), costWiringOf(window),
                           priceQueryWiring(window));
}

void queryPrices(MainWindow& window) {
    // Makes sure the inputs are installed before the run; without them the query has no rates and
    // refuses to start.
    priceViewsOf(window);
    priceQueryWiring(window).queryPrices();
}

} // namespace pricewren
