/*
 * Tests IniText, an in-memory store of section, key and value strings. The tests cover setting,
 * reading, listing, removing, copying, parsing text and files, and saving through a
 * caller-supplied writer. The helpers keysOf and sectionsOf wrap the out-parameter listing calls,
 * and entriesOf walks sections and then keys to flatten the store in listing order, so a whole
 * store can be compared with one EXPECT_EQ. The load cases pin the line rule of loadText: lines
 * split only at CR LF, a line is trimmed before the bracket test, and an entry splits at its first
 * '=' with key and value left untrimmed. The file tests write real files into the temporary
 * directory under a name derived from each test's line.
 */
#include "support/ini/ini_text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace pricewren {
namespace {

// Returns a fresh vector so a test can compare the whole key list at once; listKeys itself fills a
// caller's vector.
std::vector<std::string> keysOf(const IniText& ini, std::string_view section) {
    std::vector<std::string> keys;
    ini.listKeys(section, keys);
    return keys;
}

// Same wrapper for listSections, so section order can be compared in one expression.
std::vector<std::string> sectionsOf(const IniText& ini) {
    std::vector<std::string> sections;
    ini.listSections(sections);
    return sections;
}

// entryCount stays 1 and "k" is listed once, so a second setValue on the same pair overwrites in
// place rather than appending.
TEST(IniTextTest, SettingTheSameKeyTwiceReplacesTheValue) {
    IniText ini;
    EXPECT_TRUE(ini.setValue("h", "k", "1"));
    EXPECT_TRUE(ini.setValue("h", "k", "2"));
    EXPECT_EQ(ini.entryCount(), 1);
    EXPECT_EQ(ini.getValue("h", "k"), "2");
    EXPECT_EQ(keysOf(ini, "h"), std::vector<std::string>{"k"});
}

// A name that is empty or made only of spaces counts as blank in either position; setValue then
// fails and registers nothing, as sectionCount 0 shows.
TEST(IniTextTest, BlankNamesAreRefused) {
    struct Case {
        const char* section;
        const char* key;
    };
    const Case cases[] = {{"   ", "k"}, {"", "k"}, {"h", ""}, {"h", "  "}, {" ", " "}};
    for (const Case& c : cases) {
        // The loop repeats the same assertions, so the trace labels a failure with the case that
        // caused it.
        SCOPED_TRACE(std::string("[") + c.section + "] " + c.key);
        IniText ini;
        EXPECT_FALSE(ini.setValue(c.section, c.key, "v"));
        EXPECT_EQ(ini.entryCount(), 0);
        EXPECT_EQ(ini.sectionCount(), 0);
        EXPECT_EQ(ini.getValue(c.section, c.key), "");
    }
    IniText ini;
    // remove applies the same blank-name refusal, with or without a key.
    EXPECT_FALSE(ini.remove("  "));
    EXPECT_FALSE(ini.remove("", "k"));
}

// Lookups neither fold case nor trim: "Key", "key" and " key" are three keys of "h", and "H" is a
// separate section, giving 4 entries with 3 in "h".
TEST(IniTextTest, NamesCompareExactly) {
    IniText ini;
    ini.setValue("h", "Key", "upper");
    ini.setValue("h", "key", "lower");
    ini.setValue("h", " key", "spaced");
    ini.setValue("H", "key", "other section");
    EXPECT_EQ(ini.entryCount(), 4);
    EXPECT_EQ(ini.entryCount("h"), 3);
    EXPECT_EQ(ini.getValue("h", "Key"), "upper");
    EXPECT_EQ(ini.getValue("h", "key"), "lower");
    EXPECT_EQ(ini.getValue("h", " key"), "spaced");
    EXPECT_EQ(ini.getValue("H", "key"), "other section");
    EXPECT_EQ(ini.getValue("h", "KEY"), "");
    EXPECT_EQ(ini.getValue("missing", "key"), "");
    // Sections are listed in the order they were first added, so "h" comes before "H".
    EXPECT_EQ(sectionsOf(ini), (std::vector<std::string>{"h", "H"}));
}

// Setting "z" again in "b" does not move it to the end, and "b" keeps its first place among the
// sections.
TEST(IniTextTest, KeysAndSectionsKeepTheOrderOfAdding) {
    IniText ini;
    ini.setValue("b", "z", "1");
    ini.setValue("a", "y", "2");
    ini.setValue("b", "x", "3");
    ini.setValue("b", "z", "4");
    EXPECT_EQ(sectionsOf(ini), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(keysOf(ini, "b"), (std::vector<std::string>{"z", "x"}));
    // The vector starts with stale strings to show that listKeys empties it before filling it and
    // returns how many keys it wrote; an unknown section yields 0 and an empty vector.
    std::vector<std::string> out{"stale", "values", "here"};
    EXPECT_EQ(ini.listKeys("a", out), 1);
    EXPECT_EQ(out, std::vector<std::string>{"y"});
    EXPECT_EQ(ini.listKeys("none", out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(IniTextTest, RemoveWithAndWithoutKey) {
    IniText ini;
    ini.setValue("s", "a", "1");
    ini.setValue("t", "a", "2");
    ini.setValue("s", "b", "3");

    // Removing with a key drops one entry. Once both are gone, "s" has no entries but is still
    // listed.
    EXPECT_TRUE(ini.remove("s", "a"));
    EXPECT_TRUE(ini.remove("s", "b"));
    EXPECT_EQ(ini.entryCount("s"), 0);
    // The section name outlives its last key.
    EXPECT_EQ(sectionsOf(ini), (std::vector<std::string>{"s", "t"}));

    ini.setValue("t", "b", "4");
    // Removing with no key drops the section name together with its keys, while the empty "s"
    // stays. Removing a section that never existed still reports true.
    EXPECT_TRUE(ini.remove("t"));
    EXPECT_EQ(ini.entryCount(), 0);
    EXPECT_EQ(sectionsOf(ini), std::vector<std::string>{"s"});
    EXPECT_TRUE(ini.remove("never there"));
}

TEST(IniTextTest, ClearEntriesKeepsSectionNames) {
    IniText ini;
    ini.setValue("s", "a", "1");
    ini.setValue("t", "a", "1");
    // Entries go but both section names remain, so sectionCount stays 2.
    ini.clearEntries();
    EXPECT_EQ(ini.entryCount(), 0);
    EXPECT_EQ(ini.sectionCount(), 2);
    // No entry has the section any more, so it is listed a second time when it gets one again.
    ini.setValue("s", "a", "2");
    EXPECT_EQ(ini.sectionCount(), 3);
}

TEST(IniTextTest, CopyIsIndependent) {
    IniText original;
    original.setValue("s", "k", "1");
    // Changing and adding entries in the copy leaves the original's value and count unchanged, so
    // the two share no entries.
    IniText copy = original;
    copy.setValue("s", "k", "2");
    copy.setValue("s", "j", "3");
    EXPECT_EQ(original.getValue("s", "k"), "1");
    EXPECT_EQ(original.entryCount(), 1);
    EXPECT_EQ(copy.getValue("s", "k"), "2");
}

// One flattened entry. The defaulted == lets vectors of entries compare, and PrintTo lets gtest
// print a failing entry as "[s] k=v".
struct Entry {
    std::string section, key, value;
    bool operator==(const Entry&) const = default;
};

// gtest finds this overload by argument-dependent lookup because it lives in Entry's namespace.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << "[" << e.section << "] " << e.key << "=" << e.value;
}

// Order follows sectionsOf and then keysOf, so the result shows both section order and key order.
std::vector<Entry> entriesOf(const IniText& ini) {
    std::vector<Entry> all;
    for (const std::string& section : sectionsOf(ini)) {
        for (const std::string& key : keysOf(ini, section)) {
            all.push_back({section, key, ini.getValue(section, key)});
        }
    }
    return all;
}

// One loadText case: a trace label, the input text, the expected return value and the expected
// flattened store.
struct LoadCase {
    const char* name;
    std::string text;
    bool result;
    std::vector<Entry> entries;
};

// Worked examples: "[" has one character, so dropping the first and last leaves an empty section
// and "k=v" is refused. In the LF case, "[s]\nk=v" is a single line that starts with '[', so the
// section becomes "s]\nk=". Empty text is the only case here that returns false.
const LoadCase kLoadCases[] = {
    {"keys and values are not trimmed",
     "[s]\r\na = 1\r\nb=2",
     true,
     {{"s", "a ", " 1"}, {"s", "b", "2"}}},
    {"lines before the first section are dropped", "x=1\r\n[s]\r\ny=2", true, {{"s", "y", "2"}}},
    {"the line is trimmed before the section test",
     "   [sec]   \r\n  k=v  ",
     true,
     {{"sec", "k", "v"}}},
    {"first and last characters are dropped whatever they are",
     "[ab\r\nk=v",
     true,
     {{"a", "k", "v"}}},
    {"a lone bracket gives an empty section", "[s]\r\n[\r\nk=v", true, {}},
    {"value keeps later equals signs", "[s]\r\nk==a=b", true, {{"s", "k", "=a=b"}}},
    {"blank key is refused", "[s]\r\n =v\r\nok=1", true, {{"s", "ok", "1"}}},
    {"lines without equals sign are ignored",
     "[s]\r\n; note\r\nk=v\r\n   \r\n",
     true,
     {{"s", "k", "v"}}},
    {"later value wins",
     "[s]\r\nk=1\r\n[t]\r\nk=x\r\n[s]\r\nk=2",
     true,
     {{"s", "k", "2"}, {"t", "k", "x"}}},
    {"only CR LF ends a line", "[s]\nk=v\r\nj=w", true, {{"s]\nk=", "j", "w"}}},
    {"empty text has no line", "", false, {}},
};

// Each case copies its text because loadText leaves the string it is given empty, as the second
// check requires.
TEST(IniTextTest, LoadTextLineRule) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        IniText ini;
        std::string text = c.text;
        EXPECT_EQ(ini.loadText(text), c.result);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(entriesOf(ini), c.entries);
    }
}

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's source line goes into the file name, so no two tests in this fixture share a
        // file.
        path_ = (std::filesystem::temp_directory_path() /
                 ("pricewren_ini_" +
                  std::to_string(::testing::UnitTest::GetInstance()->current_test_info()->line()) +
                  ".txt"))
                    .string();
    }
    // std::filesystem::remove reports a missing file by returning false, so TearDown works even
    // when nothing was written.
    void TearDown() override { std::filesystem::remove(path_); }
    // Binary mode makes "\n" and "\r\n" reach the file byte for byte, which the line-end test
    // depends on.
    void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string path_;
};

