/*
 * Keeps (section, key, value) entries in a flat vector in the order they were added, next to a
 * list of section names in the order first seen; every lookup scans linearly and compares names
 * exactly. Loading parses with readIniLines and feeds each entry line through setValue, so blank
 * names are dropped and a repeated key keeps its last value. Removing a section drops its name
 * from the list, while clearing the entries or removing one key leaves the section names in place.
 */
#include "support/ini/ini_text.h"

#include "support/core/texts.h"
#include "support/ini/ini_reader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pricewren {

namespace {

bool isBlank(std::string_view name) {
    return trimSpaces(name).empty();
}

} // namespace

bool IniText::setValue(std::string_view section, std::string_view key, std::string_view value) {
    if (isBlank(section) || isBlank(key)) {
        return false;
    }
    // sections_ grows only when no entry yet uses this section, so the name is appended with the
    // section's first entry.
    bool sectionKnown = false;
    for (Entry& entry : entries_) {
        if (entry.section != section) {
            continue;
        }
        sectionKnown = true;
        if (entry.key == key) {
            entry.value.assign(value);
            return true;
        }
    }
    entries_.push_back(Entry{std::string(section), std::string(key), std::string(value)});
    if (!sectionKnown) {
        sections_.emplace_back(section);
    }
    return true;
}

std::string IniText::getValue(std::string_view section, std::string_view key) const {
    if (isBlank(section) || isBlank(key)) {
        return {};
    }
    for (const Entry& entry : entries_) {
        if (entry.section == section && entry.key == key) {
            return entry.value;
        }
    }
    return {};
}

bool IniText::remove(std::string_view section) {
    if (isBlank(section)) {
        return false;
    }
    // Both the entries and the name go; when nothing matches, nothing changes but the answer is
    // still true.
    std::erase_if(entries_, [&](const Entry& entry) { return entry.section == section; });
    std::erase_if(sections_, [&](const std::string& name) { return name == section; });
    return true;
}

bool IniText::remove(std::string_view section, std::string_view key) {
    if (isBlank(section)) {
        return false;
    }
    // An empty key passes the check and matches only entries with an empty key, which setValue
    // never stores.
    std::erase_if(entries_,
                  [&](const Entry& entry) { return entry.section == section && entry.key == key; });
    return true;
}

void IniText::clearEntries() {
    entries_.clear();
}

int IniText::sectionCount() const {
    return static_cast<int>(sections_.size());
}

int IniText::entryCount() const {
    return static_cast<int>(entries_.size());
}

int IniText::entryCount(std::string_view section) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [&](const Entry& e) { return e.section == section; }));
}

int IniText::listSections(std::vector<std::string>& out) const {
    out = sections_;
    return static_cast<int>(out.size());
}

int IniText::listKeys(std::string_view section, std::vector<std::string>& out) const {
    out.clear();
    for (const Entry& entry : entries_) {
        if (entry.section == section) {
            out.push_back(entry.key);
        }
    }
    return static_cast<int>(out.size());
}

bool IniText::loadFile(const std::string& path) {
    // A folder opens like a file here but has no lines to read: it is no file to load.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // The whole file is read as raw bytes; the Plain rules then split it at LF and drop a CR
    // before it.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    applyLines(text, IniRules::Plain);
    return true;
}

bool IniText::saveToIniFile(const std::string& path,
                            bool (*writer)(std::string_view path, std::string_view section,
                                           std::string_view key, std::string_view value)) const {
    if (removeAll(path, " ").empty() || writer == nullptr) {
        return false;
    }
    // The writer's answers are not looked at: one entry that fails does not stop the rest.
    for (const Entry& entry : entries_) {
        writer(path, entry.section, entry.key, entry.value);
    }
    return true;
}

bool IniText::loadText(std::string& text) {
    // Moving the text out before the empty check leaves the caller's string empty even when false
    // is returned.
    const std::string source = std::move(text);
    text.clear();
    if (source.empty()) {
        return false;
    }
    applyLines(source, IniRules::PlainCrLf);
    return true;
}

void IniText::applyLines(std::string_view text, IniRules rules) {
    // Entries before the first section line have the empty section, which setValue refuses.
    std::string_view currentSection;
    // currentSection views the text, which lives for the whole loop. A section line replaces it,
    // so under the Plain rules the entries after "[]" get the empty section and setValue drops
    // them.
    for (const IniLine& line : readIniLines(text, rules)) {
        if (line.kind == IniLineKind::Section) {
            currentSection = line.name;
        } else if (line.kind == IniLineKind::Entry) {
            setValue(currentSection, line.name, line.value);
        }
    }
}

} // namespace pricewren
