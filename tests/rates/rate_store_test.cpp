// The rate fields and Tarn.ini: what is written, what is read back, what is left alone.

#include "app/rate_wiring.h"
#include "platform/platform.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"
#include "settings/settings_file.h"
#include "tests/fakes/fake_window.h"
#include "tests/fakes/temp_folder.h"
#include "ui/message_box.h"
#include "ui/rate_field.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace pricewren {
namespace {

constexpr const char* captionPrefix = "汇率设置 - 1人民币 - 本地汇率最后更新时间: ";

class RateStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::freshFolder("rate-store");
        platform::setDataFolderOverride(folder.string());
        ui::setMessageHook([this](const ui::MessageRecord& m) { messages.push_back(m.text); });
    }
    void TearDown() override {
        testing::makeFolderWritable(folder);
        ui::setMessageHook(nullptr);
        platform::setDataFolderOverride({});
        std::filesystem::remove_all(folder);
    }

    std::string ini() const { return (folder / "Tarn.ini").string(); }
    // The settings file as the program holds it: read when it is made, written through it.
    SettingsFile& settings() {
        if (!settings_) {
            settings_ = std::make_unique<SettingsFile>(ini());
        }
        return *settings_;
    }
    std::string fileText() const { return platform::readWholeFile(ini()).value_or("<none>"); }
    void writeFile(const std::string& text) const {
        ASSERT_TRUE(platform::writeWholeFile(ini(), text));
    }

    // Makes the folder one that this process cannot write to, even as a privileged user. False
    // when that cannot be done here.
    bool makeFolderUnwritable() { return testing::makeFolderReadOnly(folder); }

    std::filesystem::path folder;
    std::vector<std::string> messages;
    std::unique_ptr<SettingsFile> settings_;
};

TEST_F(RateStoreTest, NoSettingsFileLeavesEveryFieldEmpty) {
    fakes::FakeWindow window;
    for (const Region& region : regionTable()) {
        window.setControlText(rateFieldName(region), "stale");
        window.setControlToolTip(rateFieldName(region), "汇率来源:IP138");
    }
    loadRates(window, SettingsFile(ini()).settings().rates);
    for (const Region& region : regionTable()) {
        EXPECT_EQ(window.controlText(rateFieldName(region)), "") << region.currencyCode;
        EXPECT_EQ(window.controlToolTip(rateFieldName(region)), "") << region.currencyCode;
    }
    EXPECT_EQ(window.controlText("分组框2"), std::string(captionPrefix) + "无");
    EXPECT_FALSE(std::filesystem::exists(ini()));
}

TEST_F(RateStoreTest, StoredValuesLoadAsTheyAre) {
    writeFile("[Other]\nTWD=9\n[EX]\nTWD=\nhkd = 1.08 \nVND=3,456.78\nTime=2020/8/5\n");
    fakes::FakeWindow window;
    window.setControlText("新台币_edit", "stale");
    loadRates(window, SettingsFile(ini()).settings().rates);
    struct Case {
        const char* field;
        const char* text;
    };
    const Case cases[] = {
        {"新台币_edit", ""},         // an empty value is an empty field
        {"港币_edit", "1.08"},       // key case and blanks as the profile rules read them
        {"越南盾_edit", "3,456.78"}, // the text as stored, not a number
        {"美元_edit", ""},           // a missing key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window.controlText(c.field), c.text) << c.field;
    }
    EXPECT_EQ(window.controlText("分组框2"), std::string(captionPrefix) + "2020/8/5");
}

TEST_F(RateStoreTest, SaveRateSkipsOnlyAnExactZero) {
    struct Case {
        const char* rate;
        const char* file; // after saving into an empty file
    };
    const Case cases[] = {
        {"0", "<none>"},          {"0.0", "[EX]\nUSD=0.0\n"},
        {"", "[EX]\nUSD=\n"},     {"0.14", "[EX]\nUSD=0.14\n"},
        {" 0", "[EX]\nUSD= 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.rate + "\"");
        std::filesystem::remove(ini());
        SettingsFile file(ini());
        saveRate(file, "USD", c.rate);
        EXPECT_EQ(fileText(), c.file);
    }
}

