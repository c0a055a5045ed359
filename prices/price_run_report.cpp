#include "prices/price_run_report.h"

#include <memory>
#include <mutex>

namespace pricewren {

namespace {

std::mutex observerMutex;
// Shared so that a notification in progress keeps its observer alive while another thread
// replaces or removes it.
std::shared_ptr<const PriceRunObserver> currentObserver;

} // namespace

void setPriceRunObserver(PriceRunObserver observer) {
    std::shared_ptr<const PriceRunObserver> next;
    if (observer) {
        next = std::make_shared<const PriceRunObserver>(std::move(observer));
    }
    std::lock_guard lock(observerMutex);
    currentObserver = std::move(next);
}

void notifyPriceRunObserver(const PriceRunReport& report) {
    std::shared_ptr<const PriceRunObserver> observer;
    {
        std::lock_guard lock(observerMutex);
        observer = currentObserver;
    }
    if (observer && *observer) {
        try {
            (*observer)(report);
        } catch (...) {
            // A failing record keeper must not stop the run that writes the prices.
        }
    }
}

} // namespace pricewren
