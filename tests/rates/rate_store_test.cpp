// The rate fields and Tarn.ini: what is written, what is read back, what is left alone.

#include "app/rate_wiring.h"
#include "platform/platform.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"
#include "rates/rate_update.h"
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

// A rate table with the given rates (by currency code), the others empty.
RateTable tableWith(std::initializer_list<std::pair<std::string_view, std::string_view>> rates,
                    std::string_view others = "") {
    RateTable table;
    for (const Region& region : regionTable()) {
        std::string text(others);
        for (const auto& [code, rate] : rates) {
            if (code == region.currencyCode) {
                text = rate;
            }
        }
        table.texts[static_cast<std::size_t>(region.index - 1)] = text;
    }
    return table;
}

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
    const RateTable table =
        tableWith({{"VND", "3456.78"}, {"TWD", "4.43"}, {"USD", "0"}, {"JPY", "20.83"}});
    // The other rates are empty: empty values, written as such.
    EXPECT_TRUE(saveRates(window, settings(), table, platform::Date{2020, 8, 5}));

    std::string expected = "[EX]\n";
    for (const Region& region : regionTable()) {
        const std::string& text = table.texts[static_cast<std::size_t>(region.index - 1)];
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
    saveRates(window, settings(), tableWith({{"USD", "0.14"}}, "0"), platform::Date{2021, 1, 9});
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
    saveRates(window, settings(), tableWith({{"USD", "0.14"}}, "0"), platform::Date{2020, 8, 5});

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
    EXPECT_FALSE(
        saveRates(window, settings(), tableWith({{"USD", "0.14"}}), platform::Date{2020, 8, 5}));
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
    EXPECT_FALSE(
        saveRates(window, settings(), tableWith({{"USD", "0.14"}}), platform::Date{2020, 8, 5}));
    EXPECT_EQ(window.controlText("分组框2"), std::string(captionPrefix) + "无");
    EXPECT_FALSE(std::filesystem::exists(ini()));
    EXPECT_TRUE(messages.empty());
}

