#include "app/user_choices.h"

#include "platform/game_list.h"
#include "platform/platform.h"

#include <algorithm>
#include <charconv>

namespace pricewren {

namespace {

// The largest window or column the file may ask for; anything beyond is damage.
constexpr int largestPixels = 100000;

std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

int parseChoice(std::string_view text, int count, int fallback) {
    const std::optional<int> value = parseInt(text);
    return value && *value >= 0 && *value < count ? *value : fallback;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string read(std::string_view path, std::string_view key) {
    return platform::readProfileString(path, choicesSection, key, "");
}

} // namespace

std::string formatPlace(const WindowPlace& place) {
    return std::to_string(place.x) + "," + std::to_string(place.y) + "," +
           std::to_string(place.width) + "," + std::to_string(place.height) + "," +
           (place.maximised ? "1" : "0");
}

std::optional<WindowPlace> parsePlace(std::string_view text) {
    const std::vector<std::string_view> parts = split(text, ',');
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
    if (values[2] <= 0 || values[3] <= 0 || (values[4] != 0 && values[4] != 1)) {
        return std::nullopt;
    }
    return WindowPlace{values[0], values[1], values[2], values[3], values[4] == 1};
}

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
        if (colon == std::string_view::npos) {
            return {};
        }
        const std::optional<int> column = parseInt(entry.substr(0, colon));
        const std::optional<int> width = parseInt(entry.substr(colon + 1));
        if (!column || !width || *column < 0 || *column >= column::count || *width < 0 ||
            *width > largestPixels) {
            // One damaged entry makes the whole value suspect: the designed widths instead.
            return {};
        }
        widths[*column] = *width;
    }
    return widths;
}

UserChoices readUserChoices(std::string_view iniPath, const std::vector<std::string>& regionNames) {
    UserChoices choices;
    const std::string region = read(iniPath, "Region");
    if (std::find(regionNames.begin(), regionNames.end(), region) != regionNames.end()) {
        choices.dataRegion = region;
    }
    const std::string language = read(iniPath, "Language");
    if (language == "繁中" || language == "英文") {
        choices.nameLanguage = language;
    }
    choices.rateSource = parseChoice(read(iniPath, "RateSource"), 4, choices.rateSource);
    choices.displayMode = parseChoice(read(iniPath, "DisplayMode"), 3, choices.displayMode);
    choices.sortOrder = parseChoice(read(iniPath, "SortOrder"), 4, choices.sortOrder);
    choices.place = parsePlace(read(iniPath, "Window"));
    choices.columnWidths = parseWidths(read(iniPath, "ColumnWidths"));
    return choices;
}

bool writeStartChoices(std::string_view iniPath, const UserChoices& choices) {
    std::vector<std::pair<std::string, std::string>> entries = {{"Region", choices.dataRegion}};
    // Closing the dialog without a language keeps the language remembered before.
    if (!choices.nameLanguage.empty()) {
        entries.emplace_back("Language", choices.nameLanguage);
    }
    return platform::writeProfileStrings(iniPath, choicesSection, entries);
}

bool writeWindowChoices(std::string_view iniPath, const UserChoices& choices) {
    std::vector<std::pair<std::string, std::string>> entries = {
        {"RateSource", std::to_string(choices.rateSource)},
        {"DisplayMode", std::to_string(choices.displayMode)},
        {"SortOrder", std::to_string(choices.sortOrder)},
        {"ColumnWidths", formatWidths(choices.columnWidths)},
    };
    if (choices.place) {
        entries.emplace_back("Window", formatPlace(*choices.place));
    }
    return platform::writeProfileStrings(iniPath, choicesSection, entries);
}

} // namespace pricewren
