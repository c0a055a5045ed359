#pragma once
// What the window shows of the kept prices: every priced row's cells, the current game's
// caption, languages and ranking, and the basket of the selected games. All of it is derived
// (listui/price_derivation.h) from the kept prices and the inputs in force, the rate table, the
// cost settings and the display mode; when any of them changes, every priced row, the ranking
// and the basket are derived again at once, on the window thread.

#include "listui/price_derivation.h"

#include <QObject>
#include <string>

namespace pricewren {

class CostWiring;
class GameList;
class MainWindow;
class PriceQueryWiring;
class RateUpdater;

// The texts shown for the list's current row.
struct SelectionView {
    std::string caption;
    std::string languages;
    std::string ranking;
    std::string rankingTip;
};
SelectionView selectionView(GameList& list, const PriceInputs& inputs);

class PriceViews : public QObject {
public:
    PriceViews(MainWindow& window, RateUpdater& rates, CostWiring& cost, PriceQueryWiring& query);

    // The inputs in force now.
    PriceInputs inputs() const;
    // Every priced row, the ranking and the basket, derived again from the inputs in force.
    void rederive();
    // The current row's caption, languages and ranking.
    void showDetails();
    // The basket of the selection, soon (several calls in one turn of the event loop make one).
    void basketSoon();
    void showBasket();

private:
    void inputsChanged();

    MainWindow& window_;
    RateUpdater& rates_;
    CostWiring& cost_;
    PriceQueryWiring& query_;
    bool basketDue_ = false;
};

// The price views of the main window, made (and connected) on first use, with the query's,
// the rates' and the cost settings' wirings.
PriceViews& priceViewsOf(MainWindow& window);

// "查询选中游戏的价格" on the main window, its price views made first when they are not yet.
void queryPrices(MainWindow& window);

} // namespace pricewren
