#include "rates/rate_store.h"

#include "prices/region_table.h"
#include "rates/rate_sources.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"

namespace pricewren {

std::string storedDate(const platform::Date& date) {
    return concatTexts(
        {formatInteger(date.year), "/", formatInteger(date.month), "/", formatInteger(date.day)});
}

ProfileEntries rateEntries(const RateTexts& texts) {
    ProfileEntries entries;
    for (const Region& region : regionTable()) {
        const std::string& rate = texts[static_cast<std::size_t>(region.index - 1)];
        if (rate != noRate) {
            entries.emplace_back(region.currencyCode, rate);
        }
    }
    return entries;
}

ProfileEntries rateEntries(const RateTexts& texts, const platform::Date& today) {
    ProfileEntries entries = rateEntries(texts);
    entries.emplace_back(updateTimeKey, storedDate(today));
    return entries;
}

RateTexts storedRates(const RateSettings& rates) {
    RateTexts texts;
    for (const Region& region : regionTable()) {
        texts[static_cast<std::size_t>(region.index - 1)] = rates.rate(region.currencyCode);
    }
    return texts;
}

std::string rateCaption(const RateSettings& rates) {
    return concatTexts({rateCaptionPrefix, rates.updateTime.value_or(std::string(neverUpdated))});
}

} // namespace pricewren
