// Times how long the window thread is held when the rates change with 300 priced rows in the
// list: the offscreen main window as the program wires it, 300 selected rows whose offers have
// prices in all 23 regions, one rate changed as an update or a typed rate changes it. The hold is
// the change itself (every priced row's cells derived and written, the current game's ranking and
// the basket of the 300 games) and the repaint of the list that follows. The baseline is the bare
// derivation of the same 300 rows, timed in the same run.
//
// Prints: RESULT name=price_views_rederive ratio=<hold/bare derivation> ms=<longest hold>
//         rows=300 budget_ms=16
//         and, on "#" lines, the median of each part.

#include "app/cost_wiring.h"
#include "app/feature_wiring.h"
#include "app/price_views.h"
#include "app/rate_wiring.h"
#include "catalog/game_row.h"
#include "listui/price_derivation.h"
#include "prices/price_table_snapshot.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"
#include "support/globals/program_globals.h"
#include "ui/game_list.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace pricewren;

namespace {

constexpr int kRows = 300;
constexpr int kSamples = 15;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// 300 offers priced in every region, a few regions without the offer, some prices older.
std::vector<PriceRecord> pricedTable() {
    std::vector<PriceRecord> table;
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < kRows; ++i) {
        PriceRecord record;
        record.offerId = "Origin.OFR.50." + std::to_string(1000000 + i);
        record.askedAt = now;
        for (int k = 0; k < kRegionCount; ++k) {
            const auto slot = static_cast<std::size_t>(k);
            if ((i + k) % 17 == 0) {
                record.receivedAt[slot] = now; // answered without the offer
                continue;
            }
            record.prices[slot] =
                formatNumber(roundHalfAway(10 + (i * 31 + k * 7) % 900 + 0.99, 2));
            record.receivedAt[slot] = (i + k) % 13 == 0 ? now - std::chrono::hours(30) : now;
        }
        table.push_back(std::move(record));
    }
    return table;
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    setUpGlobals();
    globals().priceTable = pricedTable();
    publishPriceTableSnapshot(globals().priceTable);

    MainWindow window;
    wireCost(window);
    wirePriceQuery(window);
    wireRates(window);
    RateUpdater& rates = rateUpdaterOf(window);
    for (std::size_t k = 0; k < kRegionCount; ++k) {
        rates.setRate(k, formatNumber(1.5 + static_cast<double>(k) * 0.37));
    }
    std::vector<GameRow> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        rows[static_cast<std::size_t>(i)][column::offerId] =
            globals().priceTable[static_cast<std::size_t>(i)].offerId;
        rows[static_cast<std::size_t>(i)][column::displayName] = "Game " + std::to_string(i);
    }
    GameList& list = window.gameList();
    list.appendRows(rows);
    for (int i = 0; i < kRows; ++i) {
        list.selectRow(i);
    }
    list.setCurrentRow(0);
    window.show();
    QApplication::processEvents();
    // A buyer with a home currency, a fee and an unusable region: the fuller derivation.
    CostSettings cost;
    cost.homeCurrency = "HKD";
    cost.cardFeePercent = 2;
    cost.excludedCountries = {"RU"};
    costWiringOf(window).setInitial(cost);
    priceViewsOf(window).rederive();
    QApplication::processEvents();

    std::vector<double> holds;
    std::vector<double> calls;
    std::vector<double> paints;
    std::vector<double> bare;
    for (int sample = 0; sample < kSamples; ++sample) {
        const std::string rate = formatNumber(20 + sample * 0.25);
        const Clock::time_point start = Clock::now();
        rates.setRate(4, rate); // JPY: every row's cells, the ranking and the basket again
        const double call = msSince(start);
        window.gameListView()->viewport()->repaint();
        const double hold = msSince(start);
        calls.push_back(call);
        paints.push_back(hold - call);
        holds.push_back(hold);
        QApplication::processEvents();

        const PriceInputs inputs = priceViewsOf(window).inputs();
        const Clock::time_point bareStart = Clock::now();
        std::size_t cells = 0;
        for (const PriceRecord& record : globals().priceTable) {
            cells += deriveRow(record, inputs).cells.size();
        }
        bare.push_back(msSince(bareStart));
        if (cells != static_cast<std::size_t>(kRows) * kRegionCount) {
            std::fprintf(stderr, "unexpected cell count %zu\n", cells);
            return 1;
        }
        // The window really shows the new rate's amounts.
        const std::string expected = deriveRow(globals().priceTable[0], inputs).cells[4].second;
        if (list.cell(0, column::firstPrice + 4) != expected) {
            std::fprintf(stderr, "the cell was not derived again\n");
            return 1;
        }
    }
    const double longest = *std::max_element(holds.begin(), holds.end());
    std::printf("# median ms: change %.3f, repaint %.3f, bare derivation %.3f\n", median(calls),
                median(paints), median(bare));
    std::printf("RESULT name=price_views_rederive ratio=%.2f ms=%.3f rows=%d budget_ms=16\n",
                median(holds) / median(bare), longest, kRows);
    tearDownGlobals();
    return longest <= 16.0 ? 0 : 1;
}
