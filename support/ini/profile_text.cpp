/*
 * Reads and edits INI-style settings text by the private-profile rules. Each lookup parses the
 * whole text with readIniLines under IniRules::Profile and narrows it to the first section whose
 * name matches. It then matches keys with sameProfileName and returns values stripped of one pair
 * of quotes and cut by cutToProfileBuffer. withProfileEntry walks the same parsed lines but copies
 * the original bytes around the one place it changes, so nothing else is rewritten. No state is
 * kept between calls.
 */
#include "support/ini/profile_text.h"

#include "support/core/texts.h"
#include "support/ini/ini_reader.h"

#include <unordered_set>

namespace pricewren {

namespace {

// Only a matching pair is removed, and only one pair: "'a'" gives a, while "\"a'" and a lone quote
// stay as they are, and "\"\"" gives an empty value.
std::string_view withoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string readValue(std::string_view stored) {
    return cutToProfileBuffer(withoutQuotes(stored));
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The lines of the first section named `section` (its header excluded); none when it is missing.
std::optional<std::vector<IniLine>> firstSection(const std::vector<IniLine>& lines,
                                                 std::string_view section) {
    std::optional<std::vector<IniLine>> found;
    for (const IniLine& line : lines) {
        if (line.kind == IniLineKind::Section) {
            // Any header after the match ends the section, even one of the same name, so a later
            // duplicate section is never read; lines before the first header belong to no section
            // and are skipped.
            if (found) {
                break;
            }
            if (sameProfileName(line.name, section)) {
                found.emplace();
            }
            continue;
        }
        if (found) {
            found->push_back(line);
        }
    }
    return found;
}

} // namespace

std::string cutToProfileBuffer(std::string_view value) {
    // One byte is kept for the terminating zero, so values of up to 10239 bytes come back whole.
    constexpr std::size_t limit = profileBufferSize - 1;
    if (value.size() <= limit) {
        return std::string(value);
    }
    // Never in the middle of a UTF-8 sequence.
    std::size_t cut = limit;
    // A byte of the form 10xxxxxx continues a sequence; stepping back until value[cut] is not one
    // makes the kept prefix end just before a sequence starts. For a three-byte character at
    // 10238..10240, value[10239] is a continuation byte, so 10238 bytes are kept.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(value.substr(0, cut));
}

bool sameProfileName(std::string_view a, std::string_view b) {
    a = trimBlanks(a);
    b = trimBlanks(b);
    if (a.size() != b.size()) {
        return false;
    }
    // Only A to Z are folded, so bytes outside ASCII, UTF-8 letters included, must match exactly;
    // " Key " and "key" match after trimming.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> profileValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
    // The test is on the untrimmed names; comparison against the file's names happens trimmed, in
    // sameProfileName.
    if (section.empty() || key.empty()) {
        return std::nullopt;
    }
    const auto lines = firstSection(readIniLines(text, IniRules::Profile), section);
    if (!lines) {
        return std::nullopt;
    }
    // The first line of the key wins; later lines of the same key in the section are never read.
    for (const IniLine& line : *lines) {
        if (line.kind == IniLineKind::Entry && sameProfileName(line.name, key)) {
            return readValue(line.value);
        }
    }
    return std::nullopt;
}

ProfileEntries profileSection(std::string_view text, std::string_view section) {
    ProfileEntries entries;
    if (section.empty()) {
        return entries; // as profileValue: no section of no name is ever looked for
    }
    const auto lines = firstSection(readIniLines(text, IniRules::Profile), section);
    if (!lines) {
        return entries;
    }
    // Keys seen so far, by the name they match under: a section of many keys is read in one
    // pass, not by comparing each key with every earlier one.
    std::unordered_set<std::string> seen;
    for (const IniLine& line : *lines) {
        if (line.kind != IniLineKind::Entry || line.name.empty()) {
            continue;
        }
        // Duplicates are found by the trimmed, lower-cased name, but each key is returned as
        // spelled in the file, so "Price" followed by "price " yields only "Price".
        if (seen.insert(asciiLower(trimBlanks(line.name))).second) {
            entries.emplace_back(std::string(line.name), readValue(line.value));
        }
    }
    return entries;
}

bool isWritableProfileEntry(std::string_view section, std::string_view key,
                            std::string_view value) {
    // Names are judged after trimming, as withProfileEntry will write them; the value is neither
    // trimmed nor checked for quotes.
    section = trimBlanks(section);
    key = trimBlanks(key);
    // A line break would add lines of its own to the file; a ']' or '=' in a name could not be
    // read back as written.
    return !section.empty() && !key.empty() && !hasLineBreak(section) && !hasLineBreak(key) &&
           !hasLineBreak(value) && section.find(']') == std::string_view::npos &&
           key.find('=') == std::string_view::npos && key.front() != '[';
}

std::string withProfileEntry(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value) {
    section = trimBlanks(section);
    key = trimBlanks(key);
    // One CR LF anywhere makes every added line end in CR LF; text without one, empty text
    // included, gets LF.
    const std::string eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const std::string entry = concatTexts({key, "=", value, eol});

    bool inSection = false;
    bool sectionFound = false;
    std::size_t insertAt = text.size(); // byte offset after the section's last non-blank line
    // Only the first section of the name is searched, as profileValue reads it, so a key present
    // only in a later duplicate section is added to the first one instead.
    for (const IniLine& line : readIniLines(text, IniRules::Profile)) {
        if (line.kind == IniLineKind::Section) {
            if (inSection) {
                break;
            }
            if (sameProfileName(line.name, section)) {
                inSection = sectionFound = true;
                // insertAt starts right after the header line, so a new key in an empty section
                // goes directly below its header.
                insertAt = line.end;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (line.kind == IniLineKind::Entry && sameProfileName(line.name, key)) {
            // Everything after the line's text is kept, so whatever ended the line stays; the key
            // is written in its trimmed spelling in place of the old one.
            std::string updated(text.substr(0, line.begin));
            updated += concatTexts({key, "=", value});
            updated += text.substr(line.begin + line.text.size());
            return updated;
        }
        // Comment lines move the insertion point too; only blank lines at the section's end stay
        // after the new entry.
        if (line.kind != IniLineKind::Blank) {
            insertAt = line.end;
        }
    }

    std::string updated;
    if (sectionFound) {
        updated = text.substr(0, insertAt);
        // When the chosen offset does not follow a line end (the text's last line had none), a
        // line end is added first so the entry starts a line of its own.
        if (!updated.empty() && updated.back() != '\n') {
            updated += eol;
        }
        updated += entry;
        updated += text.substr(insertAt);
    } else {
        // Without the section, a new header and the entry are appended at the end; empty text gets
        // no leading line end.
        updated = text;
        if (!updated.empty() && updated.back() != '\n') {
            updated += eol;
        }
        updated += concatTexts({"[", section, "]", eol});
        updated += entry;
    }
    return updated;
}

} // namespace pricewren
