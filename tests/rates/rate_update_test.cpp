// The rate update run against the demo store: the fields, the tool tips, the settings file, the
// sources that are down for the rest of a run and the sources asked instead, and what the status
// line says at the end.

#include "platform/platform.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"
#include "rates/rate_update.h"
#include "support/core/numbers.h"
#include "tests/rates/rate_site_fixture.h"
#include "tools/demo_store/demo_pages.h"
#include "ui/rate_field.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>

namespace pricewren {
namespace {

using testing::RateSiteTest;
using testing::RecordingWindow;
using testing::refusedSite;
using testing::siteAnswering;
using testing::siteFailingFor;
using testing::siteWithoutRateRow;

constexpr const char* doneText = "汇率查询完成,已保存方便下次使用! (长时间不更新可能微小有误差)";
constexpr const char* captionPrefix = "汇率设置 - 1人民币 - 本地汇率最后更新时间: ";

std::string todayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900) + "/" + std::to_string(local.tm_mon + 1) + "/" +
           std::to_string(local.tm_mday);
}

std::string todayIso() {
    return isoDate(localToday());
}

std::string fileText(const std::filesystem::path& path) {
    return platform::readWholeFile(path.string()).value_or("<none>");
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The VND rate of each demo site, read and rounded, in selector order.
const char* const vndRate[] = {"3456.78", "3459.2", "3454.71", "3460.93"};
const char* const siteName[] = {"123CHA", "IP138", "91guzhi", "55cha", "欧洲央行"};
// The tool tip of a field whose rate a site gave today.
std::string origin(int source) {
    return std::string("来源: ") + siteName[source] + " " + todayIso();
}

TEST_F(RateSiteTest, AnUpdateFillsEveryFieldAndTheFile) {
    RecordingWindow window;
    window.setSelectedItem("ex_", 1);
    updateWindowRates(window);

    for (const Region& region : regionTable()) {
        SCOPED_TRACE(std::string(region.currencyCode));
        EXPECT_NE(window.controlText(rateFieldName(region)), "0");
        EXPECT_FALSE(window.controlText(rateFieldName(region)).empty());
        EXPECT_EQ(window.controlToolTip(rateFieldName(region)), origin(1));
        const std::string ini = (folder / "Tarn.ini").string();
        EXPECT_EQ(platform::readProfileString(ini, "EX", region.currencyCode),
                  window.controlText(rateFieldName(region)));
        // Beside each rate, where and when it came from.
        EXPECT_EQ(platform::readProfileString(ini, "EX", originKey(region.currencyCode)),
                  "ip138," + todayIso() + "," + window.controlText(rateFieldName(region)));
    }
    EXPECT_EQ(window.controlText("越南盾_edit"), "3459.2");
    EXPECT_EQ(window.controlText("日元_edit"), "20.8457");
    EXPECT_EQ(window.controlText("美元_edit"), "0.139");
    EXPECT_EQ(requestsPerSite(), (std::vector<int>{0, 23, 0, 0, 0}));

    // One progress text per currency, in region order, then the completion text.
    const auto writes = window.statusWrites();
    ASSERT_EQ(writes.size(), 24u);
    for (size_t i = 0; i < 23; ++i) {
        EXPECT_EQ(writes[i].text,
                  "正在查询 " + std::string(regionTable()[i].currencyCode) + " 的汇率");
    }
    EXPECT_EQ(writes[23].text, doneText);
    EXPECT_EQ(window.controlText("分组框2"), captionPrefix + todayText());
    EXPECT_TRUE(messages.empty());
}

TEST_F(RateSiteTest, DownSitesAndFallbacks) {
    const RateSiteSwitch refused = refusedSite();
    const RateSiteSwitch error = siteAnswering(500);
    const RateSiteSwitch empty = siteWithoutRateRow();
    struct Case {
        const char* name;
        int selector;
        std::vector<std::pair<RateSite, RateSiteSwitch>> switches;
        std::vector<int> requests;       // per source, in selector order
        int source;                      // selector index of the site the rates came from; -1: none
        std::vector<std::string> failed; // what the status line says of the sources that failed
    };
    const Case cases[] = {
        {"chosen site answers", 2, {}, {0, 0, 23, 0, 0}, 2, {}},
        // A refused site is asked once; every currency then comes from the first other site.
        {"chosen site refused",
         1,
         {{RateSite::Ip138, refused}},
         {23, 1, 0, 0, 0},
         0,
         {"IP138(无法连接)"}},
        {"two sites refused",
         0,
         {{RateSite::Cha123, refused}, {RateSite::Ip138, refused}},
         {1, 1, 23, 0, 0},
         2,
         {"123CHA(无法连接)", "IP138(无法连接)"}},
        // Sites that answer without a rate are asked again for every currency.
        {"chosen site without rates, first fallback failing",
         3,
         {{RateSite::Cha55, empty}, {RateSite::Cha123, error}},
         {23, 23, 0, 23, 0},
         1,
         {"123CHA(HTTP 500)", "55cha(页面中没有汇率)"}},
        {"every source failing",
         2,
         {{RateSite::Cha123, error},
          {RateSite::Ip138, error},
          {RateSite::Guzhi91, error},
          {RateSite::Cha55, error},
          {RateSite::Ecb, siteAnswering(503)}},
         {23, 23, 23, 23, 1},
         -1,
         {"123CHA(HTTP 500)", "IP138(HTTP 500)", "91guzhi(HTTP 500)", "55cha(HTTP 500)",
          "欧洲央行(HTTP 503)"}},
        {"every source refused",
         2,
         {{RateSite::Cha123, refused},
          {RateSite::Ip138, refused},
          {RateSite::Guzhi91, refused},
          {RateSite::Cha55, refused},
          {RateSite::Ecb, refused}},
         {1, 1, 1, 1, 1},
         -1,
         {"123CHA(无法连接)", "IP138(无法连接)", "91guzhi(无法连接)", "55cha(无法连接)",
          "欧洲央行(无法连接)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->clearRequests();
        for (const auto& [site, behaviour] : c.switches) {
            store->setRateSiteSwitch(site, behaviour);
        }
        RecordingWindow window;
        table = {}; // a window of its own, whose rates came from nowhere yet
        window.setSelectedItem("ex_", c.selector);
        const RateUpdateResult result = updateWindowRates(window);

        EXPECT_EQ(requestsPerSite(), c.requests);
        int progressTexts = 0;
        for (const auto& write : window.statusWrites()) {
            progressTexts += write.text.rfind("正在查询 ", 0) == 0 ? 1 : 0;
        }
        int requests = 0;
        for (int count : c.requests) {
            requests += count;
        }
        EXPECT_EQ(progressTexts, requests);
        // A field without a new rate keeps what it had (nothing, here): never a "0".
        EXPECT_EQ(window.controlText("越南盾_edit"), c.source < 0 ? "" : vndRate[c.source]);
        for (const Region& region : regionTable()) {
            const std::string tip = window.controlToolTip(rateFieldName(region));
            if (c.source < 0) {
                EXPECT_EQ(tip, "本次更新未取得新汇率,仍为原值") << region.currencyCode;
            } else {
                EXPECT_EQ(tip, origin(c.source)) << region.currencyCode;
            }
        }
        // The completion text only when every currency has its rate; the sources that failed
        // are named either way.
        const std::string status = window.controlText("status");
        if (c.source >= 0) {
            EXPECT_EQ(status.rfind(doneText, 0), 0u) << status;
        } else {
            EXPECT_FALSE(contains(status, "汇率查询完成")) << status;
            EXPECT_TRUE(contains(status, "已更新 0/23 种")) << status;
        }
        std::string failedText;
        for (const std::string& failed : c.failed) {
            failedText += (failedText.empty() ? "" : "、") + failed;
        }
        if (c.failed.empty()) {
            EXPECT_EQ(status, doneText);
        } else {
            EXPECT_TRUE(contains(status, "失败的来源: " + failedText)) << status;
        }
        // The run's value names the sources that never answered, and where each rate came from.
        std::vector<RateSource> refusedSites;
        for (const auto& [site, behaviour] : c.switches) {
            if (behaviour.refused) {
                refusedSites.push_back(static_cast<RateSource>(site));
            }
        }
        std::sort(refusedSites.begin(), refusedSites.end());
        EXPECT_EQ(result.failedSources, refusedSites);
        for (const SourcedRate& rate : result.rates) {
            EXPECT_EQ(rate.source.has_value(), c.source >= 0);
            if (rate.source) {
                EXPECT_EQ(static_cast<int>(*rate.source), c.source);
                EXPECT_EQ(rate.date, todayIso());
            }
        }
        EXPECT_EQ(result.updated(), c.source < 0 ? 0 : 23);
        EXPECT_FALSE(result.stopped);
        for (const auto& [site, behaviour] : c.switches) {
            store->setRateSiteSwitch(site, {});
        }
    }
}

TEST_F(RateSiteTest, OneMissingCurrencyComesFromTheNextSite) {
    store->setRateSiteSwitch(RateSite::Ip138, siteFailingFor("VND"));
    RecordingWindow window;
    window.setSelectedItem("ex_", 1);
    updateWindowRates(window);
    EXPECT_EQ(requestsPerSite(), (std::vector<int>{1, 23, 0, 0, 0}));
    EXPECT_EQ(window.controlText("越南盾_edit"), "3456.78");
    EXPECT_EQ(window.controlToolTip("越南盾_edit"), origin(0));
    EXPECT_EQ(window.controlText("日元_edit"), "20.8457");
    EXPECT_EQ(window.controlToolTip("日元_edit"), origin(1));
    // Every currency has its rate, and the site that missed one is named.
    EXPECT_EQ(window.controlText("status"),
              std::string(doneText) + " 失败的来源: IP138(1 种货币: HTTP 500)");
}

TEST_F(RateSiteTest, AHostWhereNothingListensIsAskedOnce) {
    overrideEndpoint(Service::RateIp138,
                     Endpoint{"http", "127.0.0.1:" + std::to_string(unusedLoopbackPort())});
    RecordingWindow window;
    window.setSelectedItem("ex_", 1);
    updateWindowRates(window);
    // 1 attempt at the dead site, 23 answers from the first other site.
    EXPECT_EQ(window.statusWritesOf("正在查询 TWD 的汇率"), 2);
    EXPECT_EQ(window.statusWritesOf("正在查询 HKD 的汇率"), 1);
    EXPECT_EQ(requestsPerSite(), (std::vector<int>{23, 0, 0, 0, 0}));
    EXPECT_EQ(window.controlText("越南盾_edit"), "3456.78");
    // The dead site is said in the status line, not only in the fields' tool tips.
    EXPECT_EQ(window.controlText("status"), std::string(doneText) + " 失败的来源: IP138(无法连接)");
}

TEST_F(RateSiteTest, NoSelectionChangesNoFieldWithoutAnyRequest) {
    RecordingWindow window;
    window.setSelectedItem("ex_", -1);
    table.texts.fill("4.5");
    showRateTable(window, table);
    updateWindowRates(window);
    for (const Region& region : regionTable()) {
        EXPECT_EQ(window.controlText(rateFieldName(region)), "4.5") << region.currencyCode;
    }
    EXPECT_TRUE(store->requests().empty());
    // Only the end of the run reaches the status line.
    ASSERT_EQ(window.statusWrites().size(), 1u);
    EXPECT_EQ(window.statusWrites()[0].text,
              "汇率更新未完成: 已更新 0/23 种,其余 23 种保留原值;未选择汇率接口");
}

TEST_F(RateSiteTest, EverySourceFailingKeepsTheStoredRates) {
    const std::filesystem::path ini = folder / "Tarn.ini";
    const std::string old = "[EX]\nTWD=4.43\nHKD=1.08\nVND=3456.78\nTime=2019/1/2\n";
    ASSERT_TRUE(platform::writeWholeFile(ini.string(), old));
    for (RateSite site :
         {RateSite::Cha123, RateSite::Ip138, RateSite::Guzhi91, RateSite::Cha55, RateSite::Ecb}) {
        store->setRateSiteSwitch(site, siteAnswering(503));
    }
    RecordingWindow window;
    window.setSelectedItem("ex_", 1);
    loadRates(window, readSettings(ini.string()).rates, table, localToday());
    updateWindowRates(window);

    // The fields show what they showed; their tool tips say so.
    EXPECT_EQ(window.controlText("新台币_edit"), "4.43");
    EXPECT_EQ(window.controlText("港币_edit"), "1.08");
    EXPECT_EQ(window.controlText("越南盾_edit"), "3456.78");
    EXPECT_EQ(window.controlText("美元_edit"), "");
    EXPECT_EQ(window.controlToolTip("新台币_edit"),
              "来源: 未记录 2019-01-02\n本次更新未取得新汇率,仍为原值");
    EXPECT_EQ(window.controlToolTip("美元_edit"), "本次更新未取得新汇率,仍为原值");
    // Nothing was updated: the file, its date and the caption stay as they were.
    EXPECT_EQ(fileText(ini), old);
    EXPECT_EQ(window.controlText("分组框2"), std::string(captionPrefix) + "2019/1/2");
    EXPECT_EQ(window.controlText("status"),
              "汇率更新未完成: 已更新 0/23 种,其余 23 种保留原值;失败的来源: 123CHA(HTTP 503)、"
              "IP138(HTTP 503)、91guzhi(HTTP 503)、55cha(HTTP 503)、欧洲央行(HTTP 503)");
    // The rates are years old: the notes say so.
    EXPECT_TRUE(contains(window.controlText("汇率过期提示"), "天未更新"));
    EXPECT_TRUE(messages.empty());
}

// The whole store is gone (every rate site refuses): nothing is zeroed and nothing claims success.
TEST_F(RateSiteTest, AStoppedStoreKeepsEveryFieldAndSaysWhatFailed) {
    RecordingWindow window;
    window.setSelectedItem("ex_", 1);
    table.texts.fill("1.5");
    showRateTable(window, table);
    store->stop();
    updateWindowRates(window);
    for (const Region& region : regionTable()) {
        EXPECT_EQ(window.controlText(rateFieldName(region)), "1.5") << region.currencyCode;
    }
    const std::string status = window.controlText("status");
    EXPECT_EQ(status.find("汇率查询完成"), std::string::npos) << status;
    EXPECT_NE(status.find("0/23"), std::string::npos) << status;
    for (const char* site : {"123CHA", "IP138", "91guzhi", "55cha", "欧洲央行"}) {
        EXPECT_NE(status.find(std::string(site) + "(无法连接)"), std::string::npos)
            << site << " in " << status;
    }
    EXPECT_EQ(window.controlToolTip("美元_edit"), "本次更新未取得新汇率,仍为原值");
}

// The euro reference rates: one request for the file, the currencies it carries from it with
// the file's date, the others from the sites in their order; none of that is a failure.
TEST_F(RateSiteTest, TheEuroReferenceRatesAndTheFallbackForWhatTheyLack) {
    RecordingWindow window;
    window.setSelectedItem("ex_", 4);
    const RateUpdateResult result = updateWindowRates(window);

    EXPECT_EQ(requestsPerSite(), (std::vector<int>{4, 0, 0, 0, 1}));
    const std::string fileDate = demoEuroRatesDate();
    const auto& lacking = demoCurrenciesWithoutEuroRate();
    const std::string ini = (folder / "Tarn.ini").string();
    for (const Region& region : regionTable()) {
        const std::string code(region.currencyCode);
        SCOPED_TRACE(code);
        const std::string field = rateFieldName(region);
        const bool fromFile = std::find(lacking.begin(), lacking.end(), code) == lacking.end();
        const SourcedRate& rate = result.rates[static_cast<std::size_t>(region.index - 1)];
        ASSERT_TRUE(rate.source.has_value());
        EXPECT_EQ(*rate.source, fromFile ? RateSource::Ecb : RateSource::Cha123);
        EXPECT_EQ(window.controlToolTip(field),
                  fromFile ? "来源: 欧洲央行 " + fileDate : origin(0));
        EXPECT_EQ(platform::readProfileString(ini, "EX", originKey(code)),
                  (fromFile ? "ecb," + fileDate : "123cha," + todayIso()) + "," +
                      window.controlText(field));
        const double expected = demoRate(fromFile ? RateSite::Ecb : RateSite::Cha123, code);
        EXPECT_NEAR(leadingNumber(window.controlText(field)), expected, expected * 1e-4);
    }
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(window.controlText("status"), doneText);
}

TEST_F(RateSiteTest, AnEuroRatesFileWithoutTheYuanFailsOverAsAWhole) {
    store->setRateSiteSwitch(RateSite::Ecb, siteWithoutRateRow());
    RecordingWindow window;
    window.setSelectedItem("ex_", 4);
    const RateUpdateResult result = updateWindowRates(window);
    // Fetched once; every currency from the first site instead.
    EXPECT_EQ(requestsPerSite(), (std::vector<int>{23, 0, 0, 0, 1}));
    for (const Region& region : regionTable()) {
        EXPECT_EQ(window.controlToolTip(rateFieldName(region)), origin(0)) << region.currencyCode;
    }
    EXPECT_EQ(window.controlText("status"),
              std::string(doneText) + " 失败的来源: 欧洲央行(文件中没有人民币汇率)");
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].failure, RateFailure::NoYuan);
    EXPECT_TRUE(result.failedSources.empty()); // it answered: not down
}

// A currency that no source has keeps its value; the others are updated and kept.
TEST_F(RateSiteTest, ACurrencyNoSourceHasKeepsItsValue) {
    for (RateSite site : {RateSite::Cha123, RateSite::Ip138, RateSite::Guzhi91, RateSite::Cha55}) {
        store->setRateSiteSwitch(site, siteFailingFor("VND"));
    }
    RecordingWindow window;
    window.setSelectedItem("ex_", 1);
    table.texts[22] = "3400"; // VND
    showRateTable(window, table);
    updateWindowRates(window);
    EXPECT_EQ(window.controlText("越南盾_edit"), "3400");
    EXPECT_EQ(window.controlToolTip("越南盾_edit"), "本次更新未取得新汇率,仍为原值");
    EXPECT_EQ(window.controlText("日元_edit"), "20.8457");
    EXPECT_EQ(window.controlText("status"),
              "汇率更新未完成: 已更新 22/23 种,未更新的 VND 保留原值;失败的来源: "
              "123CHA(HTTP 500)、IP138(1 种货币: HTTP 500)、91guzhi(HTTP 500)、55cha(HTTP 500)");
    // The rates that came are saved with today's date; the one kept stays as the field had it.
    const std::string ini = (folder / "Tarn.ini").string();
    EXPECT_EQ(platform::readProfileString(ini, "EX", "JPY"), "20.8457");
    EXPECT_EQ(platform::readProfileString(ini, "EX", "VND"), "3400");
    EXPECT_EQ(platform::readProfileString(ini, "EX", "Time"), todayText());
}

// A settings file that cannot be replaced (here a folder stands where it would be written): the
// new rates are shown, and the status line says they were not kept instead of calling them saved.
TEST_F(RateSiteTest, ASaveThatFailsIsSaidAndNeverCalledSaved) {
    std::filesystem::create_directory(folder / "Tarn.ini");
    RecordingWindow window;
    window.setSelectedItem("ex_", 1);
    const RateUpdateResult result = updateWindowRates(window);
    EXPECT_EQ(result.updated(), 23);
    EXPECT_EQ(window.controlText("日元_edit"), "20.8457");
    EXPECT_EQ(window.controlText("status"), std::string(rateSaveFailedText));
    EXPECT_FALSE(contains(window.controlText("status"), "已保存"));
    EXPECT_EQ(window.controlText("分组框2"), std::string(captionPrefix) + "无");
}

} // namespace
} // namespace pricewren
