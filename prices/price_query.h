#pragma once
// The price query: the selected games' final prices in all 23 regions, asked of the store's
// rating service, kept in the price table and written into the price cells in yuan.

#include "support/http/request_batch.h"

#include <functional>

namespace pricewren {

class WindowOps;

// The context-menu command "查询选中游戏的价格" (also the end of the store-address query).
// GUI thread: checks the rate fields and the number of selected rows, disables the list and
// starts priceQueryRun on a worker thread.
void queryPrices(WindowOps& window);

// The run itself, on a worker thread (or any thread but the GUI thread's event loop): asks
// the 23 regions at once, applies the answers in region order once all are in, writes the
// cells of the selected rows in one batch, refreshes the selection details and enables the
// list again.
void priceQueryRun(WindowOps& window);

// Called on the run's thread once the cells are written and before the list is enabled again;
// the program refreshes the current game's details there. One hook at a time; empty: none.
void setPriceRunEndHook(std::function<void(WindowOps&)> hook);

// Whether a run is under way (between queryPrices' start of it and its end).
bool priceQueryRunning();

// How the run talks to the store; tests and the benchmark may narrow it.
void setPriceQueryBatchOptions(const BatchOptions& options);
// Connections the last run had to open.
long lastPriceRunConnections();

} // namespace pricewren
