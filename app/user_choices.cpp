/*
 * Turns the remembered choices of the settings into a checked value and into the entries of the
 * "Choices" section, in two parts that are written at different times.
 */
#include "app/user_choices.h"

#include <algorithm>

namespace pricewren {

UserChoices readUserChoices(const Settings& settings, const std::vector<std::string>& regionNames) {
    UserChoices choices = settings.choices;
    // A remembered region that the dialog no longer offers is cleared, so it reads as no region at
    // all.
    if (std::find(regionNames.begin(), regionNames.end(), choices.dataRegion) ==
        regionNames.end()) {
        choices.dataRegion.clear();
    }
    return choices;
}

ProfileEntries startChoiceEntries(const UserChoices& choices) {
    // The region entry is written even when it is empty.
    ProfileEntries entries = {{"Region", choices.dataRegion}};
    // Closing the dialog without a language keeps the language remembered before.
    if (!choices.nameLanguage.empty()) {
        entries.emplace_back("Language", choices.nameLanguage);
    }
    return entries;
}

ProfileEntries windowChoiceEntries(const UserChoices& choices) {
    ProfileEntries entries = {
        {"RateSource", std::to_string(choices.rateSource)},
        {"DisplayMode", std::to_string(choices.displayMode)},
        {"SortOrder", std::to_string(choices.sortOrder)},
        {"ColumnWidths", formatWidths(choices.columnWidths)},
    };
    // Without a known place no "Window" entry is written.
    if (choices.place) {
        entries.emplace_back("Window", formatPlace(*choices.place));
    }
    return entries;
}

bool writeStartChoices(SettingsFile& settings, const UserChoices& choices) {
    return settings.write(choicesSection, startChoiceEntries(choices));
}

bool writeWindowChoices(SettingsFile& settings, const UserChoices& choices) {
    return settings.write(choicesSection, windowChoiceEntries(choices));
}

} // namespace pricewren
