// Private-profile files: the file's text read and written whole, under the profile rules of
// support/ini (profile_text.h), which reads through the program's one INI reader.

#include "platform/platform.h"
#include "support/ini/profile_text.h"

#include <mutex>
#include <vector>

namespace pricewren::platform {

namespace {

std::mutex profileMutex;

// Only the default's trailing blanks are dropped; leading ones stay, as Windows keeps them. It is
// cut to the buffer like a stored value.
std::string fallbackValue(std::string_view fallback) {
    const auto end = fallback.find_last_not_of(" \t");
    return cutToProfileBuffer(end == std::string_view::npos ? std::string_view()
                                                            : fallback.substr(0, end + 1));
}

} // namespace

std::string readProfileString(std::string_view path, std::string_view section, std::string_view key,
                              std::string_view fallback) {
    std::optional<std::string> file;
    {
        std::lock_guard lock(profileMutex);
        file = readWholeFile(path);
    }
    if (file) {
        if (std::optional<std::string> value = profileValue(*file, section, key)) {
            return std::move(*value);
        }
    }
    return fallbackValue(fallback);
}

bool writeProfileString(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view value) {
    return writeProfileStrings(path, section, {{std::string(key), std::string(value)}});
}

bool writeProfileStrings(std::string_view path, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
    if (path.empty()) {
        return false;
    }
    for (const auto& [key, value] : entries) {
        if (!isWritableProfileEntry(section, key, value)) {
            return false;
        }
    }
    std::lock_guard lock(profileMutex);
    std::string text = readWholeFile(path).value_or(std::string());
    for (const auto& [key, value] : entries) {
        text = withProfileEntry(text, section, key, value);
    }
    return writeWholeFile(path, text);
}

} // namespace pricewren::platform
