#include "prices/price_table_snapshot.h"

#include <map>
#include <mutex>
#include <utility>

namespace pricewren {

namespace {

std::mutex snapshotMutex;
std::shared_ptr<const PriceTableSnapshot>& current() {
    static std::shared_ptr<const PriceTableSnapshot> table =
        std::make_shared<const PriceTableSnapshot>();
    return table;
}

std::mutex listenerMutex;
int nextListener = 0;
std::map<int, std::function<void()>>& listeners() {
    static std::map<int, std::function<void()>> all;
    return all;
}

} // namespace

std::shared_ptr<const PriceTableSnapshot> priceTableSnapshot() {
    std::lock_guard lock(snapshotMutex);
    return current();
}

void publishPriceTableSnapshot(const std::vector<PriceRecord>& table) {
    // The copy is made before the lock: readers never wait for it.
    auto copy = std::make_shared<const PriceTableSnapshot>(table);
    {
        std::lock_guard lock(snapshotMutex);
        current() = std::move(copy);
    }
    // Called under the lock so that a listener removed by its owner is never called afterwards.
    std::lock_guard lock(listenerMutex);
    for (const auto& [id, listener] : listeners()) {
        listener();
    }
}

const PriceRecord* findPriceRecord(const PriceTableSnapshot& table, std::string_view offerId) {
    for (const PriceRecord& record : table) {
        if (record.offerId == offerId) {
            return &record;
        }
    }
    return nullptr;
}

int addPriceTableListener(std::function<void()> listener) {
    std::lock_guard lock(listenerMutex);
    const int id = ++nextListener;
    listeners().emplace(id, std::move(listener));
    return id;
}

void removePriceTableListener(int id) {
    std::lock_guard lock(listenerMutex);
    listeners().erase(id);
}

} // namespace pricewren
