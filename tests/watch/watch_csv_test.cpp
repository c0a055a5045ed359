// The watch list written to CSV and read back: what a file holds, which lines cannot be taken
// and why, and the merge into a list that already holds games, whole or not at all.

#include "tests/fakes/temp_folder.h"
#include "watch/watch_csv.h"

#include <algorithm>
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

// Whatever a name or an offer id starts with, a written list reads back exactly as it was, and
// no cell of it starts a formula in a spreadsheet.
TEST(WatchCsv, ReadingAWrittenListGivesItBackExactly) {
    const std::vector<WatchItem> items = {
        game("Origin.OFR.50.1", "'=SUM(A1)"),
        game("Origin.OFR.50.2", "'-1", 0.01),
        game("-Origin.OFR.50.3", "负号开头的编号", 20, "JPY"),
        game("Origin.OFR.50.4", "\t=1+2"),
        game("Origin.OFR.50.5", "\r=1+2"),
        game("Origin.OFR.50.6", "'"),
        game("Origin.OFR.50.7", "''x"),
        game("Origin.OFR.50.8", "@cmd", 999999999.99, "VND"),
        game("Origin.OFR.50.9", "+x\r\ny\"z\","),
        game("Origin.OFR.50.10", " spaced "),
        game("Origin.OFR.50.11", ""),
    };
    const std::string text = watchListCsv(items);
    const WatchCsvRead read = readWatchListCsv(text);
    EXPECT_TRUE(read.notes.empty()) << read.notes.front();
    ASSERT_EQ(read.items.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(read.items[i].offerId, items[i].offerId);
        EXPECT_EQ(read.items[i].name, items[i].name);
        EXPECT_EQ(read.items[i].target, items[i].target);
        EXPECT_EQ(read.items[i].targetCurrency, items[i].targetCurrency);
    }
    // No cell starts with something a spreadsheet runs: each such cell is written after an
    // apostrophe (and quoted where it holds a line break, a quote or a comma).
    const char* const cells[] = {
        "\r\n'-Origin.OFR.50.3,",
        ",'\t=1+2,",
        ",\"'\r=1+2\",",
        ",''=SUM(A1),",
        ",''-1,",
        ",'@cmd,",
        ",\"'+x\r\ny\"\"z\"\",\",",
        ",'',",
        ",'''x,",
    };
    for (const char* cell : cells) {
        EXPECT_NE(text.find(cell), std::string::npos) << cell;
    }
}

TEST(WatchCsv, BadLinesAreNotedWithTheirLineAndReason) {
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
        {"Origin.OFR.50.1,未知币,88,XXX", "币种 XXX"},
        {"Origin.OFR.50.1,非常小,1e-320,CNY", "目标价无效"},
        {"Origin.OFR.50.1,不到一分,0.009,CNY", "目标价无效"},
        {"Origin.OFR.50.1,一分,0.01,CNY", ""},
        {"Origin.OFR.50.1,港币,0.5,HKD", ""},
        {"'-Origin.OFR.50.1,负号,1,CNY", ""},
        {"Origin.OFR.50.1,\"没有结束,1,CNY", "引号没有结束"},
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
            EXPECT_EQ(read.notes[0].rfind("第 2 行: ", 0), 0u) << read.notes[0];
            EXPECT_NE(read.notes[0].find(c.reason), std::string::npos) << read.notes[0];
        }
    }
}

// An unterminated quote is an error of the line it opens on, however many lines follow it.
TEST(WatchCsv, AQuoteThatNeverClosesNamesItsLine) {
    const WatchCsvRead read = readWatchListCsv("offer_id,name,target,target_currency\r\n"
                                               "Origin.OFR.50.1,好,1,CNY\r\n"
                                               "Origin.OFR.50.2,\"坏,1,CNY\r\n"
                                               "Origin.OFR.50.3,被吞掉,1,CNY\r\n");
    ASSERT_EQ(read.notes.size(), 1u);
    EXPECT_EQ(read.notes[0].rfind("第 3 行: 引号没有结束", 0), 0u) << read.notes[0];
}

WatchItem importBase() {
    WatchItem base;
    base.dataRegion = "TW";
    base.nameLanguage = "zh_TW";
    base.addedMs = 100;
    return base;
}

TEST(WatchCsv, ImportMergesWithoutDuplicates) {
    const fs::path folder = testing::freshFolder("watch-csv");
    {
        WatchStore store(folder.string());
        WatchItem kept = game("Origin.OFR.50.1", "已关注", 50.0);
        kept.addedMs = 1;
        ASSERT_TRUE(store.add(kept));
        ASSERT_TRUE(store.setTarget("Origin.OFR.50.1", 50.0));
        const std::string file = "offer_id,name,target,target_currency\r\n"
                                 "Origin.OFR.50.1,改了名,10,CNY\r\n" // watched already
                                 "Origin.OFR.50.2,新游戏,30,HKD\r\n"
                                 "Origin.OFR.50.2,又一次,31,HKD\r\n" // twice in the file
                                 "Origin.OFR.50.4,没有目标,,\r\n";
        const WatchImportReport report = importWatchList(store, file, importBase());
        EXPECT_FALSE(report.refused);
        EXPECT_EQ(report.added, 2);
        EXPECT_EQ(report.alreadyWatched, 2);
        EXPECT_EQ(report.skipped, 0);
        EXPECT_EQ(report.failed, 0);
        EXPECT_TRUE(report.notes.empty());
        EXPECT_EQ(report.summary(), "已导入 2 个游戏，2 个已在列表中");
        // The same file again adds nothing.
        EXPECT_EQ(importWatchList(store, file, importBase()).added, 0);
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

// A file is taken whole or not at all: one bad line in the middle of it, or more games than an
// import takes, adds none of it, and the note names the first bad line.
TEST(WatchCsv, AFileWithABadLineOrTooManyGamesAddsNothing) {
    const fs::path folder = testing::freshFolder("watch-csv-whole");
    std::string bad = "offer_id,name,target,target_currency\r\n";
    for (int i = 1; i <= 2000; ++i) {
        bad +=
            "Origin.OFR.50." + std::to_string(i) + ",游戏," + (i == 1000 ? "0" : "5") + ",CNY\r\n";
    }
    bad += "Origin.OFR.50.9999,坏币种,5,XXX\r\n";
    std::string many = "offer_id,name,target,target_currency\r\n";
    for (std::size_t i = 1; i <= kMaxImportedGames + 1; ++i) {
        many += "Origin.OFR.50." + std::to_string(i) + ",游戏,,\r\n";
    }
    for (const std::string& file : {bad, many}) {
        WatchStore store(folder.string());
        const WatchImportReport report = importWatchList(store, file, importBase());
        EXPECT_TRUE(report.refused);
        EXPECT_EQ(report.added, 0);
        EXPECT_EQ(report.summary(), "关注列表未导入,没有加入任何游戏");
        ASSERT_FALSE(report.notes.empty());
        EXPECT_TRUE(store.items().empty());
        if (&file == &bad) {
            EXPECT_EQ(report.skipped, 2);
            EXPECT_EQ(report.notes[0].rfind("第 1001 行: 目标价无效", 0), 0u) << report.notes[0];
        }
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace pricewren
