// The price run as logic over values against the demo store on loopback: what it asks, what it
// reports as answers arrive and what it ends with; and beside a watch check, each price under
// the region its request named.

#include "prices/price_age.h"
#include "prices/price_history.h"
#include "prices/price_run.h"
#include "prices/rating_answer.h"
#include "tests/prices/store_prices_fixture.h"
#include "watch/watch_check.h"
#include "watch/watch_store.h"

#include <algorithm>
#include <latch>
#include <map>
#include <set>
#include <thread>

namespace pricewren {
namespace {

using testing::StorePricesTest;

std::array<std::string, kRegionCount> filledRates(const std::string& rate = "4.5") {
    std::array<std::string, kRegionCount> rates;
    rates.fill(rate);
    return rates;
}

TEST(PriceRunCheckTest, RatesFirstThenTheNumberOfRows) {
    struct Case {
        int emptyRate; // region whose rate text is empty, 0: none
        std::size_t rows;
        PriceRunRefusal refusal;
    };
    const Case cases[] = {
        {0, 0, PriceRunRefusal::None},          {0, 300, PriceRunRefusal::None},
        {0, 301, PriceRunRefusal::TooManyRows}, {23, 1, PriceRunRefusal::MissingRate},
        {1, 301, PriceRunRefusal::MissingRate}, {12, 0, PriceRunRefusal::MissingRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.emptyRate) + "/" + std::to_string(c.rows));
        auto rates = filledRates();
        if (c.emptyRate > 0) {
            rates[static_cast<std::size_t>(c.emptyRate - 1)].clear();
        }
        EXPECT_EQ(checkPriceRun(rates, c.rows), c.refusal);
    }
    auto spaces = filledRates(" ");
    spaces[0] = "0";
    EXPECT_EQ(checkPriceRun(spaces, 1), PriceRunRefusal::None); // any text passes
    EXPECT_EQ(refusalText(PriceRunRefusal::MissingRate), "请先更新/手动输入汇率! ");
    EXPECT_EQ(refusalText(PriceRunRefusal::TooManyRows), "一次性选中游戏数量请不要大于300!");
    EXPECT_EQ(refusalText(PriceRunRefusal::None), "");
}

// The status line's texts name regions as the list's columns do, and say at the end what failed
// and what was queried.
TEST(PriceRunTextsTest, RegionsByTheirNamesAndTheEndOfARun) {
    EXPECT_EQ(awaitedRegionsText({1, 2, 23}), "正在查询 台湾、香港、越南 区域的价格");
    EXPECT_EQ(awaitedRegionsText({5, 8, 9, 11, 20}),
              "正在查询 日本、美元区、欧元区、澳洲、马来西亚 区域的价格");
    EXPECT_EQ(awaitedRegionsText({1, 2, 3, 4, 5, 6}),
              "正在查询 台湾、香港、韩国、新加坡、日本 等 6 个区域的价格");
    EXPECT_EQ(givenUpRegionsText({5}), "已放弃等待 日本 区域的价格");

    struct Case {
        const char* name;
        std::vector<int> failed;
        std::vector<int> givenUp;
        bool unreachable;
        int answered;
        bool stopped;
        bool older;
        int invalid;
        const char* want;
    };
    std::vector<int> every;
    for (int k = 1; k <= kRegionCount; ++k) {
        every.push_back(k);
    }
    const Case cases[] = {
        {"all in", {}, {}, false, 23, false, false, 0, "已查询 3 个游戏 · 23 区 · 用时 1.2 秒"},
        {"store down",
         every,
         {},
         true,
         0,
         false,
         true,
         0,
         "价格查询失败: 无法连接商店 · 灰色为旧价格"},
        {"every region refused",
         every,
         {},
         false,
         0,
         false,
         false,
         0,
         "价格查询失败: 商店没有给出价格"},
        {"two silent",
         {3, 5},
         {},
         false,
         21,
         false,
         true,
         0,
         "价格查询失败: 韩国、日本 区域没有回应 · 已查询 3 个游戏 · 21 区 · 用时 1.2 秒 · "
         "灰色为旧价格"},
        {"one given up",
         {},
         {5},
         false,
         22,
         false,
         false,
         2,
         "已放弃等待 日本 区域的价格 · 已查询 3 个游戏 · 22 区 · 用时 1.2 秒 · 2 "
         "个价格无效,未计入"},
        {"cancelled",
         {},
         {},
         false,
         12,
         true,
         true,
         0,
         "价格查询已取消 · 已查询 3 个游戏 · 12 区 · 用时 1.2 秒 · 灰色为旧价格"},
        {"cancelled at once", {}, {}, false, 0, true, false, 0, "价格查询已取消"},
    };
    PriceRunStats quick;
    quick.answeredRegions = 23;
    quick.took = std::chrono::milliseconds(43);
    EXPECT_EQ(runEndText(quick, 1, false, false), "已查询 1 个游戏 · 23 区 · 用时 0.04 秒");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PriceRunStats stats;
        stats.failedRegions = c.failed;
        stats.givenUpRegions = c.givenUp;
        stats.storeUnreachable = c.unreachable;
        stats.answeredRegions = c.answered;
        stats.invalidPrices = c.invalid;
        stats.took = std::chrono::milliseconds(1249);
        EXPECT_EQ(runEndText(stats, 3, c.stopped, c.older), c.want);
    }
}

