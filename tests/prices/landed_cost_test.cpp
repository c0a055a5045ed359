// What a buyer really pays: conversion through the yuan into the home currency, the card fee on
// foreign currencies only, regions the buyer cannot use, offers not sold, the basket, and the
// settings as Tarn.ini may hold them.

#include "prices/landed_cost.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

// Builds one rate text per region, indexed by region.index - 1, in units of the region's currency
// per yuan. Every region starts at "1". Each region whose currency matches one of the eight codes
// below then gets that code's rate, so regions that share a currency all get it.
std::array<std::string, kRegionCount> demoRates() {
    std::array<std::string, kRegionCount> rates;
    for (const Region& region : regionTable()) {
        rates[static_cast<std::size_t>(region.index - 1)] = "1";
    }
    const std::pair<const char*, const char*> known[] = {
        {"TWD", "4.4321"}, {"HKD", "1.0812"}, {"KRW", "186.4473"}, {"JPY", "20.8311"},
        {"USD", "0.1389"}, {"EUR", "0.1282"}, {"GBP", "0.1079"},   {"VND", "3412.5"},
    };
    for (const auto& [code, rate] : known) {
        for (const Region& region : regionTable()) {
            if (region.currencyCode == code) {
                rates[static_cast<std::size_t>(region.index - 1)] = rate;
            }
        }
    }
    return rates;
}

// Scans in table order and returns the first region whose currency matches, or 0 when none does. A
// currency used by several regions therefore always maps to the earliest of them.
int regionOf(std::string_view currency) {
    for (const Region& region : regionTable()) {
        if (region.currencyCode == currency) {
            return region.index;
        }
    }
    return 0;
}

// Sets only the slot of that currency's region. Every other slot stays empty, which regionCosts
// reports as NotSold (see the Korea slot below).
OfferPrices onlyIn(std::string_view currency, std::string price) {
    OfferPrices prices;
    prices[static_cast<std::size_t>(regionOf(currency) - 1)] = std::move(price);
    return prices;
}

// Excluded entries are country codes such as "VN", not currency codes.
CostSettings settingsOf(std::string home, double fee = 0, std::set<std::string> excluded = {}) {
    CostSettings settings;
    settings.homeCurrency = std::move(home);
    settings.cardFeePercent = fee;
    settings.excludedCountries = std::move(excluded);
    return settings;
}

// The amounts are checked at the cent with llround(x * 100), so float error under half a cent does
// not matter. For example, GBP 9.99 ÷ 0.1079 gives 92.5857…, which is ¥92.59. Times 1.0812 that is
// HK$100.1037…, which is HK$100.10. A 2 % fee adds HK$2.00, for HK$102.10.
TEST(LandedCost, ConvertsThroughTheYuanToTheCentFromDongToPounds) {
    // Expected amounts worked out apart, in decimal arithmetic, halves away from zero.
    struct Case {
        const char* currency;
        const char* price;
        double yuan;       // home CNY, no fee
        double hkd;        // home HKD, no fee
        double hkdWithFee; // home HKD, 2 % fee
    };
    const Case cases[] = {
        {"VND", "459000.00", 134.51, 145.43, 148.34}, {"KRW", "28000", 150.18, 162.37, 165.62},
        {"JPY", "3190", 153.14, 165.57, 168.88},      {"TWD", "1412.90", 318.79, 344.67, 351.56},
        {"GBP", "9.99", 92.59, 100.10, 102.10},       {"USD", "59.99", 431.89, 466.96, 476.30},
        {"EUR", "49.99", 389.94, 421.60, 430.03},
    };
    const auto rates = demoRates();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currency);
        const auto slot = static_cast<std::size_t>(regionOf(c.currency) - 1);
        const auto prices = onlyIn(c.currency, c.price);
        const RegionCost yuan = regionCosts(prices, rates, settingsOf("CNY"))[slot];
        ASSERT_EQ(yuan.state, OfferState::Priced);
        EXPECT_EQ(std::llround(yuan.landed * 100), std::llround(c.yuan * 100));
        const RegionCost hkd = regionCosts(prices, rates, settingsOf("HKD"))[slot];
        EXPECT_EQ(std::llround(hkd.landed * 100), std::llround(c.hkd * 100));
        const RegionCost fee = regionCosts(prices, rates, settingsOf("HKD", 2))[slot];
        EXPECT_EQ(std::llround(fee.landed * 100), std::llround(c.hkdWithFee * 100));
        // The shown parts (converted amount plus fee) must add up, at the cent, to the landed
        // amount.
        EXPECT_EQ(std::llround((fee.homeAmount + fee.fee) * 100), std::llround(fee.landed * 100));
    }
}

