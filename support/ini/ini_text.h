#pragma once
// IniText: an in-memory store of (section, key, value) entries in the order they were added.
// Names compare exactly (byte for byte, case-sensitive, untrimmed); trimming of spaces only
// decides whether a section or key is blank. Texts and files are read through the one INI reader
// (ini_reader.h) with its Plain rules. The process-wide cookie jar is one of these.

#include "support/ini/ini_reader.h"

#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

class IniText {
public:
    // Replaces the value of an existing (section, key) or appends a new entry; false, changing
    // nothing, when the section or key is blank.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    // Empty when there is no such entry or the section or key is blank.
    std::string getValue(std::string_view section, std::string_view key) const;
    // Without a key, removes the section's entries and its name; with one, only that key's
    // entries (the section name stays). False for a blank section.
    bool remove(std::string_view section);
    bool remove(std::string_view section, std::string_view key);
    void clearEntries(); // the section names stay
    int sectionCount() const;
    int entryCount() const;
    int entryCount(std::string_view section) const;
    int listSections(std::vector<std::string>& out) const;
    int listKeys(std::string_view section, std::vector<std::string>& out) const;
    bool loadFile(const std::string& path);
    // Writes every entry with the private-profile writer given; false for a blank path.
    bool saveToIniFile(const std::string& path,
                       bool (*writer)(std::string_view path, std::string_view section,
                                      std::string_view key, std::string_view value)) const;
    // Reads the text's lines (split at CR LF) and empties the caller's text.
    bool loadText(std::string& text);

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    void applyLines(std::string_view text, IniRules rules);

    std::vector<Entry> entries_;
    std::vector<std::string> sections_;
};

} // namespace pricewren
