/*
 * Checks the texts the selection details give for one game row: the price ranking over the 23
 * region cells, the source-currency ranking that divides each price by its region's rate, the
 * spoken names of a locale list, the per-region entries and their amounts, and the note put before
 * a ranking built on older prices. Cells are indexed by region, and the expected texts show region
 * 1 as 台湾, 2 as 香港, 3 as 韩国 and so on. rankingText and sourcePriceRankingText are called directly,
 * and selectionDetails is called on a SelectedOffer, where the display mode picks which of the two
 * rankings the row gets.
 */
#include "listui/selection_details.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

using Cells = std::array<std::string, 23>;

// Cells of the regions given by index (1-based); the others empty.
Cells cellsOf(std::initializer_list<std::pair<int, const char*>> set) {
    Cells cells;
    for (const auto& [k, text] : set) {
        cells[static_cast<std::size_t>(k - 1)] = text;
    }
    return cells;
}

// Fills every region from a function of its 1-based index; with k mapped to 100 - k, region 1
// holds 99 and region 23 holds 77, so the ten cheapest are regions 23 down to 14.
Cells allRegions(const std::function<std::string(int)>& text) {
    Cells cells;
    for (int k = 1; k <= 23; ++k) {
        cells[static_cast<std::size_t>(k - 1)] = text(k);
    }
    return cells;
}

TEST(SelectionDetailsTest, RankingTexts) {
    struct Case {
        const char* name;
        Cells cells;
        std::string ranking;
    };
    // Ties are ordered by region index, not by their order in cellsOf: region 4 is listed after
    // region 5, yet it comes after regions 1 and 2 at the same 50. A cell with a parenthesised
    // amount ranks by that amount and shows it. "inf", "nan" and "1e999", which overflows a double
    // to infinity, are dropped. "12abc" ranks as 12 and is shown as written.
    const std::vector<Case> cases = {
        {"empty first cell", cellsOf({{2, "120"}, {3, "5"}}), "未查询/无价格/免费"},
        {"first cell 0, the rest empty or no price", cellsOf({{1, "0"}, {2, " (0)"}, {3, "0"}}),
         "未查询/无价格/免费"},
        {"cheapest first", cellsOf({{1, "135.2"}, {2, "120"}, {3, "0"}}),
         "香港(120) < 台湾(135.2) "},
        {"equal amounts keep region order", cellsOf({{1, "50"}, {2, "50"}, {5, "10"}, {4, "50"}}),
         "日本(10) < 台湾(50) < 香港(50) < 新加坡(50) "},
        {"only the 10 cheapest of 23", allRegions([](int k) { return std::to_string(100 - k); }),
         "越南(77) < 土耳其(78) < 阿根廷(79) < 马来西亚(80) < 菲律宾(81) < 加拿大(82) < "
         "南非(83) < 印度(84) < 巴西(85) < 挪威(86) "},
        {"raw numbers of different currencies compared as they are",
         cellsOf({{1, "590.00"}, {3, "21000"}, {5, "6800"}, {8, "19.99"}}),
         "美元区(19.99) < 台湾(590.00) < 日本(6800) < 韩国(21000) "},
        {"a source price with its yuan amount ranks by the yuan amount",
         cellsOf({{1, "590 (135.2)"}, {2, "1000 (120)"}}), "香港(120) < 台湾(135.2) "},
        {"a free offer ranks first", cellsOf({{1, "0.00 (0)"}, {2, "30 (27.75)"}}),
         "台湾(0) < 香港(27.75) "},
        {"a free game's cell ranks first and says so",
         cellsOf({{1, "30 (27.75)"}, {2, "免费"}, {3, "0"}}), "香港(免费) < 台湾(27.75) "},
        {"free everywhere", cellsOf({{1, "免费"}, {2, "免费"}}), "台湾(免费) < 香港(免费) "},
        {"amounts without a rate are left out",
         cellsOf({{1, "590 (无汇率)"}, {2, "无汇率"}, {3, "30 (4)"}}), "韩国(4) "},
        {"nothing comparable left", cellsOf({{1, "590 (无汇率)"}, {2, "无汇率"}}),
         "未查询/无价格/免费"},
        {"amounts that are no finite number are left out",
         cellsOf({{1, "1 (inf)"}, {2, "nan"}, {3, "1e999"}, {4, "1e39"}, {5, "7"}}),
         "日本(7) < 新加坡(1e39) "}, // amounts are doubles: 1e39 is a (large) number
        {"a leading number counts, what follows is ignored",
         cellsOf({{1, "12abc"}, {2, "3 (4.5x)"}}), "香港(4.5x) < 台湾(12abc) "},
    };
    // Only the cells are passed here, so no region's price counts as older and no note comes
    // before the ranking.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rankingText(c.cells), c.ranking);
    }
}

