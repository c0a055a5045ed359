/*
 * Holds the fixed table of the 23 regions in index order and answers lookups by position or by
 * data-region name. The entries are constexpr at namespace scope and their strings are literals,
 * so the references, pointers and string_views handed out stay valid for the whole program.
 */
#include "prices/region_table.h"

namespace pricewren {

namespace {

// Entry k sits at array slot k-1, and regionAt depends on that order rather than on the index
// field; priceColumn is index + 5 in every row.
constexpr std::array<Region, kRegionCount> kRegions = {{
    {1, "台湾", "台湾", "TW", "TWD", "新台币", 6},
    {2, "香港", "香港", "HK", "HKD", "港币", 7},
    {3, "韩国", "韩国", "KR", "KRW", "韩元", 8},
    {4, "新加坡", "新加坡", "SG", "SGD", "新元", 9},
    {5, "日本", "日本", "JP", "JPY", "日元", 10},
    {6, "俄罗斯", "俄罗斯", "RU", "RUB", "卢布", 11},
    {7, "泰国", "泰国", "TH", "THB", "泰铢", 12},
    {8, "美元区", "美国", "US", "USD", "美元", 13},
    {9, "欧元区", "欧洲", "EU", "EUR", "欧元", 14},
    {10, "英国", "英国", "GB", "GBP", "英镑", 15},
    {11, "澳洲", "澳大利亚", "AU", "AUD", "澳元", 16},
    {12, "波兰", "波兰", "PL", "PLN", "兹罗提", 17},
    {13, "瑞典", "瑞典", "SE", "SEK", "瑞典克朗", 18},
    {14, "挪威", "挪威", "NO", "NOK", "挪威克朗", 19},
    {15, "巴西", "巴西", "BR", "BRL", "雷亚尔", 20},
    {16, "印度", "印度", "IN", "INR", "印度卢比", 21},
    {17, "南非", "南非", "ZA", "ZAR", "南非兰特", 22},
    {18, "加拿大", "加拿大", "CA", "CAD", "加元", 23},
    {19, "菲律宾", "菲律宾", "PH", "PHP", "菲律宾比索", 24},
    {20, "马来西亚", "马来西亚", "MY", "MYR", "林吉特", 25},
    {21, "阿根廷", "阿根廷", "AR", "ARS", "阿根廷比索", 26},
    {22, "土耳其", "土耳其", "TR", "TRY", "土耳其里拉", 27},
    {23, "越南", "越南", "VN", "VND", "越南盾", 28},
}};

} // namespace

const std::array<Region, kRegionCount>& regionTable() {
    return kRegions;
}

std::vector<std::string> dataRegionNames() {
    std::vector<std::string> names;
    for (const Region& region : regionTable()) {
        // Each view is copied into a std::string, so the caller owns all 23 names.
        names.emplace_back(region.dataRegionName);
    }
    return names;
}

const Region* regionAt(int k) {
    // Checked before subtracting, so k = 0 or a negative k never wraps the size_t index; k = 23
    // gives slot 22.
    if (k < 1 || k > kRegionCount) {
        return nullptr;
    }
    return &kRegions[static_cast<std::size_t>(k) - 1];
}

std::string countryForDataRegion(std::string_view name) {
    for (const Region& region : kRegions) {
        if (region.dataRegionName == name) {
            return std::string(region.countryCode);
        }
    }
    // The fallback is also region 1's code, so the return value cannot tell an unknown name from
    // region 1's name.
    return "TW";
}

} // namespace pricewren
