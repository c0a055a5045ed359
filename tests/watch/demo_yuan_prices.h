#pragma once
// What the demo store asks for an offer in each region that prices it, in yuan at the demo
// rates the watch tests write into their rate fields or Tarn.ini: the cheapest and the dearest
// region, so a test can say where a check must find the cheapest, or put a glitch where it is
// never the cheapest.

#include "prices/price_history_amounts.h"
#include "prices/region_table.h"
#include "tools/demo_store/demo_pages.h"

#include <string>

namespace pricewren::testing {

struct DemoYuanPrice {
    const Region* region = nullptr; // null: no region prices the offer
    std::string priceText;          // the shop's own price
    double yuan = 0;
};

struct DemoYuanRange {
    DemoYuanPrice cheapest;
    DemoYuanPrice dearest;
};

inline DemoYuanRange demoYuanRange(const std::string& offerId) {
    DemoYuanRange range;
    for (const Region& region : regionTable()) {
        const std::string country(region.countryCode);
        const std::string currency(region.currencyCode);
        if (demoRatingQuirk(offerId, country) != RatingQuirk::None) {
            continue;
        }
        const std::string price = demoRatedPrice(offerId, country, currency);
        const auto yuan = knownYuanAmount(price, demoRateText(RateSite::Cha123, currency));
        if (!yuan) {
            continue;
        }
        if (range.cheapest.region == nullptr || *yuan < range.cheapest.yuan) {
            range.cheapest = {&region, price, *yuan};
        }
        if (range.dearest.region == nullptr || *yuan > range.dearest.yuan) {
            range.dearest = {&region, price, *yuan};
        }
    }
    return range;
}

} // namespace pricewren::testing