TEST_F(StorePricesTest, ARunReportsEachBurstAndEndsWithTableCellsAndReport) {
    const std::vector<std::string> ids = demoOffers(4, 20);
    PriceRunInput input;
    input.offerIds = ids;
    input.rateTexts = filledRates();
    input.rateTexts[22] = "3456.78";
    input.mode = DisplayMode::RmbOnly;
    input.dataRegion = "TW";
    PriceRecord earlier; // an earlier run's record keeps its place, first
    earlier.offerId = "Origin.OFR.50.999";
    earlier.prices[0] = "1.00";
    input.table = {earlier};

    std::vector<std::vector<int>> awaited;
    std::set<std::pair<std::string, int>> cellsShown; // offer, column
    const PriceRunResult result = runPrices(input, [&](const PriceRunProgress& progress) {
        awaited.push_back(progress.awaited);
        ASSERT_NE(progress.table, nullptr);
        ASSERT_TRUE(progress.cells);
        for (const auto& [id, cells] : progress.cells->byOffer) {
            EXPECT_TRUE(std::find(ids.begin(), ids.end(), id) != ids.end()) << id;
            for (const auto& [column, text] : cells) {
                cellsShown.emplace(id, column);
            }
        }
    });

    // Bursts name fewer regions each time, the last none.
    ASSERT_FALSE(awaited.empty());
    EXPECT_TRUE(awaited.back().empty());
    for (std::size_t i = 1; i < awaited.size(); ++i) {
        EXPECT_LT(awaited[i].size(), awaited[i - 1].size());
        EXPECT_TRUE(std::is_sorted(awaited[i].begin(), awaited[i].end()));
    }
    // The table: the earlier record first, then one record per offer with a price, in the
    // serial order.
    std::vector<PriceRecord> want = {earlier};
    PriceTableWriter writer(want);
    for (const Region& region : regionTable()) {
        for (const std::string& id : ids) {
            if (const std::string amount = expectedAmount(id, region); !amount.empty()) {
                writer.store(region.index, {id, amount});
            }
        }
    }
    ASSERT_EQ(result.table.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(result.table[i].offerId, want[i].offerId);
        EXPECT_EQ(result.table[i].prices, want[i].prices);
    }
    // Every cell of every asked offer was shown on the way and is in the end's batch.
    ASSERT_TRUE(result.cells);
    for (const std::string& id : ids) {
        const PriceRecord* record = writer.find(id);
        ASSERT_NE(record, nullptr);
        const auto kept = std::find_if(result.table.begin(), result.table.end(),
                                       [&](const PriceRecord& r) { return r.offerId == id; });
        ASSERT_NE(kept, result.table.end());
        const CellTexts& cells = result.cells->byOffer.at(id);
        ASSERT_EQ(cells.size(), 23u);
        for (const Region& region : regionTable()) {
            const auto slot = static_cast<std::size_t>(region.index - 1);
            EXPECT_EQ(cells[slot].first, region.priceColumn);
            // A region that answered without the offer does not sell it.
            EXPECT_EQ(cells[slot].second,
                      isNotSold(*kept, region.index)
                          ? std::string(notSoldText)
                          : priceCellText(DisplayMode::RmbOnly, record->prices[slot],
                                          readRate(input.rateTexts[slot])));
            EXPECT_TRUE(cellsShown.contains({id, region.priceColumn}));
        }
    }
    EXPECT_TRUE(result.statusText.starts_with("已查询 4 个游戏 · 23 区 · 用时 "))
        << result.statusText;
    EXPECT_EQ(result.stats.answeredRegions, 23);
    EXPECT_TRUE(result.stats.failedRegions.empty());
    EXPECT_FALSE(result.stopped);
    EXPECT_TRUE(result.stats.givenUpRegions.empty());
    EXPECT_EQ(result.stats.answerCap, ratingAnswerCap(ids.size()));
    // The report: what was asked, who answered, the rates read and the data region.
    EXPECT_EQ(result.report.askedOfferIds, ids);
    EXPECT_EQ(result.report.rateTexts, input.rateTexts);
    EXPECT_EQ(result.report.dataRegion, "TW");
    for (bool answered : result.report.regionAnswered) {
        EXPECT_TRUE(answered);
    }
    std::size_t received = 0;
    for (const Region& region : regionTable()) {
        for (const std::string& id : ids) {
            received += expectedAmount(id, region).empty() ? 0 : 1;
        }
    }
    EXPECT_EQ(result.report.received.size(), received);
}