// Rate texts of the regions given by index (1-based); the others "4.5".
Cells ratesWith(std::initializer_list<std::pair<int, const char*>> set) {
    // Every region starts at a rate of 4.5, so a case only names the regions whose rate differs.
    Cells rates;
    rates.fill("4.5");
    for (const auto& [k, text] : set) {
        rates[static_cast<std::size_t>(k - 1)] = text;
    }
    return rates;
}

TEST(SelectionDetailsTest, SourcePricesRankByTheirYuanAmounts) {
    // Cells that hold only source-currency prices are ranked by the price divided by the
    // region's rate, and show the price with its currency code.
    struct Case {
        const char* name;
        Cells cells;
        Cells rates;
        std::string ranking;
    };
    // The cells with both currencies rank by their source part, the text before the parenthesis:
    // 590 / 4.5 = 131.11 comes before 198.27 / 1.1 = 180.25, and the stored yuan amounts are
    // ignored. A rate of 0, an empty rate, a non-number or a negative rate drops the region, which
    // is why only region 5 is left in that case.
    const std::vector<Case> cases = {
        // 20.91 / 0.11 = 190.09 yuan, 198.27 / 1.1 = 180.25, 590.00 / 4.5 = 131.11.
        {"yuan order, not the order of the raw numbers",
         cellsOf({{1, "590.00"}, {2, "198.27"}, {10, "20.91"}}),
         ratesWith({{2, "1.1"}, {10, "0.11"}}),
         "台湾(590.00 TWD) < 香港(198.27 HKD) < 英国(20.91 GBP) "},
        // 1.74 / 0.128336 = 13.56 yuan; at a rate of 0.13 it would be 13.38.
        {"the rate as written", cellsOf({{1, "13.51"}, {10, "1.74"}}),
         ratesWith({{1, "1"}, {10, "0.128336"}}), "台湾(13.51 TWD) < 英国(1.74 GBP) "},
        {"equal yuan amounts keep region order", cellsOf({{1, "45"}, {2, "10"}, {3, "10"}}),
         ratesWith({{1, "4.5"}, {2, "1"}, {3, "1"}}),
         "台湾(45 TWD) < 香港(10 HKD) < 韩国(10 KRW) "},
        {"a free offer ranks first", cellsOf({{1, "590.00"}, {2, "0.00"}}), ratesWith({}),
         "香港(0.00 HKD) < 台湾(590.00 TWD) "},
        {"a free game's cell ranks first and says so", cellsOf({{1, "590.00"}, {2, "免费"}}),
         ratesWith({{2, "0"}}), "香港(免费) < 台湾(590.00 TWD) "},
        {"regions without a usable rate are left out",
         cellsOf({{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}}),
         ratesWith({{1, "0"}, {2, ""}, {3, "abc"}, {4, "-4.5"}}), "日本(5 JPY) "},
        {"no price and no number are left out",
         cellsOf({{1, "0"}, {2, "abc"}, {3, "9"}, {4, " (0)"}}), ratesWith({}), "韩国(9 KRW) "},
        // Cells written with both currencies before the mode was switched: their prices count.
        {"cells with both currencies", cellsOf({{1, "590 (131.11)"}, {2, "198.27 (180.25)"}}),
         ratesWith({{2, "1.1"}}), "台湾(590 TWD) < 香港(198.27 HKD) "},
        {"empty first cell", cellsOf({{2, "120"}}), ratesWith({}), "未查询/无价格/免费"},
        {"nothing comparable left", cellsOf({{1, "590.00"}}), ratesWith({{1, "0"}}),
         "未查询/无价格/免费"},
        {"only the 10 cheapest of 23", allRegions([](int k) { return std::to_string(100 - k); }),
         ratesWith({}),
         "越南(77 VND) < 土耳其(78 TRY) < 阿根廷(79 ARS) < 马来西亚(80 MYR) < 菲律宾(81 PHP) < "
         "加拿大(82 CAD) < 南非(83 ZAR) < 印度(84 INR) < 巴西(85 BRL) < 挪威(86 NOK) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sourcePriceRankingText(c.cells, c.rates), c.ranking);
    }
}

TEST(SelectionDetailsTest, TheSourceOnlyModeRanksTheCurrentRowInYuan) {
    // priceCells is indexed from 0, so indexes 0, 1 and 9 are regions 1, 2 and 10, which the rates
    // from ratesWith address as 1, 2 and 10.
    SelectedOffer offer;
    offer.priceCells[0] = "590.00";
    offer.priceCells[1] = "198.27";
    offer.priceCells[9] = "20.91";
    const Cells rates = ratesWith({{2, "1.1"}, {10, "0.11"}});
    struct Case {
        const char* mode;
        PriceDisplay display;
        const char* ranking;
    };
    // Only sourceOnly divides by the rates, which gives 131.11 < 180.25 < 190.09. The two yuan
    // modes compare the raw numbers, so 20.91 < 198.27 < 590.00 and the order is reversed.
    const Case cases[] = {
        {"sourceonly", PriceDisplay::sourceOnly,
         "台湾(590.00 TWD) < 香港(198.27 HKD) < 英国(20.91 GBP) "},
        // The other modes write yuan amounts into the cells and rank them as they are.
        {"rmbonly", PriceDisplay::yuanOnly, "英国(20.91) < 香港(198.27) < 台湾(590.00) "},
        {"sourceandrmb", PriceDisplay::sourceAndYuan, "英国(20.91) < 香港(198.27) < 台湾(590.00) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(selectionDetails(offer, c.display, rates).ranking, c.ranking);
    }
}

TEST(SelectionDetailsTest, LanguageNames) {
    struct Case {
        const char* locales;
        const char* names;
    };
    // Locales are matched without regard to case (EN_us). An unknown locale comes back lowercased.
    // Spaces and semicolons between locales are kept as they are. Only some languages show their
    // country: ja_JP becomes just 日文.
    const Case cases[] = {
        {"EN_us,ja_JP,xx_YY", "英文(美国),日文,xx_yy"},
        {"el_GR,hu_HU,zh_TW,zh_CN", "希腊语,马扎尔语,繁体中文,简体中文"},
        {"pt_BR,pt_PT,es_MX,fr_CA",
         "葡萄牙语(巴西),葡萄牙语(葡萄牙),西班牙语(墨西哥),法语(加拿大)"},
        {"en_us en_gb;en_ca", "英文(美国) 英文(英国);英文(加拿大)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(languageNames(c.locales), c.names) << c.locales;
    }
}

TEST(SelectionDetailsTest, EntriesAndAmounts) {
    struct Case {
        const char* cell;
        const char* entry;
        std::optional<double> amount;
    };
    // The entry is region|text, where text is the part from the first "(" up to the next one, or
    // the whole cell when there is none. An empty cell, "0" or " (0)" gives no entry. The amount
    // is nullopt when the text after the bar is not a number.
    const Case cases[] = {
        {"", "", 0.0},
        {"0", "", 0.0},
        {" (0)", "", 0.0},
        {"590", "台湾|590", 590.0},
        {"590 (135.2)", "台湾|135.2", 135.2},
        {"590 (135.2) (7)", "台湾|135.2 ", 135.2}, // the text up to the next "("
        // Held in double precision: amounts a cent apart stay apart at any size.
        {"1 (16777216.01)", "台湾|16777216.01", 16777216.01},
        {"1990.00 (无汇率)", "台湾|无汇率", std::nullopt},
        {"abc", "台湾|abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const std::string entry = priceEntry(c.cell, "台湾");
        EXPECT_EQ(entry, c.entry);
        // An empty entry has no amount to read, so only non-empty entries are passed on.
        if (!entry.empty()) {
            EXPECT_EQ(entryAmount(entry), c.amount);
        }
    }
    // A text without a bar reads as 0.0, not as nullopt.
    EXPECT_EQ(entryAmount("no bar"), 0.0);
}

TEST(SelectionDetailsTest, ShowsTheCurrentRow) {
    // No current row reads as a row of empty cells.
    const SelectedOffer none;
    // The caption is a fixed prefix followed by the display name, so the default offer, which has
    // an empty name, leaves only the prefix.
    SelectedOffer current;
    current.displayName = "Mass Effect™ 3";
    current.locales = "en_US,zh_TW";
    current.priceCells[0] = "590 (135.2)";
    current.priceCells[1] = "1000 (120)";
    struct Case {
        const char* what;
        const SelectedOffer& offer;
        const char* caption;
        const char* languages;
        const char* ranking;
    };
    const Case cases[] = {
        {"no current row", none, "当前选中游戏的价格排序 - ", "", "未查询/无价格/免费"},
        {"a priced row", current, "当前选中游戏的价格排序 - Mass Effect™ 3", "英文(美国),繁体中文",
         "香港(120) < 台湾(135.2) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SelectionDetails details =
            selectionDetails(c.offer, PriceDisplay::sourceAndYuan, ratesWith({}));
        EXPECT_EQ(details.caption, c.caption);
        EXPECT_EQ(details.languages, c.languages);
        EXPECT_EQ(details.ranking, c.ranking);
    }
}

// A ranking that shows prices older than the row's latest query says so first, with the
// earliest of their query times.
TEST(SelectionDetailsTest, ARankingOnOlderPricesSaysSo) {
    // Setting TZ to UTC and calling tzset makes the query times in the note format the same on any
    // machine.
    setenv("TZ", "UTC", 1);
    tzset();
    using namespace std::chrono;
    // Gives the milliseconds since the epoch of a given December day, hour and minute, which is
    // the form of the query times that OlderPrices holds, one per region.
    const auto at = [](int day, int hour, int minute) {
        return duration_cast<milliseconds>(
                   (sys_days{year{2026} / 12 / day} + hours(hour) + minutes(minute))
                       .time_since_epoch())
            .count();
    };
    struct Case {
        const char* name;
        Cells cells;
        OlderPrices older;
        std::string ranking;
    };
    // A zero entry means that region's price is not older; the value-initialised arrays and
    // fill(0) start every region that way.
    OlderPrices allOlder{};
    allOlder.fill(at(13, 19, 40));
    OlderPrices someOlder{};
    someOlder[1] = at(12, 8, 5);
    someOlder[2] = at(13, 9, 30);
    OlderPrices onlyTheDearest{};
    onlyTheDearest.fill(0);
    // Index 22 is region 23, whose price 23 lies outside the ten cheapest of allRegions(k), so the
    // ranking carries no note.
    onlyTheDearest[22] = at(1, 0, 0);
    // When every shown price is older the note is 旧价格 with its time. When only some are, it is
    // 含旧价格 with the earliest time: regions 2 and 3 were queried at 12-12 08:05 and 12-13 09:30, so
    // 08:05 is shown. With no prices there is only the fixed no-price text.
    const std::vector<Case> cases = {
        {"every shown price older", cellsOf({{1, "135.2"}, {2, "120"}}), allOlder,
         "旧价格(查询于 12-13 19:40): 香港(120) < 台湾(135.2) "},
        {"some older: the earliest time", cellsOf({{1, "135.2"}, {2, "120"}, {3, "90"}}), someOlder,
         "含旧价格(最早查询于 12-12 08:05): 韩国(90) < 香港(120) < 台湾(135.2) "},
        {"an older price not among the ten shown",
         allRegions([](int k) { return std::to_string(k); }), onlyTheDearest,
         "台湾(1) < 香港(2) < 韩国(3) < 新加坡(4) < 日本(5) < 俄罗斯(6) < 泰国(7) < 美元区(8) < "
         "欧元区(9) < 英国(10) "},
        {"no prices: nothing to say", cellsOf({}), allOlder, "未查询/无价格/免费"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rankingText(c.cells, c.older), c.ranking);
    }
    // The source-price ranking says it too.
    EXPECT_EQ(sourcePriceRankingText(cellsOf({{1, "590.00"}}), ratesWith({}), allOlder),
              "旧价格(查询于 12-13 19:40): 台湾(590.00 TWD) ");
}

} // namespace
} // namespace pricewren
