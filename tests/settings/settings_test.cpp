// The settings value read from Tarn.ini and its one writer: every part of the file, old files and
// unknown lines kept, keys without regard to case, the file read once.

#include "settings/settings_file.h"
#include "tests/fakes/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

// Fixture giving every test its own fresh folder from freshFolder("settings"). TearDown makes the
// folder writable before removing it, because one test below makes it read-only and remove_all
// must still be able to delete what it holds.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { folder = testing::freshFolder("settings"); }
    void TearDown() override {
        testing::makeFolderWritable(folder);
        std::filesystem::remove_all(folder);
    }
    // Path of Tarn.ini inside the test folder, as the string that SettingsFile and readSettings
    // take.
    std::string ini() const { return (folder / "Tarn.ini").string(); }
    std::string fileText() const {
        return std::filesystem::exists(ini()) ? testing::readBytes(ini()) : "<none>";
    }
    // Writes the text as given, so CR LF endings and multi-byte values reach the file unchanged.
    void writeFile(const std::string& text) const { testing::writeBytes(ini(), text); }

    std::filesystem::path folder;
};

// One text exercises the whole parse: section names in other cases ([ex], [CHOICES], [watch]), key
// names in other cases, CR LF endings, a comment line and an unknown section that must be ignored.
TEST_F(SettingsTest, EveryPartOfTheFileIsRead) {
    // Spaces around "=" ("DROPPERCENT = 25") and around a value ("HomeCurrency= hkd ") are
    // trimmed, as the expectations below show.
    const Settings settings =
        parseSettings("; written by hand\r\n"
                      "[ex]\r\ntwd = 4.52\r\nHKD=\r\nVND=3,456.78\r\ntime=2020/8/5\r\n"
                      "[CHOICES]\r\nregion=日本\r\nLanguage=英文\r\nRateSource=3\r\n"
                      "DisplayMode=2\r\nSortOrder=0\r\nWindow=10,20,800,600,1\r\n"
                      "ColumnWidths=3:250\r\nHomeCurrency= hkd \r\nCardFeePercent=1.5\r\n"
                      "ExcludedRegions=RU,AR\r\n"
                      "[watch]\r\ncheckhours=0.5\r\nDROPPERCENT = 25\r\n"
                      "[Unknown]\r\nkey=value\r\n");
    EXPECT_EQ(settings.rates.rate("TWD"), "4.52");
    // HKD is present with an empty value. It is still one of the three texts counted below, so ""
    // here does not mean absent, and the lower-case lookup still finds the key.
    EXPECT_EQ(settings.rates.rate("hkd"), "");
    EXPECT_EQ(settings.rates.rate("VND"), "3,456.78"); // the text as stored, not a number
    // A rate that never appears also reads as "", just like the empty HKD.
    EXPECT_EQ(settings.rates.rate("USD"), "");
    EXPECT_EQ(settings.rates.updateTime, "2020/8/5");
    EXPECT_EQ(settings.rates.texts.size(), 3u); // the time is not a rate
    // Multi-byte values are kept byte for byte.
    EXPECT_EQ(settings.choices.dataRegion, "日本");
    EXPECT_EQ(settings.choices.nameLanguage, "英文");
    EXPECT_EQ(settings.choices.rateSource, 3);
    EXPECT_EQ(settings.choices.displayMode, 2);
    EXPECT_EQ(settings.choices.sortOrder, 0);
    ASSERT_TRUE(settings.choices.place.has_value());
    // The five window numbers come back out of formatPlace exactly as they were written.
    EXPECT_EQ(formatPlace(*settings.choices.place), "10,20,800,600,1");
    // "3:250" becomes one map entry: column 3 with width 250.
    EXPECT_EQ(settings.choices.columnWidths, (std::map<int, int>{{3, 250}}));
    // Kept as text: the landed-cost rules read them and say what they could not take.
    EXPECT_EQ(settings.choices.homeCurrency, "hkd");
    EXPECT_EQ(settings.choices.cardFeePercent, "1.5");
    EXPECT_EQ(settings.choices.excludedRegions, "RU,AR");
    // Fractions of an hour are accepted, here half an hour.
    EXPECT_EQ(settings.watch.checkHours, 0.5);
    EXPECT_EQ(settings.watch.dropPercent, 25);
}