// A region answering amounts that are no prices: its cells say so, the run counts them and
// the status line tells, the other regions are priced as ever.
TEST_F(StorePricesTest, NonsenseAmountsAreShownAsInvalidAndCounted) {
    const std::vector<std::string> ids = demoOffers(4, 6);
    store->setRatingFault("TW", RatingFault::Nonsense);
    PriceRunInput input;
    input.offerIds = ids;
    input.rateTexts = filledRates();
    input.mode = DisplayMode::RmbOnly;
    input.dataRegion = "TW";
    const PriceRunResult result = runPrices(input);
    EXPECT_GT(result.stats.invalidPrices, 0);
    EXPECT_NE(result.statusText.find("个价格无效"), std::string::npos) << result.statusText;
    ASSERT_TRUE(result.cells);
    int invalidCells = 0;
    int pricedElsewhere = 0;
    for (const auto& [id, cells] : result.cells->byOffer) {
        for (const auto& [at, text] : cells) {
            if (at == regionAt(1)->priceColumn) { // Taiwan
                invalidCells += text == "无效" ? 1 : 0;
            } else if (text != "无效" && text != "0" && !text.empty()) {
                ++pricedElsewhere;
            }
        }
    }
    EXPECT_EQ(invalidCells, result.stats.invalidPrices);
    EXPECT_GT(pricedElsewhere, 0);
    store->setRatingFault("TW", RatingFault::None);
}

// A run that reaches no store: it says so, keeps the earlier prices and dates them as older
// than this query; the next run that reaches the store makes them current again.
TEST_F(StorePricesTest, AStoppedStoreLeavesTheEarlierPricesAsOlderOnes) {
    const std::vector<std::string> ids = demoOffers(3, 40);
    PriceRunInput input;
    input.offerIds = ids;
    input.rateTexts = filledRates();
    input.mode = DisplayMode::RmbOnly;
    const PriceRunResult first = runPrices(input);
    ASSERT_EQ(first.stats.answeredRegions, 23);
    for (const PriceRecord& record : first.table) {
        for (int k = 1; k <= kRegionCount; ++k) {
            EXPECT_FALSE(olderPriceTime(record, k)) << record.offerId << " " << k;
        }
    }

    const int port = store->httpsPort();
    store->stop();
    input.table = first.table;
    const PriceRunResult failed = runPrices(input);
    EXPECT_TRUE(failed.stats.storeUnreachable);
    EXPECT_EQ(failed.stats.answeredRegions, 0);
    EXPECT_EQ(failed.stats.failedRegions.size(), 23u);
    EXPECT_EQ(failed.statusText, "价格查询失败: 无法连接商店 · 灰色为旧价格");
    ASSERT_EQ(failed.table.size(), first.table.size());
    int older = 0;
    for (std::size_t i = 0; i < failed.table.size(); ++i) {
        const PriceRecord& record = failed.table[i];
        EXPECT_EQ(record.prices, first.table[i].prices); // kept as they were
        for (int k = 1; k <= kRegionCount; ++k) {
            const auto slot = static_cast<std::size_t>(k - 1);
            const auto when = olderPriceTime(record, k);
            // Every price there was is now older, dated with the query that brought it.
            EXPECT_EQ(when.has_value(), !record.prices[slot].empty()) << record.offerId << k;
            if (when) {
                EXPECT_EQ(*when, first.table[i].receivedAt[slot]);
                ++older;
            }
        }
    }
    EXPECT_GT(older, 0);
    // The cells the run hands over are those of the kept prices.
    ASSERT_TRUE(failed.cells);
    EXPECT_EQ(failed.cells->byOffer.size(), ids.size());

    ASSERT_TRUE(store->start((folder / "ca.pem").string(), port));
    input.table = failed.table;
    const PriceRunResult again = runPrices(input);
    EXPECT_EQ(again.stats.answeredRegions, 23);
    for (const PriceRecord& record : again.table) {
        for (int k = 1; k <= kRegionCount; ++k) {
            EXPECT_FALSE(olderPriceTime(record, k)) << record.offerId << " " << k;
        }
    }
}

