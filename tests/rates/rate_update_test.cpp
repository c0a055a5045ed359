// The rate update run against the demo store: the fields, the tool tips, the settings file, the
// sites that are down for the rest of a run and the sites asked instead.

#include "platform/platform.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"
#include "rates/rate_update.h"
#include "tests/rates/rate_site_fixture.h"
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

std::string fileText(const std::filesystem::path& path) {
    return platform::readWholeFile(path.string()).value_or("<none>");
}

// The VND rate of each demo site, read and rounded, in selector order.
const char* const vndRate[] = {"3456.78", "3459.2", "3454.71", "3460.93"};
const char* const origin[] = {"汇率来源:123CHA", "汇率来源:IP138", "汇率来源:91guzhi",
                              "汇率来源:55cha"};

TEST_F(RateSiteTest, AnUpdateFillsEveryFieldAndTheFile) {
    RecordingWindow window;
    window.setSelectedItem("ex_", 1);
    updateWindowRates(window);

    for (const Region& region : regionTable()) {
        SCOPED_TRACE(std::string(region.currencyCode));
        EXPECT_NE(window.controlText(rateFieldName(region)), "0");
        EXPECT_FALSE(window.controlText(rateFieldName(region)).empty());
        EXPECT_EQ(window.controlToolTip(rateFieldName(region)), "汇率来源:IP138");
        EXPECT_EQ(
            platform::readProfileString((folder / "Tarn.ini").string(), "EX", region.currencyCode),
            window.controlText(rateFieldName(region)));
    }
    EXPECT_EQ(window.controlText("越南盾_edit"), "3459.2");
    EXPECT_EQ(window.controlText("日元_edit"), "20.8457");
    EXPECT_EQ(window.controlText("美元_edit"), "0.139");
    EXPECT_EQ(requestsPerSite(), (std::vector<int>{0, 23, 0, 0}));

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
        std::vector<int> requests; // per site, in selector order
        int source;                // selector index of the site the rates came from; -1: none
    };
    const Case cases[] = {
        {"chosen site answers", 2, {}, {0, 0, 23, 0}, 2},
        // A refused site is asked once; every currency then comes from the first other site.
        {"chosen site refused", 1, {{RateSite::Ip138, refused}}, {23, 1, 0, 0}, 0},
        {"two sites refused",
         0,
         {{RateSite::Cha123, refused}, {RateSite::Ip138, refused}},
         {1, 1, 23, 0},
         2},
        // Sites that answer without a rate are asked again for every currency.
        {"chosen site without rates, first fallback failing",
         3,
         {{RateSite::Cha55, empty}, {RateSite::Cha123, error}},
         {23, 23, 0, 23},
         1},
        {"every site failing",
         2,
         {{RateSite::Cha123, error},
          {RateSite::Ip138, error},
          {RateSite::Guzhi91, error},
          {RateSite::Cha55, error}},
         {23, 23, 23, 23},
         -1},
        {"every site refused",
         2,
         {{RateSite::Cha123, refused},
          {RateSite::Ip138, refused},
          {RateSite::Guzhi91, refused},
          {RateSite::Cha55, refused}},
         {1, 1, 1, 1},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->clearRequests();
        for (const auto& [site, behaviour] : c.switches) {
            store->setRateSiteSwitch(site, behaviour);
        }
        RecordingWindow window;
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
        EXPECT_EQ(window.controlText("越南盾_edit"), c.source < 0 ? "0" : vndRate[c.source]);
        for (const Region& region : regionTable()) {
            EXPECT_EQ(window.controlToolTip(rateFieldName(region)),
                      c.source < 0 ? "" : origin[c.source])
                << region.currencyCode;
        }
        EXPECT_EQ(window.controlText("status"), doneText);
        // The run's value names the sites that never answered, and where each rate came from.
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
            }
        }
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
    EXPECT_EQ(requestsPerSite(), (std::vector<int>{1, 23, 0, 0}));
    EXPECT_EQ(window.controlText("越南盾_edit"), "3456.78");
    EXPECT_EQ(window.controlToolTip("越南盾_edit"), "汇率来源:123CHA");
    EXPECT_EQ(window.controlText("日元_edit"), "20.8457");
    EXPECT_EQ(window.controlToolTip("日元_edit"), "汇率来源:IP138");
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
    EXPECT_EQ(requestsPerSite(), (std::vector<int>{23, 0, 0, 0}));
    EXPECT_EQ(window.controlText("越南盾_edit"), "3456.78");
}

TEST_F(RateSiteTest, NoSelectionFillsZerosWithoutAnyRequest) {
    RecordingWindow window;
    window.setSelectedItem("ex_", -1);
    updateWindowRates(window);
    for (const Region& region : regionTable()) {
        EXPECT_EQ(window.controlText(rateFieldName(region)), "0") << region.currencyCode;
    }
    EXPECT_TRUE(store->requests().empty());
    // Only the completion text reaches the status line.
    ASSERT_EQ(window.statusWrites().size(), 1u);
    EXPECT_EQ(window.statusWrites()[0].text, doneText);
}

TEST_F(RateSiteTest, EverySiteFailingKeepsTheStoredRates) {
    const std::filesystem::path ini = folder / "Tarn.ini";
    const std::string old = "[EX]\nTWD=4.43\nHKD=1.08\nVND=3456.78\nTime=2019/1/2\n";
    ASSERT_TRUE(platform::writeWholeFile(ini.string(), old));
    for (RateSite site : {RateSite::Cha123, RateSite::Ip138, RateSite::Guzhi91, RateSite::Cha55}) {
        store->setRateSiteSwitch(site, siteAnswering(503));
    }
    RecordingWindow window;
    window.setSelectedItem("ex_", 1);
    updateWindowRates(window);

    for (const Region& region : regionTable()) {
        EXPECT_EQ(window.controlText(rateFieldName(region)), "0") << region.currencyCode;
    }
    EXPECT_EQ(fileText(ini), "[EX]\nTWD=4.43\nHKD=1.08\nVND=3456.78\nTime=" + todayText() + "\n");
    EXPECT_EQ(window.controlText("分组框2"), captionPrefix + todayText());
    EXPECT_EQ(window.controlText("status"), doneText);
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace pricewren
