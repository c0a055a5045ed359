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
    auto made = std::make_shared<PriceTableSnapshot>();
    made->records = table;
    made->firstRecord.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        made->firstRecord.emplace(table[i].offerId, i); // keeps the first of an id
    }
    std::shared_ptr<const PriceTableSnapshot> copy = std::move(made);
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

const PriceRecord* PriceTableSnapshot::find(std::string_view offerId) const {
    const auto found = firstRecord.find(std::string(offerId));
    return found == firstRecord.end() ? nullptr : &records[found->second];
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