TEST_F(RateStoreTest, AFirstSaveWritesTheRatesInRegionOrderThenTheDate) {
    fakes::FakeWindow window;
    window.setControlText("越南盾_edit", "3456.78");
    window.setControlText("新台币_edit", "4.43");
    window.setControlText("美元_edit", "0");
    window.setControlText("日元_edit", "20.83");
    // The other fields are empty: empty values, written as such.
    saveRates(window, settings(), {2020, 8, 5});

    std::string expected = "[EX]\n";
    for (const Region& region : regionTable()) {
        const std::string text = window.controlText(rateFieldName(region));
        if (text != "0") {
            expected += std::string(region.currencyCode) + "=" + text + "\n";
        }
    }
    expected += "Time=2020/8/5\n";
    EXPECT_EQ(fileText(), expected);
    EXPECT_NE(fileText().find("TWD=4.43\nHKD=\nKRW=\nSGD=\nJPY=20.83\n"), std::string::npos);
    EXPECT_EQ(fileText().find("USD="), std::string::npos);
    EXPECT_EQ(window.controlText("分组框2"), std::string(captionPrefix) + "2020/8/5");
}

TEST_F(RateStoreTest, LaterSavesUpdateLinesInPlaceAndKeepTheRest) {
    writeFile("; kept\r\n[EX]\r\nUSD=0.13\r\nTime=2019/12/31\r\n[Window]\r\nx=1\r\n");
    fakes::FakeWindow window;
    for (const Region& region : regionTable()) {
        window.setControlText(rateFieldName(region), "0");
    }
    window.setControlText("美元_edit", "0.14");
    saveRates(window, settings(), {2021, 1, 9});
    EXPECT_EQ(fileText(), "; kept\r\n[EX]\r\nUSD=0.14\r\nTime=2021/1/9\r\n[Window]\r\nx=1\r\n");
    EXPECT_EQ(window.controlText("分组框2"), std::string(captionPrefix) + "2021/1/9");
}

TEST_F(RateStoreTest, DatesHaveNoLeadingZeros) {
    struct Case {
        platform::Date date;
        const char* text;
    };
    const Case cases[] = {
        {{2020, 8, 5}, "2020/8/5"},
        {{2021, 12, 31}, "2021/12/31"},
        {{2022, 1, 10}, "2022/1/10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storedDate(c.date), c.text);
    }
}

TEST_F(RateStoreTest, ASettingsFileThatIsALinkIsReplacedAndItsTargetLeftAlone) {
    // Tarn.ini links to a file elsewhere: the save reads through the link, then puts a file of
    // its own in the link's place.
    const std::filesystem::path elsewhere = folder / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const std::string shared = "[EX]\nUSD=0.13\nTime=2019/1/2\n[Other]\nkey=value\n";
    testing::writeBytes(elsewhere / "shared.ini", shared);
    std::filesystem::create_symlink("elsewhere/shared.ini", ini());

    fakes::FakeWindow window;
    for (const Region& region : regionTable()) {
        window.setControlText(rateFieldName(region), "0");
    }
    window.setControlText("美元_edit", "0.14");
    saveRates(window, settings(), {2020, 8, 5});

    EXPECT_FALSE(std::filesystem::is_symlink(ini()));
    EXPECT_EQ(fileText(), "[EX]\nUSD=0.14\nTime=2020/8/5\n[Other]\nkey=value\n");
    EXPECT_EQ(testing::readBytes(elsewhere / "shared.ini"), shared);
    EXPECT_EQ(window.controlText("分组框2"), std::string(captionPrefix) + "2020/8/5");
}

TEST_F(RateStoreTest, AnUnwritableFolderIsIgnoredWithoutAMessage) {
    writeFile("[EX]\nUSD=0.13\nTime=2019/1/2\n");
    if (!makeFolderUnwritable()) {
        GTEST_SKIP() << "no way to make a folder unwritable for this user here";
    }
    fakes::FakeWindow window;
    window.setControlText("美元_edit", "0.14");
    saveRates(window, settings(), {2020, 8, 5});
    // The caption shows what the file still holds.
    EXPECT_EQ(window.controlText("分组框2"), std::string(captionPrefix) + "2019/1/2");
    EXPECT_EQ(fileText(), "[EX]\nUSD=0.13\nTime=2019/1/2\n");
    EXPECT_TRUE(messages.empty());
}

TEST_F(RateStoreTest, AnUnwritableFolderWithoutAFileShowsNoDate) {
    if (!makeFolderUnwritable()) {
        GTEST_SKIP() << "no way to make a folder unwritable for this user here";
    }
    fakes::FakeWindow window;
    window.setControlText("美元_edit", "0.14");
    saveRates(window, settings(), {2020, 8, 5});
    EXPECT_EQ(window.controlText("分组框2"), std::string(captionPrefix) + "无");
    EXPECT_FALSE(std::filesystem::exists(ini()));
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace pricewren
