#pragma once
// A heavy, realistic price history for benchmarks: daily runs asking for 300 of 400 games in
// all 23 regions. Most prices stay as they were from one run to the next; each game goes on
// sale for a week every three to six weeks (in every region at once), some games drop their
// price for good once, a few games are not sold in some regions, a region's request fails now
// and then, and the rates are updated every two weeks (six significant digits, so most of
// them change). Everything follows from the run's number: the same run always reads the same.

#include "prices/price_history.h"
#include "prices/price_run_report.h"

#include <functional>
#include <string>
#include <vector>

namespace pricewren::bench {

struct HistoryLoad {
    int runs = 730;
    int games = 300;                         // asked per run
    int gamePool = 400;                      // the asked games change weekly within this pool
    std::int64_t firstDayMs = 1672531200000; // 2023-01-01 00:00 UTC
};

// The offer id of pool game g (0-based).
std::string loadOfferId(int game);

// The report of run `day` (0-based): one answer per asked game and region that sells it.
PriceRunReport loadRun(const HistoryLoad& load, int day);

// Writes runs [0, load.runs) into folder's history, one after the other, each waited for;
// afterRun(day, ms) is told how long each took (record to written).
void writeLoad(const HistoryLoad& load, const std::string& folder,
               const std::function<void(int day, double ms)>& afterRun = {});

} // namespace pricewren::bench