TEST_F(IniFileTest, LoadFileAcceptsBothLineEndsAndALastLineWithoutOne) {
    // Unlike loadText, loadFile accepts both LF and CR LF endings, and it reads the last line even
    // though it has no line end.
    write("[s]\nlf=1\r\ncrlf=2\r\n[t]\nlast=3");
    IniText ini;
    EXPECT_TRUE(ini.loadFile(path_));
    EXPECT_EQ(entriesOf(ini),
              (std::vector<Entry>{{"s", "lf", "1"}, {"s", "crlf", "2"}, {"t", "last", "3"}}));
}

TEST_F(IniFileTest, UnopenableFileLeavesTheStoreAlone) {
    const std::string folder = path_ + ".folder";
    std::filesystem::create_directory(folder);
    // The three inputs are a missing file, a directory and an empty path. In each case loadFile
    // fails and the entry set beforehand survives.
    const std::string unopenable[] = {path_ + ".missing", folder, ""};
    for (const std::string& path : unopenable) {
        SCOPED_TRACE(path);
        IniText ini;
        ini.setValue("s", "k", "v");
        EXPECT_FALSE(ini.loadFile(path));
        EXPECT_EQ(entriesOf(ini), (std::vector<Entry>{{"s", "k", "v"}}));
    }
    std::filesystem::remove(folder);
}

