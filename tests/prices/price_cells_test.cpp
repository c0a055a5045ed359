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
        // A price of nothing is a free game; the bare "0" of a result without an amount is no
        // price, as the empty text is.
        {"0.00", "4.43", "免费", "免费", "免费"},
        {"0", "4.43", "0 (0)", "0", "0"},
        {"0.0", "0", "免费", "免费", "免费"}, // free needs no rate
        {"0.01", "4.43", "0.01 (0)", "0.01", "0"},
        {"59.9", "0.1389", "59.9 (431.25)", "59.9", "431.25"},
        {"13.3", "1", "13.3 (13.3)", "13.3", "13.3"},
        // A price text that is no price is said to be so in every mode.
        {"abc", "2", "无效", "无效", "无效"},
        {"-5", "2", "无效", "无效", "无效"},
        {"NaN", "2", "无效", "无效", "无效"},
        {"1e18", "2", "无效", "无效", "无效"},
        {"\x1b[31m5", "2", "无效", "无效", "无效"},
        // A rate that is no positive finite number leaves the yuan amount unknown.
        {"1990.00", "0", "1990.00 (无汇率)", "1990.00", "无汇率"},
        {"1990.00", "", "1990.00 (无汇率)", "1990.00", "无汇率"},
        {"1990.00", "abc", "1990.00 (无汇率)", "1990.00", "无汇率"},
        {"1990.00", "-4.5", "1990.00 (无汇率)", "1990.00", "无汇率"},
        {"1990.00", "1e999", "1990.00 (无汇率)", "1990.00", "无汇率"}, // not finite
        // Positive, but beyond any currency's rate to the yuan.
        {"1990.00", "1e39", "1990.00 (无效)", "1990.00", "无效"},
        {"1990.00", "1e-300", "1990.00 (无效)", "1990.00", "无效"},
        {"", "0", " (0)", "", "0"}, // an empty price keeps the texts of "no price"
        {"", "abc", " (0)", "", "0"},
        {"1e308", "0.001", "无效", "无效", "无效"}, // no plain amount
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " / " + c.rate);
        const double rate = readRate(c.rate);
        EXPECT_EQ(priceCellText(DisplayMode::SourceAndRmb, c.price, rate), c.sourceAndRmb);
        EXPECT_EQ(priceCellText(DisplayMode::SourceOnly, c.price, rate), c.sourceOnly);
        EXPECT_EQ(priceCellText(DisplayMode::RmbOnly, c.price, rate), c.rmbOnly);
    }
}

TEST(PriceCellsTest, YuanAmountDividesInDoublePrecision) {
    struct Case {
        const char* price;
        const char* rate;
        const char* yuan;
    };
    const Case cases[] = {
        {"100", "3", "33.33"},
        {"2", "3", "0.67"},
        // Read in double precision, 0.005 and 1.005 lie within 1e-12 of their halves.
        {"0.005", "1", "0.01"},
        {"1.005", "1", "1.01"},
        {"0.125", "1", "0.13"},
        {"123456789012", "0.5", "246913578024"},
        // Six-digit rates are used as written: at 0.13 the first would be 160.85, at 0.11
        // the second 190.09.
        {"20.91", "0.128336", "162.93"},
        {"20.91", "0.114943", "181.92"},
        {"1.74", "0.128336", "13.56"},
        {"4.52", "4.5213", "1"},
        {"100", "4.5213", "22.12"},
        // 196.904999..., read in single precision 196.905007... and a cent more.
        {"25.27", "0.128336", "196.9"},
        {"28.08", "0.114943", "244.29"},
        {" 7 USD", "2", "3.5"}, // leading white space and a unit after the number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " / " + c.rate);
        EXPECT_EQ(yuanAmount(c.price, readRate(c.rate)).value_or("unknown"), c.yuan);
    }
}

} // namespace
} // namespace pricewren
