#pragma once
// The private-profile rules over a settings file's text, as the Windows profile functions keep
// them: section and key names match without regard to ASCII case, names and values are trimmed
// of spaces and tabs, a value in one pair of quotes loses them, a key is looked for in the first
// section of its name only. Writing changes only the lines it must and keeps every other line,
// section and comment as it stands. Reading goes through the one INI reader (ini_reader.h).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pricewren {

// Values are read into a buffer of this size, terminating zero included: a longer value is cut
// (never inside a UTF-8 sequence).
inline constexpr std::size_t profileBufferSize = 10240;

// The value cut to what the buffer holds.
std::string cutToProfileBuffer(std::string_view value);

using ProfileEntries = std::vector<std::pair<std::string, std::string>>;

// Whether two section or key names are the same under the profile rules.
bool sameProfileName(std::string_view a, std::string_view b);

// The value of key in section; none when the file has no such key there.
std::optional<std::string> profileValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// Every key of the first section of that name, in file order, each key once (its first line), with
// its value as profileValue reads it. Empty when there is no such section or section is empty.
ProfileEntries profileSection(std::string_view text, std::string_view section);

// Whether the entry can be written so that it reads back as written: no line breaks anywhere, a
// section without "]", a key without "=" that does not start with "[", neither blank.
bool isWritableProfileEntry(std::string_view section, std::string_view key, std::string_view value);

// The text with key=value set in section: a key line of the section is replaced in place, a new
// key goes after the section's last non-blank line, a new section at the end of the text. The
// text's own line ends (CR LF or LF) are kept. The caller checks isWritableProfileEntry first.
std::string withProfileEntry(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value);

} // namespace pricewren
