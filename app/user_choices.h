#pragma once
// The user's choices kept between starts, in a section of their own ("Choices") of Tarn.ini:
// the data region and name language of the start dialog, the rate source, the display mode,
// the sort order, the window's place and size and the widths the user gave the list's columns.
// They are part of the settings value (settings/settings.h, which also reads and writes the
// value texts); other sections of the file are left as they are, and a missing or damaged value
// reads as its default.

#include "settings/settings.h"
#include "settings/settings_file.h"

#include <string>
#include <vector>

namespace pricewren {

// The choices of the settings; regionNames are the data regions the dialog offers (another name
// is damaged and reads as none).
UserChoices readUserChoices(const Settings& settings, const std::vector<std::string>& regionNames);

// The two parts are written at different times: the start dialog's answer once, the window's
// state whenever it changes.
ProfileEntries startChoiceEntries(const UserChoices& choices);
ProfileEntries windowChoiceEntries(const UserChoices& choices);
bool writeStartChoices(SettingsFile& settings, const UserChoices& choices);
bool writeWindowChoices(SettingsFile& settings, const UserChoices& choices);

} // namespace pricewren
