#pragma once
// What the rate fields keep between runs, as the settings value holds it (section "EX" of
// Tarn.ini: one key per currency and the date of the last update): the entries a save writes,
// the texts a start-up puts back and the caption that shows the update time.

#include "platform/platform.h"
#include "settings/settings.h"

#include <array>
#include <string>
#include <string_view>

namespace pricewren {

inline constexpr std::string_view neverUpdated = "无";
inline constexpr std::string_view rateCaptionPrefix = "汇率设置 - 1人民币 - 本地汇率最后更新时间: ";

// The 23 rate texts, in region-table order.
using RateTexts = std::array<std::string, 23>;

// "2020/8/5": year, month and day without leading zeros.
std::string storedDate(const platform::Date& date);

// The entries a save writes into section "EX": every rate text except an exact "0" (no rate: a
// failed fetch never overwrites a rate kept from an earlier run; an empty text is an empty value),
// in region order, then the update time.
ProfileEntries rateEntries(const RateTexts& texts);
ProfileEntries rateEntries(const RateTexts& texts, const platform::Date& today);

// The stored rates in region order (empty where the settings have none).
RateTexts storedRates(const RateSettings& rates);

// The rate group box's caption: the prefix and the stored update time ("无" when there is none).
std::string rateCaption(const RateSettings& rates);

} // namespace pricewren
