#pragma once
// The rate fields and the settings file that keeps them between runs: one key per currency and
// the date of the last update, in section "EX" of Tarn.ini in the program's data folder.

#include "platform/platform.h"

#include <array>
#include <string>
#include <string_view>

namespace pricewren {

class WindowOps;

inline constexpr std::string_view settingsFileName = "Tarn.ini";
inline constexpr std::string_view rateSection = "EX";
inline constexpr std::string_view updateTimeKey = "Time";
inline constexpr std::string_view neverUpdated = "无";
inline constexpr std::string_view rateGroupBox = "分组框2";
inline constexpr std::string_view rateCaptionPrefix = "汇率设置 - 1人民币 - 本地汇率最后更新时间: ";

// Where the settings file is: the data folder followed by "/Tarn.ini".
std::string settingsPath();

// "2020/8/5": year, month and day without leading zeros.
std::string storedDate(const platform::Date& date);
// Today in local time.
platform::Date localToday();

// Writes one rate unless it is exactly "0" (no rate): a failed fetch never overwrites a rate
// kept from an earlier run. An empty text is written as an empty value.
void saveRate(std::string_view code, std::string_view rate);

// Stores every rate field and `today` as the update time, then shows the update time as the
// file holds it in the rate group box's caption. A file that cannot be written is ignored.
void saveRates(WindowOps& window, const platform::Date& today);
void saveRates(WindowOps& window);

// The 23 rate fields' texts as the window holds them now, in region-table order.
std::array<std::string, 23> rateFieldTexts(const WindowOps& window);

// Puts the stored rates into the rate fields (empty where the file has none) and the stored
// update time ("无" when there is none) into the caption.
void loadRates(WindowOps& window);

} // namespace pricewren
