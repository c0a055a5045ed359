#pragma once
// SettingsFile: Tarn.ini, read once into the settings value and written back through this one
// place. A write sets the keys of one section whose stored text differs from the new one, in one
// replacement of the file (a new file beside it, renamed over the name: a crash leaves the old
// file or the new one, and a name that is a symbolic link is replaced, never written through);
// every other line, section and comment stays as it is. Safe to use from any thread.

#include "settings/settings.h"

#include <mutex>
#include <string>
#include <string_view>

namespace pricewren {

// Where the settings file is: the data folder followed by "/Tarn.ini".
std::string settingsPath();

// The value of the file at path; a missing or unreadable file gives the defaults.
Settings readSettings(std::string_view path);

class SettingsFile {
public:
    // Reads the file once.
    explicit SettingsFile(std::string path);

    const std::string& path() const { return path_; }
    // The value as last read or written.
    Settings settings() const;

    // Sets the entries (key, value) of one section. False, and nothing written, when an entry
    // could not be read back as written (a line break, a "=" in a key, ...) or the file cannot
    // be replaced. Afterwards the value is what the file holds, written or not.
    bool write(std::string_view section, const ProfileEntries& entries);

private:
    std::string path_;
    mutable std::mutex mutex_;
    Settings settings_;
};

} // namespace pricewren
