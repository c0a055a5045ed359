/*
 * Checks the region table. regionAt maps 1 to 23 onto rows with two-letter country and
 * three-letter currency codes and gives null outside that range. countryForDataRegion maps exact
 * data-region names to a country and falls back to TW. Every row's fields agree with its position:
 * price columns run 6 to 28, and dataRegionNames lists the 23 selector names in row order.
 */
#include "prices/region_table.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace pricewren {
namespace {

TEST(RegionTableTest, RegionAtGivesBothCodesOrNothing) {
    struct Case {
        int k;
        const char* country; // nullptr: no region
        const char* currency;
    };
    // Mixed order, with 0, -1 and 24 just outside the valid range 1..23.
    const Case cases[] = {
        {23, "VN", "VND"},      {0, nullptr, nullptr}, {24, nullptr, nullptr}, {1, "TW", "TWD"},
        {-1, nullptr, nullptr}, {9, "EU", "EUR"},      {8, "US", "USD"},       {11, "AU", "AUD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const Region* region = regionAt(c.k);
        if (c.country == nullptr) {
            EXPECT_EQ(region, nullptr);
            continue;
        }
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->index, c.k);
        EXPECT_EQ(region->countryCode, c.country);
        EXPECT_EQ(region->currencyCode, c.currency);
    }
}

TEST(RegionTableTest, CountryForDataRegionUsesDataRegionNamesOnly) {
    struct Case {
        const char* name;
        const char* country;
    };
    // Only exact data-region names match. A price-column name such as 美元区, a trailing space, an
    // empty name or a Latin name all fall back to TW.
    const Case cases[] = {
        {"美国", "US"},     {"美元区", "TW"}, {"欧洲", "EU"}, {"欧元区", "TW"},
        {"澳大利亚", "AU"}, {"澳洲", "TW"},   {"", "TW"},     {"越南", "VN"},
        {"香港", "HK"},     {"香港 ", "TW"},  {"usa", "TW"},  {"台湾", "TW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countryForDataRegion(c.name), c.country);
    }
}

TEST(RegionTableTest, RowsAreConsistent) {
    std::set<std::string_view> currencies, countries, rateLabels;
    for (int k = 1; k <= kRegionCount; ++k) {
        SCOPED_TRACE(k);
        const Region* region = regionAt(k);
        ASSERT_NE(region, nullptr);
        // regionAt returns a pointer into regionTable itself, at index k-1.
        EXPECT_EQ(region, &regionTable()[static_cast<std::size_t>(k) - 1]);
        EXPECT_EQ(region->index, k);
        // The column is always five past the region number, so region 1 is column 6 and region 23
        // is column 28.
        EXPECT_EQ(region->priceColumn, k + 5);
        EXPECT_EQ(region->countryCode.size(), 2U);
        EXPECT_EQ(region->currencyCode.size(), 3U);
        for (const char c : std::string(region->countryCode) + std::string(region->currencyCode)) {
            EXPECT_TRUE(c >= 'A' && c <= 'Z');
        }
        // Only the US, euro and Australian rows show different names in the two places.
        EXPECT_EQ(region->priceColumnName == region->dataRegionName, k != 8 && k != 9 && k != 11);
        currencies.insert(region->currencyCode);
        countries.insert(region->countryCode);
        rateLabels.insert(region->rateLabel);
    }
    EXPECT_EQ(currencies.size(), 23U);
    EXPECT_EQ(countries.size(), 23U);
    EXPECT_EQ(rateLabels.size(), 23U); // one field per currency, each named by its label
    EXPECT_EQ(regionAt(0), nullptr);
    EXPECT_EQ(regionAt(24), nullptr);
}

TEST(RegionTableTest, PriceColumnsRunFromTaiwanToVietnam) {
    const Region& first = regionTable().front();
    const Region& last = regionTable().back();
    EXPECT_EQ(first.priceColumnName, "台湾");
    EXPECT_EQ(first.priceColumn, 6);
    EXPECT_EQ(last.priceColumnName, "越南");
    EXPECT_EQ(last.priceColumn, 28);
    EXPECT_EQ(regionAt(9)->priceColumnName, "欧元区");
    EXPECT_EQ(regionAt(9)->countryCode, "EU");
    EXPECT_EQ(regionAt(5)->rateLabel, "日元");
}

TEST(RegionTableTest, DataRegionNamesListTheSelectorsItemsInOrder) {
    const auto names = dataRegionNames();
    // The names come in the order of regionAt, so names[7] belongs to region 8 (US).
    ASSERT_EQ(names.size(), 23u);
    EXPECT_EQ(names.front(), "台湾");
    EXPECT_EQ(names[7], "美国");
    EXPECT_EQ(names[8], "欧洲");
    EXPECT_EQ(names[10], "澳大利亚");
    EXPECT_EQ(names.back(), "越南");
}

} // namespace
} // namespace pricewren
