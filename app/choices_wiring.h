#pragma once
// Puts the remembered choices back into the window at start and keeps them whenever the user
// changes one.

#include "app/user_choices.h"

namespace pricewren {

class MainWindow;

// The choices kept in the settings (defaults where nothing or damage is kept).
UserChoices loadUserChoices(const Settings& settings);

// Rate source, display mode, sort order, place and size (inside the current screen) and the
// column widths the user gave.
void restoreWindowChoices(MainWindow& window, const UserChoices& choices);

// What of those the window shows now, as they are kept: the place of its frame and the size of
// its client area (its normal client area when maximised).
UserChoices currentWindowChoices(MainWindow& window);

// From now on every change of those is written through the window's settings file (a burst of
// changes, as while dragging, once after it settles).
void keepWindowChoices(MainWindow& window);

// The start dialog's answer, written through the settings file.
void keepStartChoices(SettingsFile& settings, const std::string& dataRegion,
                      const std::string& nameLanguage);

} // namespace pricewren