TEST(LandedCost, TheFeeFallsOnForeignCurrenciesOnly) {
    auto rates = demoRates();
    OfferPrices prices;
    prices[static_cast<std::size_t>(regionOf("HKD") - 1)] = "98.00";
    prices[static_cast<std::size_t>(regionOf("GBP") - 1)] = "9.99";
    const auto costs = regionCosts(prices, rates, settingsOf("HKD", 2));
    const RegionCost& home = costs[static_cast<std::size_t>(regionOf("HKD") - 1)];
    // In the home currency's own shop nothing is converted, so no fee applies and the breakdown is
    // the bare price.
    EXPECT_EQ(home.fee, 0);
    EXPECT_EQ(home.landed, 98.0);
    EXPECT_EQ(home.breakdown, "HK$98.00");
    const RegionCost& uk = costs[static_cast<std::size_t>(regionOf("GBP") - 1)];
    EXPECT_EQ(std::llround(uk.fee * 100), 200);
    EXPECT_EQ(uk.breakdown, "£9.99 ÷ 0.1079 × 1.0812 = HK$100.10 + 手续费 2% HK$2.00 = HK$102.10");

    // The worked example: a pound at 0.11 per yuan, a 2 % fee, in yuan.
    rates[static_cast<std::size_t>(regionOf("GBP") - 1)] = "0.11";
    const RegionCost example =
        regionCosts(onlyIn("GBP", "9.99"), rates,
                    settingsOf("CNY", 2))[static_cast<std::size_t>(regionOf("GBP") - 1)];
    // The total is the sum of the two rounded parts: 90.82 + 1.82 = 92.64. The unrounded 90.818… ×
    // 1.02 would round to 92.63. With CNY at home the breakdown has no "× home rate" step.
    EXPECT_EQ(example.breakdown, "£9.99 ÷ 0.11 = ¥90.82 + 手续费 2% ¥1.82 = ¥92.64");
}

// At 3412.5 dong per yuan, 100 VND is about ¥0.03, so Vietnam would lead if it were not excluded.
TEST(LandedCost, UnusableAndUnsoldRegionsNeverLead) {
    const auto rates = demoRates();
    OfferPrices prices;
    for (const Region& region : regionTable()) {
        prices[static_cast<std::size_t>(region.index - 1)] = "100"; // 100 units everywhere
    }
    // VND is by far the cheapest at 100 dong; exclude its region and drop another's offer.
    const int vietnam = regionOf("VND");
    const int korea = regionOf("KRW"); // the next cheapest
    // Emptying the slot makes the offer count as not sold there. The unreadable "abc" below gives
    // NoPrice instead.
    prices[static_cast<std::size_t>(korea - 1)].reset();
    prices[static_cast<std::size_t>(regionOf("JPY") - 1)] = "abc"; // no usable amount
    const auto costs = regionCosts(prices, rates, settingsOf("CNY", 0, {"VN"}));
    // An excluded region is still priced; it only carries the excluded flag.
    EXPECT_EQ(costs[static_cast<std::size_t>(vietnam - 1)].state, OfferState::Priced);
    EXPECT_TRUE(costs[static_cast<std::size_t>(vietnam - 1)].excluded);
    EXPECT_EQ(costs[static_cast<std::size_t>(korea - 1)].state, OfferState::NotSold);
    EXPECT_EQ(costs[static_cast<std::size_t>(regionOf("JPY") - 1)].state, OfferState::NoPrice);

    // rankRegions returns every region index, in this order: the usable regions by landed cost,
    // then the excluded ones, then those without a usable price.
    const std::vector<int> order = rankRegions(costs);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kRegionCount));
    EXPECT_NE(order.front(), vietnam);
    EXPECT_NE(order.front(), korea);
    // The usable regions first, by cost; then the excluded one; then the rest.
    const auto at = [&](int region) {
        return std::find(order.begin(), order.end(), region) - order.begin();
    };
    // Only Korea and Japan come after the one excluded region, so Vietnam sits third from the end.
    EXPECT_EQ(at(vietnam), kRegionCount - 3);
    EXPECT_GT(at(korea), at(vietnam));
    // Checks that the ascending order holds over the usable prefix only, which is everything
    // before the last three entries.
    for (std::size_t i = 1; i + 3 < order.size(); ++i) {
        EXPECT_LE(costs[static_cast<std::size_t>(order[i - 1] - 1)].landed,
                  costs[static_cast<std::size_t>(order[i] - 1)].landed);
    }

    // Everything excluded: nothing usable to lead.
    std::set<std::string> all;
    for (const Region& region : regionTable()) {
        all.insert(std::string(region.countryCode));
    }
    // Excluding every country code in the table leaves no region usable.
    for (const RegionCost& cost : regionCosts(prices, rates, settingsOf("CNY", 0, all))) {
        EXPECT_FALSE(cost.usable());
    }
}

