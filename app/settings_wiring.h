#pragma once
// The settings of a window: Tarn.ini read once, when the window is wired (or handed in by the
// program's start), and kept with the window for every feature that needs a part of it; every
// write goes through the same SettingsFile.

#include "settings/settings_file.h"

#include <memory>

class QObject;

namespace pricewren {

// Gives the window the settings it works with (the program's start reads the file once and hands
// it in here before wiring the features).
void attachSettings(QObject& window, std::shared_ptr<SettingsFile> settings);

// The settings the window works with; the first call on a window without any reads the file at
// settingsPath() once.
std::shared_ptr<SettingsFile> windowSettings(QObject& window);

} // namespace pricewren