// One recorded writer call. gWritten is global because the writer receives only the path, section,
// key and value.
struct Written {
    std::string path, section, key, value;
    bool operator==(const Written&) const = default;
};
std::vector<Written> gWritten;

// Returns false on purpose: the save test then shows that saveToIniFile still writes every entry
// and reports true.
bool recordingWriter(std::string_view path, std::string_view section, std::string_view key,
                     std::string_view value) {
    gWritten.push_back(
        {std::string(path), std::string(section), std::string(key), std::string(value)});
    return false; // the answer must not stop the save
}

TEST(IniTextSaveTest, WritesEveryEntryInOrder) {
    IniText ini;
    ini.setValue("s", "a", "1");
    ini.setValue("t", "b", "2");
    ini.setValue("s", "c", "3");
    // gWritten outlives each test, so it is emptied before the save under test.
    gWritten.clear();
    EXPECT_TRUE(ini.saveToIniFile("/x/Tarn.ini", recordingWriter));
    // Calls follow the order in which entries were added, not grouped by section (s, t, s), and
    // each call gets the same path.
    EXPECT_EQ(gWritten, (std::vector<Written>{{"/x/Tarn.ini", "s", "a", "1"},
                                              {"/x/Tarn.ini", "t", "b", "2"},
                                              {"/x/Tarn.ini", "s", "c", "3"}}));
}

TEST(IniTextSaveTest, RefusesABlankPathOrNoWriter) {
    IniText ini;
    ini.setValue("s", "a", "1");
    gWritten.clear();
    // An empty path, a path of spaces and a null writer are each refused before any write happens.
    EXPECT_FALSE(ini.saveToIniFile("", recordingWriter));
    EXPECT_FALSE(ini.saveToIniFile("   ", recordingWriter));
    EXPECT_FALSE(ini.saveToIniFile("/x/Tarn.ini", nullptr));
    EXPECT_TRUE(gWritten.empty());
}

} // namespace
} // namespace pricewren