TEST(LandedCost, TheRankingLineNamesUsableRegionsFirstAndTheRestAfter) {
    const auto rates = demoRates();
    OfferPrices prices;
    prices[static_cast<std::size_t>(regionOf("HKD") - 1)] = "98.00";
    prices[static_cast<std::size_t>(regionOf("GBP") - 1)] = "9.99";
    prices[static_cast<std::size_t>(regionOf("VND") - 1)] = "100000";
    const CostSettings settings = settingsOf("HKD", 2, {"VN"});
    const CostRanking ranking = costRanking(regionCosts(prices, rates, settings), settings);
    // 100000 dong is HK$31.68 (+ 2 % fee HK$0.63) and would lead; the buyer cannot use it.
    EXPECT_EQ(ranking.text, "香港(HK$98.00) < 英国(HK$102.10) | 不可购买: 越南(HK$32.31)");
    const std::string breakdown = ranking.breakdown;
    // The breakdown's first line is the cheapest usable region. Home-currency prices appear
    // without any conversion.
    EXPECT_EQ(breakdown.substr(0, breakdown.find('\n')), "香港: HK$98.00");
    EXPECT_NE(breakdown.find("英国: £9.99 ÷ 0.1079 × 1.0812 = HK$100.10 + 手续费 2% HK$2.00 = "
                             "HK$102.10"),
              std::string::npos);
    EXPECT_NE(breakdown.find("越南 (不可购买): "), std::string::npos);
    // Japan had no price in `prices`, so it is listed as not sold.
    EXPECT_NE(breakdown.find("日本: 未销售"), std::string::npos);

    // At most ten usable regions are named.
    OfferPrices everywhere;
    for (auto& price : everywhere) {
        price = "100";
    }
    // Each usable region is priced at 100 units with default settings. kRankedRegions names joined
    // by " < " leave one fewer '<' than names.
    const CostRanking full = costRanking(regionCosts(everywhere, rates, {}), {});
    EXPECT_EQ(std::count(full.text.begin(), full.text.end(), '<'), kRankedRegions - 1);

    // Nothing usable: the line says why.
    const CostSettings onlyVietnam = settingsOf("CNY", 0, {"VN"});
    EXPECT_EQ(costRanking(regionCosts(onlyIn("VND", "100000"), rates, onlyVietnam), onlyVietnam)
                  .text,
              "没有可用的区域 | 不可购买: 越南(¥29.30)");
    // With no price in any slot, the ranking line becomes a fixed text rather than an empty one.
    EXPECT_EQ(costRanking(regionCosts(OfferPrices{}, rates, {}), {}).text, "未查询/无价格/免费");
    // The home currency without a rate: its own shop alone would rank; nothing is compared.
    auto noHomeRate = rates;
    noHomeRate[static_cast<std::size_t>(regionOf("HKD") - 1)] = "0";
    const CostSettings hongKong = settingsOf("HKD");
    // The third argument tells costRanking that the home currency has no rate. The expected text,
    // including its trailing space, then replaces any ranking.
    EXPECT_EQ(costRanking(regionCosts(prices, noHomeRate, hongKong), hongKong,
                          homeCurrencyHasRate(noHomeRate, hongKong))
                  .text,
              "本币 HKD 没有汇率,无法换算 ");
}