// The origins kept beside the rates: written with a save, read back by the next start, and an
// older file (or one an older copy of the program changed) read as before.
TEST_F(RateStoreTest, OriginsRoundTripBesideTheOldKeys) {
    writeFile("[EX]\nTWD=4.43\nHKD=1.08\nTime=2026/11/1\n[Choices]\nRateSource=4\n");
    fakes::FakeWindow window;
    RateTable table;
    loadRates(window, settings().settings().rates, table, {2026, 12, 13});
    // An older file: the rates as before, dated by the update time, source unknown.
    EXPECT_EQ(window.controlText("新台币_edit"), "4.43");
    EXPECT_EQ(window.controlToolTip("新台币_edit"), "来源: 未记录 2026-11-01");
    EXPECT_EQ(window.controlToolTip("美元_edit"), "");

    SourcedRate usd{"0.138882", RateSource::Ecb, "2026-12-11"};
    showRate(window, table, 7, usd);
    SourcedRate jpy{"20.8457", RateSource::Ip138, "2026-12-13"};
    showRate(window, table, 4, jpy);
    EXPECT_TRUE(keepTypedRate(window, settings(), table, 1, "1.1", {2026, 12, 13}));
    saveRates(window, settings(), table, platform::Date{2026, 12, 13});

    // The old keys keep their meaning; the new ones sit beside them.
    const std::string ini = this->ini();
    EXPECT_EQ(platform::readProfileString(ini, "EX", "USD"), "0.138882");
    EXPECT_EQ(platform::readProfileString(ini, "EX", "JPY"), "20.8457");
    EXPECT_EQ(platform::readProfileString(ini, "EX", "HKD"), "1.1");
    EXPECT_EQ(platform::readProfileString(ini, "EX", "TWD"), "4.43");
    EXPECT_EQ(platform::readProfileString(ini, "EX", "Time"), "2026/12/13");
    EXPECT_EQ(platform::readProfileString(ini, "EX", "USD.Origin"), "ecb,2026-12-11,0.138882");
    EXPECT_EQ(platform::readProfileString(ini, "EX", "JPY.Origin"), "ip138,2026-12-13,20.8457");
    EXPECT_EQ(platform::readProfileString(ini, "EX", "HKD.Origin"), "manual,2026-12-13,1.1");
    // The rate of unknown source keeps the date it had, now that the update time moves on.
    EXPECT_EQ(platform::readProfileString(ini, "EX", "TWD.Origin"), ",2026-11-01,4.43");
    EXPECT_EQ(platform::readProfileString(ini, "Choices", "RateSource"), "4");

    // The next start shows where each value came from.
    fakes::FakeWindow next;
    RateTable nextTable;
    loadRates(next, readSettings(ini).rates, nextTable, {2026, 12, 14});
    EXPECT_EQ(nextTable, table);
    struct Case {
        const char* field;
        const char* text;
        const char* tip;
    };
    const Case cases[] = {
        {"美元_edit", "0.138882", "来源: 欧洲央行 2026-12-11"},
        {"日元_edit", "20.8457", "来源: IP138 2026-12-13"},
        {"港币_edit", "1.1", "手动 2026-12-13"},
        {"新台币_edit", "4.43", "来源: 未记录 2026-11-01"},
        {"韩元_edit", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(next.controlText(c.field), c.text);
        EXPECT_EQ(next.controlToolTip(c.field), c.tip);
    }

    // An older copy of the program changes a rate and the date, and knows nothing of origins:
    // the origin no longer belongs to the rate and is not believed.
    {
        std::string text = fileText();
        text.replace(text.find("USD=0.138882"), 12, "USD=0.14");
        text.replace(text.find("Time=2026/12/13"), 15, "Time=2026/12/20");
        writeFile(text);
    }
    fakes::FakeWindow older;
    RateTable olderTable;
    loadRates(older, readSettings(ini).rates, olderTable, {2026, 12, 20});
    EXPECT_EQ(older.controlText("美元_edit"), "0.14");
    EXPECT_EQ(older.controlToolTip("美元_edit"), "来源: 未记录 2026-12-20");
    EXPECT_EQ(older.controlToolTip("日元_edit"), "来源: IP138 2026-12-13");
}

TEST_F(RateStoreTest, DamagedOriginsAreNotBelieved) {
    const char* values[] = {
        "ecb,2026-12-11",          // no rate
        "ecb,2026-13-11,0.14",     // no such month
        "ecb,11.12.2026,0.14",     // not the date's form
        "bank,2026-12-11,0.14",    // no such source
        "manual,,0.14",            // typed, but when?
        "ecb,2026-12-11,0.14,0.2", // more than it should hold
        "ECB,2026-12-11,0.14",     // the words are exact
    };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        writeFile(std::string("[EX]\nUSD=0.14\nUSD.Origin=") + value + "\nTime=2026/12/1\n");
        const RateOrigins origins = storedOrigins(readSettings(ini()).rates);
        EXPECT_EQ(origins[7].kind, RateOrigin::Kind::Unknown);
        EXPECT_EQ(origins[7].date, "2026-12-01");
    }
    writeFile("[EX]\nUSD=0.14\nUSD.Origin=ecb,2026-12-11,0.14\n");
    const RateOrigins good = storedOrigins(readSettings(ini()).rates);
    EXPECT_EQ(good[7], (RateOrigin{RateOrigin::Kind::Source, RateSource::Ecb, "2026-12-11"}));
}

