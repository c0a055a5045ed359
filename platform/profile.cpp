// Private-profile files: "[section]" lines and "key=value" lines, names matched without regard
// to ASCII case, values trimmed of spaces and tabs.

#include "platform/platform.h"
#include "support/core/texts.h"

#include <mutex>
#include <vector>

namespace pricewren::platform {

namespace {

// Reads go through a buffer of this size, terminating zero included.
constexpr std::size_t profileBufferSize = 10240;

std::mutex profileMutex;

bool sameName(std::string_view a, std::string_view b) {
    return asciiLower(trimBlanks(a)) == asciiLower(trimBlanks(b));
}

struct Line {
    std::string_view text; // without its line break
    std::size_t begin = 0; // offset of the line in the file
    std::size_t end = 0;   // offset just past its line break
};

// The lines of a file; a UTF-8 byte order mark at its start is not part of the first line.
std::vector<Line> splitLines(std::string_view file) {
    std::vector<Line> lines;
    std::size_t pos = startsWith(file, "\xEF\xBB\xBF") ? 3 : 0;
    while (pos < file.size()) {
        const std::size_t newline = file.find('\n', pos);
        const std::size_t next = newline == std::string_view::npos ? file.size() : newline + 1;
        std::string_view text =
            file.substr(pos, (newline == std::string_view::npos ? file.size() : newline) - pos);
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        lines.push_back({text, pos, next});
        pos = next;
    }
    return lines;
}

// The name of a "[name]" line; nullopt for other lines.
std::optional<std::string_view> sectionName(std::string_view line) {
    const std::string_view trimmed = trimBlanks(line);
    if (trimmed.empty() || trimmed.front() != '[') {
        return std::nullopt;
    }
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trimBlanks(trimmed.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyLine{trimBlanks(line.substr(0, eq)), trimBlanks(line.substr(eq + 1))};
}

std::string_view withoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Cut to what the buffer holds, never in the middle of a UTF-8 sequence.
std::string cutToBuffer(std::string_view value) {
    constexpr std::size_t limit = profileBufferSize - 1;
    if (value.size() <= limit) {
        return std::string(value);
    }
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(value.substr(0, cut));
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

std::string readProfileString(std::string_view path, std::string_view section, std::string_view key,
                              std::string_view fallback) {
    std::optional<std::string> file;
    {
        std::lock_guard lock(profileMutex);
        file = readWholeFile(path);
    }
    if (file && !section.empty() && !key.empty()) {
        const std::string_view content = *file;
        bool inSection = false;
        for (const Line& line : splitLines(content)) {
            if (const auto name = sectionName(line.text)) {
                if (inSection) {
                    break; // the key is looked for in the first matching section only
                }
                inSection = sameName(*name, section);
                continue;
            }
            if (!inSection) {
                continue;
            }
            if (const auto pair = keyLine(line.text); pair && sameName(pair->key, key)) {
                return cutToBuffer(withoutQuotes(pair->value));
            }
        }
    }
    // Only the default's trailing blanks are dropped; leading ones stay, as Windows keeps them.
    const auto end = fallback.find_last_not_of(" \t");
    return cutToBuffer(end == std::string_view::npos ? std::string_view()
                                                     : fallback.substr(0, end + 1));
}

namespace {

// A line break would add lines of its own to the file; a ']' or '=' in a name could not be
// read back as written.
bool isWritableEntry(std::string_view section, std::string_view key, std::string_view value) {
    return !section.empty() && !key.empty() && !hasLineBreak(section) && !hasLineBreak(key) &&
           !hasLineBreak(value) && section.find(']') == std::string_view::npos &&
           key.find('=') == std::string_view::npos && key.front() != '[';
}

// The file's text with key=value set in section (names trimmed and checked by the caller).
std::string withEntry(const std::string& old, std::string_view section, std::string_view key,
                      std::string_view value) {
    const std::string_view content = old;
    const std::string eol = content.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const std::string entry = concatTexts({key, "=", value, eol});

    const std::vector<Line> lines = splitLines(content);
    std::optional<std::size_t> sectionStart; // index of the "[section]" line
    std::size_t insertAt = content.size();   // byte offset after the section's last entry
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (const auto name = sectionName(line.text)) {
            if (sectionStart) {
                break;
            }
            if (sameName(*name, section)) {
                sectionStart = i;
                insertAt = line.end;
            }
            continue;
        }
        if (!sectionStart) {
            continue;
        }
        if (const auto pair = keyLine(line.text); pair && sameName(pair->key, key)) {
            std::string updated = old.substr(0, line.begin);
            updated += concatTexts({key, "=", value});
            updated += old.substr(line.begin + line.text.size());
            return updated;
        }
        if (!trimBlanks(line.text).empty()) {
            insertAt = line.end;
        }
    }

    std::string updated;
    if (sectionStart) {
        updated = old.substr(0, insertAt);
        if (!updated.empty() && updated.back() != '\n') {
            updated += eol;
        }
        updated += entry;
        updated += old.substr(insertAt);
    } else {
        updated = old;
        if (!updated.empty() && updated.back() != '\n') {
            updated += eol;
        }
        updated += concatTexts({"[", section, "]", eol});
        updated += entry;
    }
    return updated;
}

} // namespace

bool writeProfileString(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view value) {
    return writeProfileStrings(path, section, {{std::string(key), std::string(value)}});
}

bool writeProfileStrings(std::string_view path, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
    section = trimBlanks(section);
    if (path.empty()) {
        return false;
    }
    for (const auto& [key, value] : entries) {
        if (!isWritableEntry(section, trimBlanks(key), value)) {
            return false;
        }
    }
    std::lock_guard lock(profileMutex);
    std::string text = readWholeFile(path).value_or(std::string());
    for (const auto& [key, value] : entries) {
        text = withEntry(text, section, trimBlanks(key), value);
    }
    return writeWholeFile(path, text);
}

} // namespace pricewren::platform
