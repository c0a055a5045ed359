#include "rates/rate_store.h"

#include "platform/window_ops.h"
#include "prices/region_table.h"
#include "rates/rate_sources.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"

#include <QDate>
#include <string>
#include <utility>
#include <vector>

namespace pricewren {

namespace {

void showUpdateTime(WindowOps& window) {
    const std::string time =
        platform::readProfileString(settingsPath(), rateSection, updateTimeKey, neverUpdated);
    window.setControlText(rateGroupBox, concatTexts({rateCaptionPrefix, time}));
}

} // namespace

std::string settingsPath() {
    return concatTexts({platform::dataFolder(), "/", settingsFileName});
}

std::string storedDate(const platform::Date& date) {
    return concatTexts(
        {formatInteger(date.year), "/", formatInteger(date.month), "/", formatInteger(date.day)});
}

platform::Date localToday() {
    const QDate today = QDate::currentDate();
    return {today.year(), today.month(), today.day()};
}

void saveRate(std::string_view code, std::string_view rate) {
    if (rate == noRate) {
        return;
    }
    platform::writeProfileString(settingsPath(), rateSection, code, rate);
}

void saveRates(WindowOps& window, const platform::Date& today) {
    // One replacement of the file for the whole set: a crash in the middle of a save leaves the
    // earlier set or this one, never some rates of each. A "0" is never written (see saveRate).
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Region& region : regionTable()) {
        std::string rate = window.controlText(region.rateFieldName);
        if (rate != noRate) {
            entries.emplace_back(region.currencyCode, std::move(rate));
        }
    }
    entries.emplace_back(updateTimeKey, storedDate(today));
    platform::writeProfileStrings(settingsPath(), rateSection, entries);
    // The caption shows what the file says, so a file that could not be written shows the
    // date it still holds rather than one that was never kept.
    showUpdateTime(window);
}

void saveRates(WindowOps& window) {
    saveRates(window, localToday());
}

std::array<std::string, 23> rateFieldTexts(const WindowOps& window) {
    std::array<std::string, 23> texts;
    for (const Region& region : regionTable()) {
        texts[static_cast<std::size_t>(region.index - 1)] =
            window.controlText(region.rateFieldName);
    }
    return texts;
}

void loadRates(WindowOps& window) {
    const std::string path = settingsPath();
    for (const Region& region : regionTable()) {
        window.setControlText(region.rateFieldName,
                              platform::readProfileString(path, rateSection, region.currencyCode));
        // The field now holds the stored rate, whatever site an earlier fetch named.
        window.setControlToolTip(region.rateFieldName, {});
    }
    showUpdateTime(window);
}

} // namespace pricewren