// RateSource is 4 when the key is missing or names no source. The values 0, 1, 3 and 4 are kept as
// written.
TEST_F(SettingsTest, ANewFileStartsWithTheEuroReferenceRatesAndAChoiceIsKept) {
    // A file text paired with the source that must come out of it.
    struct Case {
        const char* text;
        int rateSource;
    };
    const Case cases[] = {
        {"", 4},                                // a new file
        {"[EX]\nTWD=4.52\nTime=2020/8/5\n", 4}, // an older file without the choice
        {"[Choices]\nRateSource=1\n", 1},       // the sites keep their numbers
        {"[Choices]\nRateSource=0\n", 0},
        {"[Choices]\nRateSource=3\n", 3},
        {"[Choices]\nRateSource=4\n", 4},
        {"[Choices]\nRateSource=5\n", 4}, // no such source
    };
    for (const Case& c : cases) {
        // Labels any failure with the file text of the case.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseSettings(c.text).choices.rateSource, c.rateSource);
    }
}

// The expectations compare against a default-constructed Settings, so the defaults are whatever
// that type holds. Because the empty text gives 4 in the test above, its rateSource is 4.
TEST_F(SettingsTest, MissingAndDamagedValuesKeepTheirDefaults) {
    const Settings defaults;
    struct Case {
        const char* name;
        const char* text;
    };
    // The damage includes an unknown language (which comes out as "", not as the word), a window
    // width of 0 (which leaves no place), and "3:250,99:10" (which leaves the map empty). So one
    // bad pair discards the whole list, even the valid 3:250. The decimal comma "1,5" counts as
    // damage, and keys under an unknown section are ignored.
    const Case cases[] = {
        {"no file text", ""},
        {"damaged watch and choices",
         "[Watch]\nCheckHours=-1\nDropPercent=ten\n"
         "[Choices]\nLanguage=klingon\nRateSource=7\nDisplayMode=-1\nSortOrder=two\n"
         "Window=10,10,0,300,0\nColumnWidths=3:250,99:10\n"},
        {"numbers with a decimal comma are damage", "[Watch]\nCheckHours=1,5\nDropPercent=nan\n"},
        {"keys of another section", "[Other]\nCheckHours=1\nTWD=4\nRateSource=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Settings settings = parseSettings(c.text);
        EXPECT_EQ(settings.watch.checkHours, defaults.watch.checkHours);
        EXPECT_EQ(settings.watch.dropPercent, defaults.watch.dropPercent);
        // An unknown language gives "" rather than a default name.
        EXPECT_EQ(settings.choices.nameLanguage, "");
        EXPECT_EQ(settings.choices.rateSource, defaults.choices.rateSource);
        EXPECT_EQ(settings.choices.displayMode, defaults.choices.displayMode);
        EXPECT_EQ(settings.choices.sortOrder, defaults.choices.sortOrder);
        EXPECT_FALSE(settings.choices.place.has_value());
        EXPECT_TRUE(settings.choices.columnWidths.empty());
        EXPECT_EQ(settings.rates.rate("TWD"), "");
        EXPECT_FALSE(settings.rates.updateTime.has_value());
    }
}

// Hostile or mistyped watch settings: a check every millisecond, an interval past an int of
// milliseconds, a drop that can never or always be met.
TEST_F(SettingsTest, WatchSettingsStayWithinTheirBounds) {
    // hours and drop are the values expected after parsing. notes is how many watch notes the case
    // must leave, one for each value that was refused or moved.
    struct Case {
        const char* text;
        double hours;
        double drop;
        std::size_t notes;
    };
    // Rules the cases fix: CheckHours 0 means off. Above 720 it becomes 720, so 1e9 gives 720. A
    // small positive value is raised to 0.25, so 1e-9 gives 0.25. A negative value, a non-number
    // or inf falls back to 6. DropPercent is kept from 0.01 to 90 and otherwise falls back to 10;
    // a large value such as 1e17 is replaced, not capped. Each change adds one note, so two bad
    // keys give two notes.
    const Case cases[] = {
        {"CheckHours=12\nDropPercent=5", 12, 5, 0},
        {"CheckHours=0", 0, 10, 0}, // off
        {"CheckHours=1e300", 720, 10, 1},
        {"CheckHours=600", 600, 10, 0},
        {"CheckHours=1e9", 720, 10, 1},
        {"CheckHours=1e-9", 0.25, 10, 1},
        {"CheckHours=-3", 6, 10, 1},
        {"CheckHours=abc", 6, 10, 1},
        {"CheckHours=inf", 6, 10, 1},
        {"DropPercent=1e300", 6, 10, 1},
        {"DropPercent=1e17", 6, 10, 1},
        {"DropPercent=0", 6, 10, 1},
        {"DropPercent=0.001", 6, 10, 1},
        {"DropPercent=0.005", 6, 10, 1},
        {"DropPercent=0.01", 6, 0.01, 0},
        {"DropPercent=90", 6, 90, 0},
        {"DropPercent=90.5", 6, 10, 1},
        {"DropPercent=-5", 6, 10, 1},
        {"CheckHours=x\nDropPercent=y", 6, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case is placed under a [Watch] header and ends with a newline.
        const Settings settings = parseSettings(std::string("[Watch]\n") + c.text + "\n");
        EXPECT_EQ(settings.watch.checkHours, c.hours);
        EXPECT_EQ(settings.watch.dropPercent, c.drop);
        EXPECT_EQ(settings.watch.notes.size(), c.notes);
    }
}

// LowMarginPercent is kept from 0.01 to 90 and otherwise falls back to 1 with a note.
// ClickWaitMinutes is kept from 0 to 60 inclusive (0 is allowed here) and otherwise falls back to
// 10 with a note. An absent key gives the default with no note.
TEST_F(SettingsTest, TheNewLowMarginAndTheClickWaitStayWithinTheirBounds) {
    struct Case {
        const char* text;
        // Pointer to the member a case checks, so one table covers both fields.
        double WatchSettings::*field;
        double value;
        std::size_t notes;
    };
    constexpr auto margin = &WatchSettings::lowMarginPercent;
    constexpr auto wait = &WatchSettings::clickWaitMinutes;
    const Case cases[] = {
        {"", margin, 1, 0},
        {"LowMarginPercent=2.5", margin, 2.5, 0},
        {"LowMarginPercent=0", margin, 1, 1},
        {"LowMarginPercent=0.001", margin, 1, 1},
        {"LowMarginPercent=0.01", margin, 0.01, 0},
        {"LowMarginPercent=90", margin, 90, 0},
        {"LowMarginPercent=90.5", margin, 1, 1},
        {"LowMarginPercent=-1", margin, 1, 1},
        {"LowMarginPercent=abc", margin, 1, 1},
        {"LowMarginPercent=1,5", margin, 1, 1},
        {"LowMarginPercent=nan", margin, 1, 1},
        {"", wait, 10, 0},
        {"ClickWaitMinutes=0", wait, 0, 0},
        {"ClickWaitMinutes=2.5", wait, 2.5, 0},
        {"ClickWaitMinutes=60", wait, 60, 0},
        {"ClickWaitMinutes=61", wait, 10, 1},
        {"ClickWaitMinutes=-1", wait, 10, 1},
        {"ClickWaitMinutes=inf", wait, 10, 1},
        {"ClickWaitMinutes=ten", wait, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Settings settings = parseSettings(std::string("[Watch]\n") + c.text + "\n");
        EXPECT_EQ(settings.watch.*c.field, c.value);
        EXPECT_EQ(settings.watch.notes.size(), c.notes);
        // DropPercent stays at its default of 10: the new keys leave it alone.
        EXPECT_EQ(settings.watch.dropPercent, 10);
    }
}

// The constructor reads the file once, and settings() then returns that value even if the file
// changes on disk. A successful write reads the whole file again, so keys changed by someone else
// show up as well.
TEST_F(SettingsTest, TheFileIsReadOnce) {
    writeFile("[Watch]\nDropPercent=30\n[EX]\nTWD=4.5\n");
    SettingsFile file(ini());
    // Changed on disk afterwards: the value stays what was read until the next write.
    writeFile("[Watch]\nDropPercent=5\n[EX]\nTWD=9\n");
    EXPECT_EQ(file.settings().watch.dropPercent, 30);
    EXPECT_EQ(file.settings().rates.rate("TWD"), "4.5");
    // A write shows what the file then holds, its own keys and the others' alike.
    ASSERT_TRUE(file.write(rateSection, {{"HKD", "1.1"}}));
    EXPECT_EQ(file.settings().watch.dropPercent, 5);
    EXPECT_EQ(file.settings().rates.rate("TWD"), "9");
    EXPECT_EQ(file.settings().rates.rate("HKD"), "1.1");
}

// Each case starts from its own file text (or no file), writes the given entries and compares the
// exact bytes that result. Then it checks that the value held by the SettingsFile matches a fresh
// read of the file.
TEST_F(SettingsTest, WritingKeepsOldFilesAndUnknownLines) {
    struct Case {
        const char* name;
        std::string before;
        ProfileEntries entries;
        std::string after;
    };
    // In the old file, "[ex]" is matched to the section regardless of case. The unchanged twd line
    // keeps its spaces. USD is rewritten as "USD=0.14". Time is inserted after the section's last
    // key and before the blank line, with the file's CR LF. In the third case the changed line
    // takes the entry's spelling "Region". In the last case the value "  4.5  " compared trimmed
    // equals "4.5", so nothing is written.
    const Case cases[] = {
        {"no file yet",
         "",
         {{"TWD", "4.52"}, {"Time", "2020/8/5"}},
         "[EX]\nTWD=4.52\nTime=2020/8/5\n"},
        {"an old file: comments, other sections, CR LF and key spellings kept",
         "; kept\r\n[Window]\r\nx=1\r\n[ex]\r\ntwd = 4.43\r\nUSD=0.13\r\n\r\n[Extra]\r\na=b\r\n",
         {{"TWD", "4.43"}, {"USD", "0.14"}, {"Time", "2021/1/9"}},
         // An unchanged key keeps its line as it was; a changed one is written in place, a new
         // one after the section's last line.
         "; kept\r\n[Window]\r\nx=1\r\n[ex]\r\ntwd = 4.43\r\nUSD=0.14\r\nTime=2021/1/9\r\n\r\n"
         "[Extra]\r\na=b\r\n"},
        {"keys matched without regard to case",
         "[choices]\nREGION=香港\n",
         {{"Region", "日本"}},
         "[choices]\nRegion=日本\n"},
        {"nothing changed: the file is left as it is",
         "[EX]\n  TWD =  4.5  \n",
         {{"twd", "4.5"}},
         "[EX]\n  TWD =  4.5  \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first means an empty before-text really leaves no file.
        std::filesystem::remove(ini());
        if (!c.before.empty()) {
            writeFile(c.before);
        }
        SettingsFile file(ini());
        // Only the region case writes to the choices section, so the first key decides the
        // section.
        const std::string_view section =
            c.entries.front().first == "Region" ? choicesSection : rateSection;
        EXPECT_TRUE(file.write(section, c.entries));
        EXPECT_EQ(fileText(), c.after);
        // What the program holds is what the file says.
        const Settings reread = readSettings(ini());
        EXPECT_EQ(file.settings().rates.texts, reread.rates.texts);
        EXPECT_EQ(file.settings().choices.dataRegion, reread.choices.dataRegion);
    }
}

// A value with a line break or a key containing "=" makes write return false and leaves the file
// as it was.
TEST_F(SettingsTest, AnEntryThatCannotBeReadBackWritesNothing) {
    writeFile("[EX]\nA=1\n");
    SettingsFile file(ini());
    // "A" on its own could be written, but the whole batch is refused because of B, so even A=9 is
    // not written.
    EXPECT_FALSE(file.write(rateSection, {{"A", "9"}, {"B", "9\n[EVIL]"}}));
    EXPECT_FALSE(file.write(rateSection, {{"A=B", "9"}}));
    EXPECT_EQ(fileText(), "[EX]\nA=1\n");
}

// Ini is a symbolic link to a file in another folder. Reading follows the link. Writing leaves a
// plain file in its place and does not touch the link's target. The second half makes the folder
// read-only and checks that a failed write changes neither the file nor the held value.
TEST_F(SettingsTest, ALinkIsReplacedAndAnUnwritableFolderLeftAlone) {
    const std::filesystem::path elsewhere = folder / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    testing::writeBytes(elsewhere / "shared.ini", "[EX]\nUSD=0.13\n");
    // The relative target is resolved from the folder that holds the link.
    std::filesystem::create_symlink("elsewhere/shared.ini", ini());
    {
        // The scope ends the first SettingsFile before the folder is made read-only.
        SettingsFile file(ini());
        EXPECT_EQ(file.settings().rates.rate("USD"), "0.13"); // read through the link
        ASSERT_TRUE(file.write(rateSection, {{"USD", "0.14"}}));
    }
    EXPECT_FALSE(std::filesystem::is_symlink(ini()));
    EXPECT_EQ(fileText(), "[EX]\nUSD=0.14\n");
    EXPECT_EQ(testing::readBytes(elsewhere / "shared.ini"), "[EX]\nUSD=0.13\n");

    // Skips the rest where this user cannot make the folder unwritable.
    if (!testing::makeFolderReadOnly(folder)) {
        GTEST_SKIP() << "no way to make a folder unwritable for this user here";
    }
    SettingsFile file(ini());
    // Only the folder is read-only, not the file, yet the write fails, just as the link was
    // replaced rather than written through.
    EXPECT_FALSE(file.write(rateSection, {{"USD", "0.15"}, {"Time", "2020/8/5"}}));
    // The value is what the file still holds.
    EXPECT_EQ(file.settings().rates.rate("USD"), "0.14");
    EXPECT_FALSE(file.settings().rates.updateTime.has_value());
    EXPECT_EQ(fileText(), "[EX]\nUSD=0.14\n");
}

} // namespace
} // namespace pricewren
