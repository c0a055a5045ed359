#include "settings/settings_file.h"

#include "platform/platform.h"
#include "support/core/texts.h"

namespace pricewren {

namespace {

// Every SettingsFile of the process writes through this lock: two writers of one file never
// read the same old text and lose each other's keys.
std::mutex writeMutex;

std::string fileText(std::string_view path) {
    return platform::readWholeFile(path).value_or(std::string());
}

} // namespace

std::string settingsPath() {
    return concatTexts({platform::dataFolder(), "/", settingsFileName});
}

Settings readSettings(std::string_view path) {
    return parseSettings(fileText(path));
}

SettingsFile::SettingsFile(std::string path)
    : path_(std::move(path)), settings_(readSettings(path_)) {}

Settings SettingsFile::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

bool SettingsFile::write(std::string_view section, const ProfileEntries& entries) {
    if (path_.empty()) {
        return false;
    }
    for (const auto& [key, value] : entries) {
        if (!isWritableProfileEntry(section, key, value)) {
            return false;
        }
    }
    std::lock_guard writing(writeMutex);
    const std::string old = fileText(path_);
    std::string text = old;
    for (const auto& [key, value] : entries) {
        if (profileValue(text, section, key) != value) {
            text = withProfileEntry(text, section, key, value);
        }
    }
    const bool written = text == old || platform::writeWholeFile(path_, text);
    // What the file now holds, whatever the write did.
    Settings now = parseSettings(written ? text : fileText(path_));
    std::lock_guard lock(mutex_);
    settings_ = std::move(now);
    return written;
}

} // namespace pricewren
