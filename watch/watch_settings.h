#pragma once
// The watch list's settings, in section "Watch" of Tarn.ini: how often the running program
// checks (hours; 0 turns the automatic checks off) and the drop that alerts (percent).

#include <string>
#include <string_view>

namespace pricewren {

inline constexpr std::string_view watchSection = "Watch";

struct WatchSettings {
    double checkHours = 6;
    double dropPercent = 10;
};

// Missing or unreadable values keep their defaults; numbers are read without the locale.
WatchSettings readWatchSettings(std::string_view settingsFile);

} // namespace pricewren
