// The one INI reader: what each line is under each set of rules, and where it lies in the text.

#include "support/ini/ini_reader.h"
#include "support/ini/profile_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

// Copies an IniLine's kind, name and value into owned strings so whole results can be compared
// with the defaulted ==.
struct Seen {
    IniLineKind kind;
    std::string name;
    std::string value;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(std::string_view text, IniRules rules) {
    std::vector<Seen> out;
    for (const IniLine& line : readIniLines(text, rules)) {
        out.push_back({line.kind, std::string(line.name), std::string(line.value)});
    }
    return out;
}

// Short aliases keep each expected line in the case table on one row.
constexpr auto S = IniLineKind::Section;
constexpr auto E = IniLineKind::Entry;
constexpr auto B = IniLineKind::Blank;
constexpr auto O = IniLineKind::Other;

// Profile trims spaces and tabs and skips a byte order mark; Plain keeps spaces around keys and
// values, does not treat tabs as blank and keeps the mark; PlainCrLf ends a line only at CR LF.
TEST(IniReaderTest, LinesUnderEachRules) {
    struct Case {
        const char* name;
        std::string text;
        IniRules rules;
        std::vector<Seen> lines;
    };
    const Case cases[] = {
        {"profile trims names and values of blanks",
         "[ EX ]\n \tTWD \t= 4.35\t\n",
         IniRules::Profile,
         {{S, "EX", ""}, {E, "TWD", "4.35"}}},
        {"profile section ends at the first bracket",
         "[EX] ; note\n[open\n",
         IniRules::Profile,
         {{S, "EX", ""}, {O, "", ""}}},
        {"profile: an unclosed bracket with an equals sign is a key",
         "[a=b\n",
         IniRules::Profile,
         {{E, "[a", "b"}}},
        {"profile skips a byte order mark",
         "\xEF\xBB\xBF[EX]\r\nK=v\r\n",
         IniRules::Profile,
         {{S, "EX", ""}, {E, "K", "v"}}},
        {"profile blank lines with tabs", "\t \n", IniRules::Profile, {{B, "", ""}}},
        {"plain keeps spaces around key and value",
         "[s]\r\na = 1\nb=2",
         IniRules::Plain,
         {{S, "s", ""}, {E, "a ", " 1"}, {E, "b", "2"}}},
        {"plain drops the first and last character of a section line",
         "  [abc  \n[\n",
         IniRules::Plain,
         {{S, "ab", ""}, {S, "", ""}}},
        {"plain: tabs are not blanks", "\t\n", IniRules::Plain, {{O, "", ""}}},
        {"plain keeps a byte order mark", "\xEF\xBB\xBF[s]\n", IniRules::Plain, {{O, "", ""}}},
        {"crlf only: a lone LF stays inside the line",
         "[s]\r\nk=a\nb\r\n",
         IniRules::PlainCrLf,
         {{S, "s", ""}, {E, "k", "a\nb"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seen(c.text, c.rules), c.lines);
    }
}

// Offsets count the 3-byte byte order mark, and a line's end includes its break while text
// excludes it: "[EX]\r\n" spans 3 to 9, and "TWD=4.35\n" spans 9 to 18; a last line without a
// break ends at the text's size, and empty text yields no lines.
TEST(IniReaderTest, LinesKnowWhereTheyAre) {
    const std::string text = "\xEF\xBB\xBF[EX]\r\nTWD=4.35\nlast";
    const std::vector<IniLine> lines = readIniLines(text, IniRules::Profile);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].begin, 3u);
    EXPECT_EQ(lines[0].end, 9u);
    EXPECT_EQ(lines[0].text, "[EX]");
    EXPECT_EQ(lines[1].begin, 9u);
    EXPECT_EQ(lines[1].end, 18u);
    EXPECT_EQ(lines[2].text, "last");
    EXPECT_EQ(lines[2].end, text.size());
    EXPECT_TRUE(readIniLines("", IniRules::Profile).empty());
}

// Section and key names match without regard to case, surrounding quotes are removed, a key
// present with no value yields "" while an absent one yields nullopt, and the first matching line
// wins.
TEST(ProfileTextTest, SectionsAndValues) {
    const std::string text = "[Other]\nTWD=9\n[ex]\ntwd = \"4.35\"\nTWD=1\nHKD=\n[EX]\nUSD=2\n";
    EXPECT_EQ(profileValue(text, "EX", "TWD"), "4.35");
    EXPECT_EQ(profileValue(text, "EX", "HKD"), "");
    // Only the first section of a name is read.
    EXPECT_EQ(profileValue(text, "EX", "USD"), std::nullopt);
    EXPECT_EQ(profileSection(text, "Ex"),
              (ProfileEntries{{"twd", "4.35"}, {"HKD", ""}})); // each key once, its first line
    EXPECT_TRUE(profileSection(text, "Missing").empty());
    // A section without a name is never looked for, by key or as a whole.
    EXPECT_TRUE(profileSection("[]\nk=1\n", "").empty());
    EXPECT_EQ(profileValue("[]\nk=1\n", "", "k"), std::nullopt);
}

// Each case must leave every other line untouched: a replaced line takes the caller's key spelling
// and keeps its CR LF; a new key goes after the section's last entry, ahead of the blank line; a
// new section is appended after a line break is added where the text lacks one.
TEST(ProfileTextTest, WritingChangesOnlyItsLine) {
    struct Case {
        const char* name;
        const char* before;
        const char* key;
        const char* after;
    };
    const Case cases[] = {
        {"in place, other lines kept", "; c\r\n[EX]\r\nA=1\r\n[B]\r\nx=y\r\n", "a",
         "; c\r\n[EX]\r\na=v\r\n[B]\r\nx=y\r\n"},
        {"new key after the section's last line", "[EX]\nA=1\n\n[B]\n", "C",
         "[EX]\nA=1\nC=v\n\n[B]\n"},
        {"new section at the end", "[B]\nx=y", "C", "[B]\nx=y\n[EX]\nC=v\n"},
        {"empty text", "", "C", "[EX]\nC=v\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withProfileEntry(c.before, "EX", c.key, "v"), c.after);
    }
}

} // namespace
} // namespace pricewren
