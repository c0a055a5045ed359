/*
 * Checks the settings-file reader and writers against files written byte for byte into a temporary
 * folder. Each test writes the file through the fixture, then calls readProfileString,
 * writeProfileString or writeProfileStrings. It compares either the value returned or the whole
 * file text afterwards. Table-driven tests reuse the one path, so each case overwrites the file
 * before it runs, and the write table first deletes it.
 */
#include "platform/platform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace pricewren::platform {
namespace {

// Each test gets its own QTemporaryDir, which is removed with the fixture, so files never carry
// over between tests.
class ProfileTest : public ::testing::Test {
protected:
    std::string path() const { return dir_.filePath("Tarn.ini").toStdString(); }
    void writeFile(std::string_view content) const { ASSERT_TRUE(writeWholeFile(path(), content)); }
    // A missing file reads as "<missing>", which no expected text equals, so a call that left no
    // file fails the comparison.
    std::string fileText() const { return readWholeFile(path()).value_or("<missing>"); }

    QTemporaryDir dir_;
};

TEST_F(ProfileTest, ReadRules) {
    struct Case {
        const char* name;
        const char* file;
        const char* section;
        const char* key;
        const char* expected;
    };
    // The fallback "fallback" tells a key that was not found apart from one found with an empty
    // value. Lookups ignore case and surrounding blanks, and the first matching section and the
    // first matching key win.
    const Case cases[] = {
        {"plain", "[EX]\nTWD=4.35\n", "EX", "TWD", "4.35"},
        {"names ignore case", "[ex]\ntWd=1\n", "Ex", "TWD", "1"},
        {"blanks around names and value", "[ EX ]\n  TWD \t=  \t4.35 \t\n", "EX", "TWD", "4.35"},
        {"one pair of double quotes", "[EX]\nA=\" x y \"\n", "EX", "A", " x y "},
        {"one pair of single quotes", "[EX]\nA='\"z\"'\n", "EX", "A", "\"z\""},
        {"unpaired quote kept", "[EX]\nA=\"abc\n", "EX", "A", "\"abc"},
        {"equals sign inside the value", "[EX]\nA=a=b\n", "EX", "A", "a=b"},
        {"key of another section", "[A]\nK=1\n[B]\nX=2\n", "B", "K", "fallback"},
        {"first matching section", "[A]\nK=1\n[a]\nK=2\n", "A", "K", "1"},
        {"first matching key", "[A]\nK=1\nk=2\n", "A", "K", "1"},
        {"missing section", "[A]\nK=1\n", "EX", "K", "fallback"},
        {"crlf lines", "[EX]\r\nK=v\r\n", "EX", "K", "v"},
        {"byte order mark", "\xEF\xBB\xBF[EX]\nK=v\n", "EX", "K", "v"},
        {"empty value is found", "[EX]\nK=\n", "EX", "K", ""},
        {"utf-8 names and values", "[汇率]\n新台币=4.35\n", "汇率", "新台币", "4.35"},
        {"last line without break", "[EX]\nTime=2020/8/5", "EX", "Time", "2020/8/5"},
    };
    for (const Case& c : cases) {
        writeFile(c.file);
        EXPECT_EQ(readProfileString(path(), c.section, c.key, "fallback"), c.expected) << c.name;
    }
}

TEST_F(ProfileTest, MissingFileGivesTheFallback) {
    struct Case {
        const char* fallback;
        const char* expected;
    };
    // Trailing blanks of the default are dropped, leading ones kept.
    const Case cases[] = {
        {"无", "无"}, {"", ""}, {"0  \t", "0"}, {"  0", "  0"}, {" \t ", ""}, {" a b ", " a b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readProfileString(path(), "EX", "Time", c.fallback), c.expected)
            << '"' << c.fallback << '"';
    }
    // Without a fallback argument, a missing key reads as the empty string.
    EXPECT_EQ(readProfileString(path(), "EX", "Time"), "");
}

TEST_F(ProfileTest, ValuesAreCutToTheBuffer) {
    // A is 12000 bytes and comes back cut to 10239 bytes. B is exactly 10239 bytes and comes back
    // whole, so 10239 bytes is the most a value keeps.
    writeFile("[EX]\nA=" + std::string(12000, 'x') + "\nB=" + std::string(10239, 'y') + "\n");
    EXPECT_EQ(readProfileString(path(), "EX", "A"), std::string(10239, 'x'));
    EXPECT_EQ(readProfileString(path(), "EX", "B"), std::string(10239, 'y'));
    // A cut never splits a character: "é" is two bytes, and byte 10239 is the second of one.
    std::string accents;
    for (int i = 0; i < 6000; ++i) {
        accents += "é";
    }
    // 6000 two-byte characters make 12000 bytes, so the value runs past the limit and must be cut.
    writeFile("[EX]\nC=" + accents + "\n");
    const std::string cut = readProfileString(path(), "EX", "C");
    EXPECT_EQ(cut.size(), 10238u);
    EXPECT_EQ(cut, accents.substr(0, 10238));
}

TEST_F(ProfileTest, WriteRules) {
    struct Case {
        const char* name;
        const char* before; // nullptr: no file
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    // The replaced line takes the key name as passed, lower case here, while the section header
    // keeps its own spelling. A new key goes after the section's last entry, ahead of any blank
    // line before the next section.
    const Case cases[] = {
        {"new file", nullptr, "EX", "TWD", "4.35", "[EX]\nTWD=4.35\n"},
        {"value replaced in place, everything else kept",
         "; rates\n[A]\nk=1\n\n[EX]\nTWD=1\nUSD=2\n[Z]\nz=9\n", "ex", "twd", "5",
         "; rates\n[A]\nk=1\n\n[EX]\ntwd=5\nUSD=2\n[Z]\nz=9\n"},
        {"new key after the section's last entry", "[EX]\nA=1\n\n[Z]\nz=9\n", "EX", "B", "2",
         "[EX]\nA=1\nB=2\n\n[Z]\nz=9\n"},
        {"missing section appended", "[A]\nk=1", "EX", "Time", "2020/8/5",
         "[A]\nk=1\n[EX]\nTime=2020/8/5\n"},
        {"crlf file stays crlf", "[EX]\r\nA=1\r\n", "EX", "B", "2", "[EX]\r\nA=1\r\nB=2\r\n"},
        {"replacing keeps the line break", "[EX]\r\nA=1\r\nB=2\r\n", "EX", "A", "3",
         "[EX]\r\nA=3\r\nB=2\r\n"},
        {"empty section at the end", "[EX]\n", "EX", "A", "1", "[EX]\nA=1\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[EX]\nA=1\n", "EX", "A", "2",
         "\xEF\xBB\xBF[EX]\nA=2\n"},
    };
    for (const Case& c : cases) {
        // All cases share the path, so the file is removed first; a null before then really means
        // no file.
        QFile::remove(QString::fromStdString(path()));
        if (c.before != nullptr) {
            writeFile(c.before);
        }
        EXPECT_TRUE(writeProfileString(path(), c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(fileText(), c.after) << c.name;
        // Reading the key back shows the reader finds what the writer wrote.
        EXPECT_EQ(readProfileString(path(), c.section, c.key), c.value) << c.name;
    }
}

TEST_F(ProfileTest, WritesThatWouldAddLinesAreRefused) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each case would put a line break or an equals sign inside a name or value, or leave a name
    // empty.
    const Case cases[] = {
        {"EX", "A", "1\n[EVIL]\nB=2"},
        {"EX", "A\nB", "1"},
        {"EX]\n[B", "A", "1"},
        {"EX", "A=B", "1"},
        {"", "A", "1"},
        {"EX", "", "1"},
    };
    writeFile("[EX]\nA=0\n");
    for (const Case& c : cases) {
        EXPECT_FALSE(writeProfileString(path(), c.section, c.key, c.value)) << c.key;
    }
    // After every refused write, the file is byte for byte the one written before them.
    EXPECT_EQ(fileText(), "[EX]\nA=0\n");
}

TEST_F(ProfileTest, SeveralKeysAreWrittenTogetherOrNotAtAll) {
    writeFile("; head\r\n[EX]\r\nB=old\r\n[Other]\r\nC=3\r\n");
    // B exists as "B=old" and is replaced in place under the name "b". A and the trimmed " Time "
    // are new and follow in the order given, with the file's CR LF breaks.
    EXPECT_TRUE(
        writeProfileStrings(path(), "ex", {{"A", "1"}, {"b", "2"}, {" Time ", "2020/8/5"}}));
    EXPECT_EQ(fileText(), "; head\r\n[EX]\r\nb=2\r\nA=1\r\nTime=2020/8/5\r\n[Other]\r\nC=3\r\n");

    // One entry that cannot be written stops the whole set.
    EXPECT_FALSE(writeProfileStrings(path(), "EX", {{"A", "9"}, {"B", "9\n[EVIL]"}}));
    // A did not take the value 9 either, so the valid first entry was not written on its own.
    EXPECT_EQ(readProfileString(path(), "EX", "A"), "1");
    EXPECT_EQ(readProfileString(path(), "EX", "B"), "2");
}

TEST_F(ProfileTest, AFolderThatCannotBeWrittenLeavesTheFileAlone) {
    writeFile("[EX]\nA=0\n");
    // Only the folder loses its write permission; the file itself stays writable.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool written = writeProfileString(path(), "EX", "A", "1");
    // Permissions are given back before any skip or assertion, so QTemporaryDir can still delete
    // the folder.
    QFile::setPermissions(dir_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A root process ignores the folder's permissions, so the result proves nothing there.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes anywhere";
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(fileText(), "[EX]\nA=0\n");
}

} // namespace
} // namespace pricewren::platform
