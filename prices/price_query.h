#pragma once
// The price query: the selected games' final prices in all 23 regions, asked of the store's
// rating service, kept in the price table and written into the price cells in yuan.

#include "support/http/request_batch.h"

#include <chrono>
#include <functional>
#include <vector>

namespace pricewren {

class WindowOps;

// The context-menu command "查询选中游戏的价格" (also the end of the store-address query).
// GUI thread: checks the rate fields and the number of selected rows, disables the list and
// starts priceQueryRun on a worker thread.
void queryPrices(WindowOps& window);

// The run itself, on a worker thread (or any thread but the GUI thread's event loop): asks
// the 23 regions at once and reads each answer as it arrives: its results (only for the offers
// asked about) go into the price table, its cells are shown and the status line names the
// regions still awaited. The table ends as if the regions had been applied in region order,
// whatever order they answered in. A region still silent a while after the latest answer (see
// setLateRegionGiveUp) is given up: it changes nothing and the status line names it. At the
// end every cell of the selected rows is written in one batch, the details are refreshed and
// the list is enabled again.
void priceQueryRun(WindowOps& window);

// Called on the run's thread each time a region's cells are shown, and once more when every
// cell is written, before the list is enabled again; the program refreshes the current game's
// details there. One hook at a time; empty: none.
void setPriceRunEndHook(std::function<void(WindowOps&)> hook);

// How long the run waits for the regions still silent once the latest answer has come, when
// most regions have answered; then it gives them up. A run whose every region (or most of them)
// is slow ends at the requests' own deadline.
inline constexpr std::chrono::milliseconds kLateRegionGiveUp{15000};
void setLateRegionGiveUp(std::chrono::milliseconds after);

// Whether a run is under way (between queryPrices' start of it and its end).
bool priceQueryRunning();

// How the run talks to the store; tests and the benchmark may narrow it.
void setPriceQueryBatchOptions(const BatchOptions& options);
// Connections the last run had to open.
long lastPriceRunConnections();

// What the last run took in, for checks on how much of an answer it kept.
struct PriceRunStats {
    long connections = 0;
    std::size_t answerCap = 0;       // the largest answer body each region was allowed
    std::size_t largestBodyRead = 0; // the longest answer body the run read
    int answersTooLarge = 0;         // answers refused for passing the cap
    std::vector<int> givenUpRegions; // regions (1..23) given up, in region order
};
PriceRunStats lastPriceRunStats();

} // namespace pricewren
