/*
 * Reads the watch list's check interval and alert drop from the settings file, keeping the
 * WatchSettings default for each key whose text is not a plain, finite, non-negative number.
 */
#include "watch/watch_settings.h"

#include "platform/platform.h"

#include <charconv>
#include <cmath>

namespace pricewren {

namespace {

double readNumber(std::string_view file, std::string_view key, double fallback) {
    const std::string text = platform::readProfileString(file, watchSection, key);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse, so "2.5h", " 3" and "+3" fall back; "inf" and "nan" parse but
    // fail isfinite.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value) || value < 0) {
        return fallback;
    }
    return value;
}

} // namespace

// Each key falls back on its own, so a bad CheckHours leaves DropPercent read as usual.
WatchSettings readWatchSettings(std::string_view settingsFile) {
    WatchSettings settings;
    settings.checkHours = readNumber(settingsFile, "CheckHours", settings.checkHours);
    settings.dropPercent = readNumber(settingsFile, "DropPercent", settings.dropPercent);
    return settings;
}

} // namespace pricewren