TEST_F(RateStoreTest, OldRatesAreNoted) {
    RateTexts texts;
    texts.fill("1.5");
    RateOrigins origins;
    origins.fill({RateOrigin::Kind::Source, RateSource::Ecb, "2026-12-11"});
    struct Case {
        platform::Date today;
        std::optional<int> age;
        const char* note;
        const char* ranking;
    };
    const Case cases[] = {
        {{2026, 12, 11}, 0, "", ""},
        {{2026, 12, 18}, 7, "", ""}, // a week is not old yet
        {{2026, 12, 19}, 8, "汇率已 8 天未更新", "人民币金额按 8 天前的旧汇率折算"},
        {{2027, 1, 10}, 30, "汇率已 30 天未更新", "人民币金额按 30 天前的旧汇率折算"},
        {{2026, 12, 1}, -10, "", ""}, // a clock set back
        {{0, 0, 0}, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const std::optional<int> age = ratesAgeDays(texts, origins, c.today);
        EXPECT_EQ(age, c.age);
        EXPECT_EQ(staleRatesText(age), c.note);
        EXPECT_EQ(staleRankingText(age), c.ranking);
    }
    // The oldest rate in use counts; empty fields, "0" and undated rates do not.
    origins[3].date = "2026-10-01";
    EXPECT_EQ(ratesAgeDays(texts, origins, {2026, 12, 11}), 71);
    texts[3] = "";
    EXPECT_EQ(ratesAgeDays(texts, origins, {2026, 12, 11}), 0);
    texts[3] = "0";
    EXPECT_EQ(ratesAgeDays(texts, origins, {2026, 12, 11}), 0);
    origins.fill({});
    EXPECT_EQ(ratesAgeDays(texts, origins, {2026, 12, 11}), std::nullopt);

    // On the window: both notes come with old rates and go with fresh ones.
    fakes::FakeWindow window;
    writeFile("[EX]\nTWD=4.43\nTime=2026/11/13\n");
    RateTable loaded;
    loadRates(window, readSettings(ini()).rates, loaded, {2026, 12, 13});
    EXPECT_EQ(window.controlText("汇率过期提示"), "汇率已 30 天未更新");
    EXPECT_EQ(window.controlText("旧汇率提示"), "人民币金额按 30 天前的旧汇率折算");
    showRate(window, loaded, 0, SourcedRate{"4.5", RateSource::Ip138, "2026-12-13"});
    showRatesAge(window, loaded, {2026, 12, 13});
    EXPECT_EQ(window.controlText("汇率过期提示"), "");
    EXPECT_EQ(window.controlText("旧汇率提示"), "");
}

TEST_F(RateStoreTest, ATypedRateIsKeptAsTheUsersOwn) {
    writeFile("[EX]\nUSD=0.13\nTime=2026/12/1\n");
    fakes::FakeWindow window;
    RateTable table;
    loadRates(window, settings().settings().rates, table, {2026, 12, 13});
    struct Case {
        const char* typed;
        bool taken;
        const char* inForce; // the table's rate afterwards, which the field shows
        const char* stored;  // the file's
    };
    const Case cases[] = {
        {"0.14", true, "0.14", "0.14"},
        {"", true, "", "0.14"}, // an emptied field keeps the stored rate for the next start
        {"0.15", true, "0.15", "0.15"},
        // No currency's rate: refused, the rate in force stays and the field shows it again.
        {"0", false, "0.15", "0.15"},
        {"0.00001", false, "0.15", "0.15"},
        {"9999999", false, "0.15", "0.15"},
        {" 0.16 ", true, "0.16", "0.16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        window.setControlText("status", "");
        window.setControlText("美元_edit", c.typed);
        EXPECT_EQ(keepTypedRate(window, settings(), table, 7, c.typed, {2026, 12, 13}), c.taken);
        EXPECT_EQ(table.texts[7], c.inForce);
        EXPECT_EQ(window.controlText("美元_edit"), c.taken ? c.typed : c.inForce);
        EXPECT_EQ(platform::readProfileString(ini(), "EX", "USD"), c.stored);
        if (c.taken) {
            EXPECT_EQ(window.controlToolTip("美元_edit"), "手动 2026-12-13");
            EXPECT_EQ(platform::readProfileString(ini(), "EX", "USD.Origin"),
                      std::string("manual,2026-12-13,") + c.stored);
        } else {
            EXPECT_NE(window.controlText("status").find("不是可用的汇率"), std::string::npos)
                << window.controlText("status");
        }
    }
    // Typing is no update: the update time stays.
    EXPECT_EQ(platform::readProfileString(ini(), "EX", "Time"), "2026/12/1");
}

} // namespace
} // namespace pricewren
