/*
 * Checks the pure path builders: the region code and name language pick the catalog file, and the
 * on-sale search path writes its start in plain decimal.
 */
#include "catalog/store_requests.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

TEST(CatalogPath, RegionCodeAndLanguageChooseTheFile) {
    struct Case {
        const char* code;
        const char* language;
        const char* path;
    };
    // The language picks the locale: 繁中 gives zh_TW for any region, 英文 gives en plus the region
    // code, and an empty language gives en_US for US.
    const Case cases[] = {
        {"TW", "繁中", "/supercat/TW/zh_TW/supercat-PCWIN_MAC-TW-zh_TW.json.gz"},
        {"HK", "繁中", "/supercat/HK/zh_TW/supercat-PCWIN_MAC-HK-zh_TW.json.gz"},
        {"HK", "英文", "/supercat/HK/en_HK/supercat-PCWIN_MAC-HK-en_HK.json.gz"},
        {"US", "", "/supercat/US/en_US/supercat-PCWIN_MAC-US-en_US.json.gz"},
        {"VN", "繁中", "/supercat/VN/zh_TW/supercat-PCWIN_MAC-VN-zh_TW.json.gz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(catalogPath(c.code, c.language), c.path);
    }
}

TEST(OnSaleSearchPath, StartGrowsAsPlainDecimal) {
    EXPECT_EQ(onSaleSearchPath(0), "/xsearch/store/zh_tw/usa/products?searchTerm=&filterQuery="
                                   "price%3Aon-sale&start=0&rows=30");
    // 1230 must appear exactly as written, with no group separators.
    EXPECT_EQ(onSaleSearchPath(1230), "/xsearch/store/zh_tw/usa/products?searchTerm=&filterQuery="
                                      "price%3Aon-sale&start=1230&rows=30");
}

} // namespace
} // namespace pricewren