TEST_F(StorePricesTest, WithoutAModeNoCellIsMadeAndAStopEndsTheRun) {
    store->setRegionDelay("JP", 2000);
    PriceRunInput input;
    input.offerIds = demoOffers(2, 30);
    input.rateTexts = filledRates();
    std::stop_source stop;
    input.batch.stop = stop.get_token();
    int bursts = 0;
    const PriceRunResult result = runPrices(input, [&](const PriceRunProgress& progress) {
        ++bursts;
        EXPECT_FALSE(progress.cells);
        // Every region but the slow one is in: the caller goes away.
        if (progress.awaited == std::vector<int>{5}) {
            stop.request_stop();
        }
    });
    EXPECT_GT(bursts, 0);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.cells);
    EXPECT_FALSE(result.report.regionAnswered[4]);
    for (const PriceRecord& record : result.table) {
        EXPECT_EQ(record.prices[4], "") << record.offerId; // JP brought nothing
    }
    store->setRegionDelay("JP", 0);
}

// A price run and a watch check at the same time, one region late: each builds its own
// requests, so every request carries one region's country and currency, and every price the
// history keeps is the store's price for the region it is recorded under. With a program-wide
// current region, one thread's request could go out with another region's country or currency
// (the demo store prices by both), and its prices would be recorded under the wrong region.
TEST_F(StorePricesTest, ConcurrentPriceRunAndWatchCheckRecordEveryPriceUnderItsOwnRegion) {
    constexpr int kRounds = 3;
    store->setRegionDelay("JP", 300);
    const std::vector<std::string> runIds = demoOffers(30, 100);
    const std::vector<std::string> watchIds = {runIds[0], runIds[1], "Origin.OFR.50.700",
                                               "Origin.OFR.50.701", "Origin.OFR.50.702"};
    {
        PriceHistory history(folder.string(), {});
        WatchStore watch(folder.string());
        for (const std::string& id : watchIds) {
            WatchItem item;
            item.offerId = id;
            item.dataRegion = "TW";
            item.name = id;
            ASSERT_TRUE(watch.add(item));
        }
        WatchCheckOptions watchOptions;
        watchOptions.offersPerRequest = 1; // a batch of requests per game: many built at once
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            std::latch together(2);
            PriceRunResult run;
            WatchCheckResult check;
            {
                std::jthread priceRun([&] {
                    PriceRunInput input;
                    input.offerIds = runIds;
                    input.rateTexts = filledRates();
                    input.mode = DisplayMode::SourceAndRmb;
                    together.arrive_and_wait();
                    run = runPrices(std::move(input));
                    history.record(run.report);
                });
                std::jthread watchCheck([&] {
                    together.arrive_and_wait();
                    check = checkWatchList(
                        watch, &history, filledRates(), watchOptions,
                        std::chrono::system_clock::time_point(std::chrono::hours(1000 + round)));
                });
            }
            EXPECT_TRUE(check.reached);
            EXPECT_TRUE(run.stats.givenUpRegions.empty());
        }
        history.flush();

        // Every request named one region's country and currency, and each region was asked by
        // each run and each game's check in every round.
        std::map<int, int> asked;
        for (const RecordedRequest& request : ratingRequests()) {
            if (const Region* region = regionOfRequest(request)) {
                ++asked[region->index];
            } else {
                ADD_FAILURE() << "no region's country and currency: " << request.target;
            }
        }
        EXPECT_EQ(asked.size(), 23u);
        for (const auto& [k, count] : asked) {
            EXPECT_EQ(count, kRounds * (1 + static_cast<int>(watchIds.size()))) << k;
        }

        // Every row of the history holds the store's price for its region's country and
        // currency.
        std::set<std::string> all(runIds.begin(), runIds.end());
        all.insert(watchIds.begin(), watchIds.end());
        std::set<int> regionsSeen;
        for (const std::string& id : all) {
            const std::vector<HistoryEntry> rows = history.entriesFor(id);
            EXPECT_FALSE(rows.empty()) << id;
            for (const HistoryEntry& row : rows) {
                const Region* region = regionAt(row.region);
                ASSERT_NE(region, nullptr);
                EXPECT_EQ(row.regionCode, region->countryCode);
                EXPECT_EQ(row.currency, region->currencyCode);
                EXPECT_EQ(row.priceText, expectedAmount(id, *region))
                    << id << " recorded under " << region->countryCode;
                regionsSeen.insert(row.region);
            }
        }
        EXPECT_EQ(regionsSeen.size(), 23u); // the late region too
    }
    store->setRegionDelay("JP", 0);
}

} // namespace
} // namespace pricewren
