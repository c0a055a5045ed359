#include "prices/price_cells.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

TEST(PriceCellsTest, CellTextsByModeAndRate) {
    struct Case {
        const char* price;
        const char* rate;
        const char* sourceAndRmb;
        const char* sourceOnly;
        const char* rmbOnly;
    };
    const Case cases[] = {
        {"1990.00", "4.5", "1990.00 (442.22)", "1990.00", "442.22"},
        {"1", "8", "1 (0.13)", "1", "0.13"}, // 0.125 rounds away from zero
        {"", "4.5", " (0)", "", "0"},
        {"0.00", "4.43", "0.00 (0)", "0.00", "0"},
        {"59.9", "0.1389", "59.9 (431.25)", "59.9", "431.25"},
        {"13.3", "1", "13.3 (13.3)", "13.3", "13.3"},
        {"abc", "2", "abc (0)", "abc", "0"}, // a price without a number reads as 0
        // A rate that is no positive finite number leaves the yuan amount unknown.
        {"1990.00", "0", "1990.00 (无汇率)", "1990.00", "无汇率"},
        {"1990.00", "", "1990.00 (无汇率)", "1990.00", "无汇率"},
        {"1990.00", "abc", "1990.00 (无汇率)", "1990.00", "无汇率"},
        {"1990.00", "-4.5", "1990.00 (无汇率)", "1990.00", "无汇率"},
        {"1990.00", "1e39", "1990.00 (无汇率)", "1990.00", "无汇率"}, // infinite in single
        {"", "0", " (0)", "", "0"}, // an empty price keeps the texts of "no price"
        {"", "abc", " (0)", "", "0"},
        {"1e39", "4.5", "1e39 (无汇率)", "1e39", "无汇率"}, // a quotient that is not finite
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " / " + c.rate);
        const float rate = readRate(c.rate);
        EXPECT_EQ(priceCellText(DisplayMode::SourceAndRmb, c.price, rate), c.sourceAndRmb);
        EXPECT_EQ(priceCellText(DisplayMode::SourceOnly, c.price, rate), c.sourceOnly);
        EXPECT_EQ(priceCellText(DisplayMode::RmbOnly, c.price, rate), c.rmbOnly);
    }
}

TEST(PriceCellsTest, YuanAmountRoundsTheSinglePrecisionQuotient) {
    struct Case {
        const char* price;
        const char* rate;
        const char* yuan;
    };
    const Case cases[] = {
        {"100", "3", "33.33"},
        {"2", "3", "0.67"},
        {"0.005", "1", "0"}, // 0.005 in single precision lies below the half
        {"1.005", "1", "1"}, // so does 1.005
        {"0.125", "1", "0.13"},
        {"123456789012", "0.5", "246913581056"}, // the price held in single precision
        {" 7 USD", "2", "3.5"},                  // leading white space and a unit after the number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " / " + c.rate);
        EXPECT_EQ(yuanAmount(c.price, readRate(c.rate)).value_or("unknown"), c.yuan);
    }
}

} // namespace
} // namespace pricewren
