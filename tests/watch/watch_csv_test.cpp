// The watch list written to CSV and read back: what a file holds, which lines are skipped and
// why, and the merge into a list that already holds games.

#include "tests/fakes/temp_folder.h"
#include "watch/watch_csv.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

namespace fs = std::filesystem;

WatchItem game(const std::string& id, const std::string& name, std::optional<double> target = {},
               const std::string& currency = "CNY") {
    WatchItem item;
    item.offerId = id;
    item.name = name;
    item.target = target;
    item.targetCurrency = currency;
    return item;
}

TEST(WatchCsv, WritesAndReadsBackNamesTargetsAndCurrencies) {
    const std::vector<WatchItem> items = {
        game("Origin.OFR.50.1", "绝命异次元 3", 88.5),
        game("Origin.OFR.50.2", "Game \"B\", the sequel", 12, "HKD"),
        game("Origin.OFR.50.3", "=SUM(A1)"),
        game("Origin.OFR.50.4", "two\nlines"),
    };
    const std::string text = watchListCsv(items);
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFoffer_id,name,target,target_currency\r\n", 0), 0u);
    EXPECT_NE(text.find("Origin.OFR.50.1,绝命异次元 3,88.50,CNY\r\n"), std::string::npos);
    EXPECT_NE(text.find("'=SUM(A1)"), std::string::npos); // never a formula
    const WatchCsvRead read = readWatchListCsv(text);
    EXPECT_TRUE(read.notes.empty());
    ASSERT_EQ(read.items.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.items[i].offerId, items[i].offerId);
        EXPECT_EQ(read.items[i].name, items[i].name);
        EXPECT_EQ(read.items[i].target, items[i].target);
        EXPECT_EQ(read.items[i].targetCurrency, items[i].targetCurrency);
    }
}

TEST(WatchCsv, BadLinesAreSkippedWithTheirLineAndReason) {
    struct Case {
        const char* line;
        const char* reason; // empty: taken
    };
    const Case cases[] = {
        {"Origin.OFR.50.1,好游戏,88,CNY", ""},
        {"Origin.OFR.50.1,no target", ""},
        {"Origin.OFR.50.1,,1e8,", ""},
        {"Origin.OFR.50.1,零,0,CNY", "目标价无效"},
        {"Origin.OFR.50.1,负,-5,CNY", "目标价无效"},
        {"Origin.OFR.50.1,太大,1e9,CNY", "目标价无效"},
        {"Origin.OFR.50.1,字,abc,CNY", "目标价无效"},
        {"Origin.OFR.50.1,逗号,\"88,5\",CNY", "目标价无效"},
        {"Origin.OFR.50.1,无穷,inf,CNY", "目标价无效"},
        {"Origin.OFR.50.1,币,88,yen", "币种无效"},
        {"not an id,名,88,CNY", "商品编号无效"},
        {"Origin.OFR.50.1,a,1,CNY,extra", "应为 4 栏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const WatchCsvRead read =
            readWatchListCsv(std::string("offer_id,name,target,target_currency\n") + c.line + "\n");
        if (std::string_view(c.reason).empty()) {
            EXPECT_EQ(read.items.size(), 1u);
            EXPECT_TRUE(read.notes.empty());
        } else {
            EXPECT_TRUE(read.items.empty());
            ASSERT_EQ(read.notes.size(), 1u);
            EXPECT_EQ(read.notes[0].rfind("第 2 行已跳过: ", 0), 0u) << read.notes[0];
            EXPECT_NE(read.notes[0].find(c.reason), std::string::npos) << read.notes[0];
        }
    }
}

TEST(WatchCsv, ImportMergesWithoutDuplicates) {
    const fs::path folder = testing::freshFolder("watch-csv");
    {
        WatchStore store(folder.string());
        WatchItem kept = game("Origin.OFR.50.1", "已关注", 50.0);
        kept.addedMs = 1;
        ASSERT_TRUE(store.add(kept));
        ASSERT_TRUE(store.setTarget("Origin.OFR.50.1", 50.0));
        WatchItem base;
        base.dataRegion = "TW";
        base.nameLanguage = "zh_TW";
        base.addedMs = 100;
        const std::string file = "offer_id,name,target,target_currency\r\n"
                                 "Origin.OFR.50.1,改了名,10,CNY\r\n" // watched already
                                 "Origin.OFR.50.2,新游戏,30,HKD\r\n"
                                 "Origin.OFR.50.2,又一次,31,HKD\r\n" // twice in the file
                                 "Origin.OFR.50.3,坏目标,0,CNY\r\n"
                                 "Origin.OFR.50.4,没有目标,,\r\n";
        const WatchImportReport report = importWatchList(store, file, base);
        EXPECT_EQ(report.added, 2);
        EXPECT_EQ(report.alreadyWatched, 2);
        EXPECT_EQ(report.skipped, 1);
        EXPECT_EQ(report.failed, 0);
        ASSERT_EQ(report.notes.size(), 1u);
        EXPECT_EQ(report.notes[0].rfind("第 5 行已跳过: ", 0), 0u);
        EXPECT_EQ(report.summary(), "已导入 2 个游戏，2 个已在列表中，跳过 1 行");
        // The same file again adds nothing.
        EXPECT_EQ(importWatchList(store, file, base).added, 0);
    }
    const std::vector<WatchItem> items = WatchStore(folder.string()).items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "已关注");
    EXPECT_EQ(items[0].target, 50.0); // an import never changes a watched game
    EXPECT_EQ(items[1].offerId, "Origin.OFR.50.2");
    EXPECT_EQ(items[1].name, "新游戏");
    EXPECT_EQ(items[1].target, 30.0);
    EXPECT_EQ(items[1].targetCurrency, "HKD");
    EXPECT_EQ(items[1].dataRegion, "TW");
    EXPECT_EQ(items[2].offerId, "Origin.OFR.50.4");
    EXPECT_FALSE(items[2].target);
    fs::remove_all(folder);
}

} // namespace
} // namespace pricewren