TEST(LandedCost, AHomeCurrencyWithoutARateConvertsNothingForeign) {
    auto rates = demoRates();
    // A rate text of "0" counts as no rate.
    rates[static_cast<std::size_t>(regionOf("HKD") - 1)] = "0";
    EXPECT_FALSE(homeCurrencyHasRate(rates, settingsOf("HKD")));
    // The HKD rate does not matter when the yuan itself is home.
    EXPECT_TRUE(homeCurrencyHasRate(rates, settingsOf("CNY")));
    OfferPrices prices;
    prices[static_cast<std::size_t>(regionOf("HKD") - 1)] = "98.00";
    prices[static_cast<std::size_t>(regionOf("GBP") - 1)] = "9.99";
    const auto costs = regionCosts(prices, rates, settingsOf("HKD", 2));
    // The home shop needs no conversion, so it stays priced. The foreign GBP price cannot be
    // brought into HKD and becomes NoRate.
    EXPECT_EQ(costs[static_cast<std::size_t>(regionOf("HKD") - 1)].state, OfferState::Priced);
    EXPECT_EQ(costs[static_cast<std::size_t>(regionOf("GBP") - 1)].state, OfferState::NoRate);
}

TEST(LandedCost, TheBasketRanksRegionsByTheWholeSelection) {
    const auto rates = demoRates();
    BasketGame a{"甲", {}};
    BasketGame b{"乙", {}};
    // 9.99 ÷ 0.1079 is ¥92.59, and 12.99 ÷ 0.1389 is ¥93.52.
    a.prices[static_cast<std::size_t>(regionOf("GBP") - 1)] = "9.99";  // ¥92.59
    a.prices[static_cast<std::size_t>(regionOf("USD") - 1)] = "12.99"; // ¥93.52
    // 5.00 ÷ 0.1389 = 35.997…, which is ¥36.00. The United States total is then ¥129.52.
    b.prices[static_cast<std::size_t>(regionOf("USD") - 1)] = "5.00";  // ¥36.00
    // GB lacks 乙: it cannot be best for the whole selection, however cheap 甲 is there.
    const auto basket = rankBasket({a, b}, rates, settingsOf("CNY"));
    // Only regions that price at least one game of the selection appear, here GB and US.
    ASSERT_EQ(basket.size(), 2u);
    EXPECT_EQ(basket[0].region, regionOf("USD"));
    EXPECT_EQ(std::llround(basket[0].total * 100), 9352 + 3600);
    EXPECT_EQ(basket[0].gamesPriced, 2);
    EXPECT_TRUE(basket[0].lacking.empty());
    EXPECT_EQ(basket[1].region, regionOf("GBP"));
    // lacking names the games without a price in that region. Its total of ¥92.59 covers only the
    // games it has.
    EXPECT_EQ(basket[1].lacking, std::vector<std::string>{"乙"});
    // Excluding the United States puts it last even though it has everything.
    const auto without = rankBasket({a, b}, rates, settingsOf("CNY", 0, {"US"}));
    ASSERT_EQ(without.size(), 2u);
    EXPECT_EQ(without[0].region, regionOf("GBP"));
    // An excluded region goes last even when it offers the whole selection.
    EXPECT_TRUE(without[1].excluded);

    // As the window shows it: the region with everything, then the lacking ones in the details.
    const BasketLine line = basketLine(basket, 2, settingsOf("CNY"));
    EXPECT_EQ(line.text, "所选 2 个游戏合计: 美元区(¥129.52) | 1 个区域缺少部分游戏");
    EXPECT_EQ(line.details, "美元区: ¥129.52\n英国: ¥92.59,缺 1 个: 乙");
    EXPECT_EQ(basketLine(without, 2, settingsOf("CNY", 0, {"US"})).text,
              "所选 2 个游戏合计: 没有可用的区域售有全部游戏 | 1 个区域缺少部分游戏");
    // A selection of one game yields no basket line.
    EXPECT_TRUE(basketLine(basket, 1, settingsOf("CNY")).text.empty());
}

