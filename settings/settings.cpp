/*
 * Turns the settings file's text into one Settings value, and converts the window place and column
 * widths to and from their stored text. parseSettings takes each of the three sections through
 * profileSection and hands its entries to one reader per section. Rate entries stay as text.
 * Choices are checked against fixed item counts and pixel bounds. Watch numbers are checked
 * against the header's bounds, with a note for each value not taken as written. Every key lookup
 * goes through sameProfileName, and a value that is missing or fails its check leaves the struct's
 * default.
 */
#include "settings/settings.h"

#include "catalog/game_row.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace pricewren {

namespace {

// The largest window or column the file may ask for; anything beyond is damage.
constexpr int largestPixels = 100000;

// Succeeds only when the whole text is one int: from_chars stops at the first non-digit, so "12px"
// leaves ptr short of the end and fails. Empty text, a leading "+" or space, and values beyond int
// also fail; "-5" gives -5.
std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A selector item index: count is the number of items, so with count 3 the text "3" is out of
// range and gives fallback.
int parseChoice(std::string_view text, int count, int fallback) {
    const std::optional<int> value = parseInt(text);
    return value && *value >= 0 && *value < count ? *value : fallback;
}

// Numbers are read without the locale; a negative or unreadable one keeps the default.
std::vector<std::string_view> split(std::string_view text, char separator) {
    // Every separator splits, and empty parts are kept: "a,,b" gives three parts and empty text
    // gives one empty part. The views point into text.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // When no separator is left, substr with npos takes the rest of the text.
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Linear search that returns the first matching entry, so a later duplicate of the same key is
// never seen.
const std::string* find(const ProfileEntries& entries, std::string_view key) {
    for (const auto& [name, value] : entries) {
        if (sameProfileName(name, key)) {
            return &value;
        }
    }
    return nullptr;
}

// A missing key and an empty value both give an empty view, so every caller treats them alike.
std::string_view valueOf(const ProfileEntries& entries, std::string_view key) {
    const std::string* value = find(entries, key);
    return value != nullptr ? std::string_view(*value) : std::string_view();
}

// Time is pulled out; every other key of the section, whatever its form, goes to texts in file
// order. With several Time keys the last one wins.
RateSettings rateSettingsFrom(const ProfileEntries& entries) {
    RateSettings rates;
    for (const auto& [key, value] : entries) {
        if (sameProfileName(key, updateTimeKey)) {
            rates.updateTime = value;
        } else {
            rates.texts.emplace_back(key, value);
        }
    }
    return rates;
}

UserChoices choicesFrom(const ProfileEntries& entries) {
    UserChoices choices;
    choices.dataRegion = valueOf(entries, "Region");
    const std::string_view language = valueOf(entries, "Language");
    // Only these two stored texts are remembered; anything else leaves the language empty.
    if (language == "繁中" || language == "英文") {
        choices.nameLanguage = language;
    }
    // The fallback is the struct's own default, so RateSource "7" (items 0 to 4) keeps 4;
    // DisplayMode takes 0 to 2 and SortOrder 0 to 3.
    choices.rateSource = parseChoice(valueOf(entries, "RateSource"), 5, choices.rateSource);
    choices.displayMode = parseChoice(valueOf(entries, "DisplayMode"), 3, choices.displayMode);
    choices.sortOrder = parseChoice(valueOf(entries, "SortOrder"), 4, choices.sortOrder);
    // Both parsers give an empty result for damaged text, which is also the default.
    choices.place = parsePlace(valueOf(entries, "Window"));
    choices.columnWidths = parseWidths(valueOf(entries, "ColumnWidths"));
    choices.homeCurrency = valueOf(entries, "HomeCurrency");
    choices.cardFeePercent = valueOf(entries, "CardFeePercent");
    choices.excludedRegions = valueOf(entries, "ExcludedRegions");
    return choices;
}

// A strict number: the whole text, finite; nothing otherwise.
std::optional<double> strictNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which isfinite then rejects.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Shortest form that reads back as the same double: 10 gives "10", 0.01 gives "0.01". "?" appears
// only if the buffer is too small.
std::string numberText(double value) {
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return error == std::errc() ? std::string(digits, end) : std::string("?");
}

// The numbers a setting may take: from low (itself or just above it) to high.
struct Bounds {
    double low;
    bool lowAllowed;
    double high;
};

// A setting that is a number within bounds. One not given keeps value (its default); one that
// is no number or out of bounds keeps it too and leaves a note naming the default.
void readWithin(const ProfileEntries& entries, std::string_view key, Bounds bounds, double& value,
                const std::string& noteBefore, const std::string& noteAfter,
                std::vector<std::string>& notes) {
    const std::string_view text = valueOf(entries, key);
    if (text.empty()) {
        return;
    }
    const std::optional<double> number = strictNumber(text);
    // With DropPercent "0.005" (below 0.01) or "abc", value keeps 10 and the note ends with "已按
    // 10% 计"; an absent key returns earlier without a note.
    if (number && (bounds.lowAllowed ? *number >= bounds.low : *number > bounds.low) &&
        *number <= bounds.high) {
        value = *number;
    } else {
        notes.push_back(noteBefore + numberText(value) + noteAfter);
    }
}

WatchSettings watchSettingsFrom(const ProfileEntries& entries) {
    WatchSettings watch;
    // Names the default in the note, since a rejected value leaves watch.checkHours at it.
    const WatchSettings defaults;
    if (const std::string_view text = valueOf(entries, "CheckHours"); !text.empty()) {
        const std::optional<double> hours = strictNumber(text);
        if (!hours || *hours < 0) {
            watch.notes.push_back("关注列表检查间隔 CheckHours 无效,已按 " +
                                  numberText(defaults.checkHours) + " 小时计");
        } else if (*hours == 0) {
            watch.checkHours = 0;
        } else {
            // Example: 0.1 becomes 0.25 and 1000 becomes 720, each with a note naming the bound
            // used; 3 passes unchanged and silently.
            watch.checkHours = std::clamp(*hours, kMinCheckHours, kMaxCheckHours);
            if (watch.checkHours != *hours) {
                watch.notes.push_back("关注列表检查间隔 CheckHours 超出范围,已按 " +
                                      numberText(watch.checkHours) + " 小时计");
            }
        }
    }
    // Both at least a hundredth of a percent: a drop or margin the rules' whole basis points
    // round to nothing would alert an unchanged price at every check.
    readWithin(entries, "DropPercent", {kMinAlertPercent, true, kMaxDropPercent}, watch.dropPercent,
               "降价提醒幅度 DropPercent 应在 0.01 到 90 之间,已按 ", "% 计", watch.notes);
    readWithin(entries, "LowMarginPercent", {kMinAlertPercent, true, kMaxDropPercent},
               watch.lowMarginPercent, "新史低幅度 LowMarginPercent 应在 0.01 到 90 之间,已按 ",
               "% 计", watch.notes);
    readWithin(entries, "ClickWaitMinutes", {0, true, kMaxClickWaitMinutes}, watch.clickWaitMinutes,
               "通知等待时间 ClickWaitMinutes 应在 0 到 60 分钟之间,已按 ", " 分钟计", watch.notes);
    return watch;
}

} // namespace

// Same first-match lookup as every other key; a copy of the text, empty when the code is absent.
std::string RateSettings::rate(std::string_view code) const {
    const std::string* value = find(texts, code);
    return value != nullptr ? *value : std::string();
}

// Each section is read on its own, so a damaged value in one leaves the others as read.
Settings parseSettings(std::string_view text) {
    Settings settings;
    settings.rates = rateSettingsFrom(profileSection(text, rateSection));
    settings.choices = choicesFrom(profileSection(text, choicesSection));
    settings.watch = watchSettingsFrom(profileSection(text, watchSection));
    return settings;
}

// The inverse of parsePlace: {10, 20, 800, 600, maximised} gives "10,20,800,600,1".
std::string formatPlace(const WindowPlace& place) {
    return std::to_string(place.x) + "," + std::to_string(place.y) + "," +
           std::to_string(place.width) + "," + std::to_string(place.height) + "," +
           (place.maximised ? "1" : "0");
}

std::optional<WindowPlace> parsePlace(std::string_view text) {
    const std::vector<std::string_view> parts = split(text, ',');
    // Exactly five fields: "10,20,800,600" has four and gives nothing.
    if (parts.size() != 5) {
        return std::nullopt;
    }
    int values[5] = {};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::optional<int> value = parseInt(parts[i]);
        if (!value || *value < -largestPixels || *value > largestPixels) {
            return std::nullopt;
        }
        values[i] = *value;
    }
    // x and y may be negative; width and height must be positive and the last field exactly 0 or
    // 1.
    if (values[2] <= 0 || values[3] <= 0 || (values[4] != 0 && values[4] != 1)) {
        return std::nullopt;
    }
    return WindowPlace{values[0], values[1], values[2], values[3], values[4] == 1};
}

// The map is ordered by column, so {3:120, 0:80} gives "0:80,3:120"; an empty map gives empty
// text, which parseWidths reads back as empty.
std::string formatWidths(const std::map<int, int>& widths) {
    std::string text;
    for (const auto& [column, width] : widths) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(column) + ":" + std::to_string(width);
    }
    return text;
}

std::map<int, int> parseWidths(std::string_view text) {
    std::map<int, int> widths;
    if (text.empty()) {
        return widths;
    }
    for (std::string_view entry : split(text, ',')) {
        const std::size_t colon = entry.find(':');
        // An entry without a colon, such as "3", discards every width read so far.
        if (colon == std::string_view::npos) {
            return {};
        }
        const std::optional<int> column = parseInt(entry.substr(0, colon));
        const std::optional<int> width = parseInt(entry.substr(colon + 1));
        // The column must lie below column::count and the width from 0 to largestPixels.
        if (!column || !width || *column < 0 || *column >= column::count || *width < 0 ||
            *width > largestPixels) {
            // One damaged entry makes the whole value suspect: the list's own widths instead.
            return {};
        }
        // A column given twice keeps its later width.
        widths[*column] = *width;
    }
    return widths;
}

} // namespace pricewren
