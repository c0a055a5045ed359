// Arbitrary bytes as a watch-list file, and as the games of a list. What the reader takes keeps
// its promises (a store offer id, a target of a cent or more below the bound in a known
// currency), and writing a list then reading it back is the identity: the games it read, and
// games with any bytes for names, come back exactly as they were written.

#include "prices/offer_id.h"
#include "watch/watch_csv.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using pricewren::WatchItem;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void requireRoundTrip(const std::vector<WatchItem>& items) {
    const pricewren::WatchCsvRead again =
        pricewren::readWatchListCsv(pricewren::watchListCsv(items));
    require(again.notes.empty());
    require(again.items.size() == items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        require(again.items[i].offerId == items[i].offerId);
        require(again.items[i].name == items[i].name);
        require(again.items[i].target == items[i].target);
        require(!items[i].target || again.items[i].targetCurrency == items[i].targetCurrency);
    }
}

// Games made from the bytes: each piece up to a 0x1F byte is a name (any bytes at all), with an
// offer id of the store's form and now and then a target in cents in one of a few currencies.
std::vector<WatchItem> gamesOf(std::string_view bytes) {
    const char* const currencies[] = {"CNY", "HKD", "JPY", "VND"};
    std::vector<WatchItem> items;
    std::size_t start = 0;
    while (start <= bytes.size() && items.size() < 64) {
        const std::size_t end = std::min(bytes.find('\x1f', start), bytes.size());
        WatchItem item;
        const std::size_t n = items.size();
        item.offerId = (n % 3 == 0 ? "-Origin.OFR.50." : "Origin.OFR.50.") + std::to_string(n);
        item.name = std::string(bytes.substr(start, end - start));
        if (!item.name.empty() && static_cast<unsigned char>(item.name[0]) % 2 == 0) {
            item.target =
                static_cast<double>(1 + static_cast<unsigned char>(item.name[0]) * 37) / 100.0;
            item.targetCurrency = currencies[n % 4];
        }
        items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pricewren::WatchCsvRead read = pricewren::readWatchListCsv(bytes);
    for (const WatchItem& item : read.items) {
        require(pricewren::isStoreOfferId(item.offerId));
        if (item.target) {
            require(std::isfinite(*item.target) && *item.target >= pricewren::kMinImportedTarget &&
                    *item.target < pricewren::kMaxWatchAmount);
        }
        require(item.targetCurrency.size() == 3);
    }
    // The targets a file may hold are any decimals; a written list holds them to the cent, as
    // the watch window takes them.
    std::vector<WatchItem> taken = read.items;
    for (WatchItem& item : taken) {
        if (item.target) {
            item.target = std::round(*item.target * 100) / 100;
            if (*item.target < pricewren::kMinImportedTarget ||
                *item.target >= pricewren::kMaxWatchAmount) {
                item.target.reset();
            }
        }
    }
    requireRoundTrip(taken);
    requireRoundTrip(gamesOf(bytes));
    return 0;
}
