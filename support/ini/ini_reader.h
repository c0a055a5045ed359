#pragma once
// The program's one reader of INI text: it cuts a text into lines and says what each line is (a
// section line, a key line, a blank line or something else), with the line's place in the text.
// Every INI text goes through it: the settings file (through the private-profile functions and
// the settings value), the endpoints file and IniText. What a name means (exact or without regard
// to case) is left to the caller; the two sets of line rules below are the only difference.

#include <cstddef>
#include <string_view>
#include <vector>

namespace pricewren {

enum class IniLineKind { Blank, Section, Entry, Other };

struct IniLine {
    IniLineKind kind = IniLineKind::Other;
    std::string_view text;  // the line without its line break
    std::size_t begin = 0;  // offset of the line in the text
    std::size_t end = 0;    // offset just past its line break (the text's size for the last line)
    std::string_view name;  // a section line: the section; a key line: the key
    std::string_view value; // a key line: the value
};

enum class IniRules {
    // The private-profile rules of the settings file: a UTF-8 byte order mark at the start is
    // skipped; lines end at LF (a CR before it is dropped); blanks are spaces and tabs; a section
    // line is "[name]" (the name ends at the first "]"); names and values are trimmed of blanks.
    Profile,
    // IniText's rules: lines end at LF (a CR before it is dropped); blanks are spaces only; a
    // trimmed line starting with "[" names the section between its first and last characters,
    // whatever they are; key and value are the untrimmed text around the first "=".
    Plain,
    // As Plain, but lines end only at CR LF (IniText::loadText).
    PlainCrLf,
};

std::vector<IniLine> readIniLines(std::string_view text, IniRules rules);

} // namespace pricewren