// The dearest amounts the bounds allow (a price just under 1e9 at the smallest usable rate, into
// a home currency at the largest) reach 1e19: rankings compare them as they are.
TEST(LandedCost, TheDearestAmountsTheBoundsAllowRankInOrder) {
    std::array<std::string, kRegionCount> rates;
    rates.fill("0.0001");
    rates[static_cast<std::size_t>(regionOf("VND") - 1)] = "1000000";
    OfferPrices prices;
    // The region earlier in the table asks the most.
    const int dearer = std::min(regionOf("GBP"), regionOf("USD"));
    const int cheaper = std::max(regionOf("GBP"), regionOf("USD"));
    prices[static_cast<std::size_t>(dearer - 1)] = "999999999";
    prices[static_cast<std::size_t>(cheaper - 1)] = "500000000";
    const CostSettings home = settingsOf("VND");
    const std::vector<RegionCost> costs = regionCosts(prices, rates, home);
    // 999999999 ÷ 0.0001 is about 1e13 yuan, and times 1000000 VND per yuan that is about 1e19,
    // above 9e18.
    ASSERT_GT(costs[static_cast<std::size_t>(dearer - 1)].landed, 9e18);
    const std::vector<int> order = rankRegions(costs);
    EXPECT_EQ(order[0], cheaper);
    EXPECT_EQ(order[1], dearer);

    BasketGame game{"甲", prices};
    const auto basket = rankBasket({game}, rates, home);
    ASSERT_EQ(basket.size(), 2u);
    EXPECT_EQ(basket[0].region, cheaper);
    EXPECT_EQ(basket[1].region, dearer);
}

TEST(LandedCost, SettingsAsTheFileMayHoldThem) {
    struct Case {
        const char* home;
        const char* fee;
        const char* excluded;
        std::string wantHome;
        double wantFee;
        std::set<std::string> wantExcluded;
        std::size_t notes;
    };
    // Empty inputs give CNY with no fee. Codes are trimmed and upper-cased. An unknown currency
    // falls back to CNY, and an unreadable or negative fee falls back to 0. A fee above the cap is
    // clamped to 20. Each rejected value adds one note. The last case rejects both XX and the
    // escape sequence, so it has two notes while RU is kept.
    const Case cases[] = {
        {"", "", "", "CNY", 0, {}, 0},
        {"HKD", "2", "RU,AR", "HKD", 2, {"RU", "AR"}, 0},
        {" hkd ", "1.5", " ru , ar ,", "HKD", 1.5, {"RU", "AR"}, 0},
        {"XYZ", "", "", "CNY", 0, {}, 1},
        {"CNY", "abc", "", "CNY", 0, {}, 1},
        {"CNY", "-1", "", "CNY", 0, {}, 1},
        {"CNY", "25", "", "CNY", 20, {}, 1},
        {"CNY", "nan", "", "CNY", 0, {}, 1},
        {"CNY", "2%", "", "CNY", 0, {}, 1},
        {"CNY", "", "RU,XX,\x1b[31m", "CNY", 0, {"RU"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home) + "|" + c.fee + "|" + c.excluded);
        const ReadCostSettings read = readCostSettings(c.home, c.fee, c.excluded);
        EXPECT_EQ(read.settings.homeCurrency, c.wantHome);
        EXPECT_EQ(read.settings.cardFeePercent, c.wantFee);
        EXPECT_EQ(read.settings.excludedCountries, c.wantExcluded);
        EXPECT_EQ(read.notes.size(), c.notes);
        for (const std::string& note : read.notes) {
            // A note never contains the escape byte, even when the rejected input did.
            EXPECT_EQ(note.find('\x1b'), std::string::npos);
        }
    }
    EXPECT_EQ(excludedRegionsText({"AR", "RU"}), "RU,AR"); // region order, as the table has it
}

TEST(LandedCost, AmountsCarryTheirCurrency) {
    // The symbol depends on the currency code, and amounts always show two decimals, even for yen.
    EXPECT_EQ(moneyText("CNY", 90.818), "¥90.82");
    EXPECT_EQ(moneyText("HKD", 1), "HK$1.00");
    EXPECT_EQ(moneyText("TWD", 1412.9), "NT$1412.90");
    // The half cent is rounded up to S$0.01.
    EXPECT_EQ(moneyText("SGD", 0.005), "S$0.01");
    EXPECT_EQ(moneyText("MYR", 12.5), "RM12.50");
    EXPECT_EQ(moneyText("JPY", 3190), "JP¥3190.00");
}

} // namespace
} // namespace pricewren
