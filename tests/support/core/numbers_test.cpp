#include "support/core/numbers.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

struct LeadingCase {
    const char* text;
    double value;
};

TEST(LeadingNumber, ReadsTheNumberAtTheStartOrZero) {
    const LeadingCase cases[] = {
        {"1990.00", 1990.0}, {"  4.5abc", 4.5}, {"-2.5", -2.5},    {"+7", 7.0},    {"1e3", 1000.0},
        {"1e", 1.0},         {".5", 0.5},       {"5.", 5.0},       {"", 0.0},      {"abc", 0.0},
        {"-", 0.0},          {".", 0.0},        {"\t12 34", 12.0}, {"3,456", 3.0}, {"1e999", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
    }
}

TEST(LeadingInteger, StopsAtTheFirstNonDigitAndClamps) {
    EXPECT_EQ(leadingInteger("30"), 30);
    EXPECT_EQ(leadingInteger(" -4x"), -4);
    EXPECT_EQ(leadingInteger("x4"), 0);
    EXPECT_EQ(leadingInteger("99999999999999"), 2147483647);
    EXPECT_EQ(leadingInteger("-99999999999999"), -2147483647 - 1);
}

struct RoundCase {
    double value;
    const char* text;
};

TEST(RoundHalfAway, WrittenWithThirteenDigits) {
    const RoundCase cases[] = {
        {1990.0 / 4.5, "442.22"},
        {1.0 / 8.0, "0.13"},
        {-1.0 / 8.0, "-0.13"},
        {static_cast<double>(3456.785f), "3456.78"},
        {static_cast<double>(0.005f), "0"},
        {0.004, "0"},
        {13.3, "13.3"},
        {13.0, "13"},
        {2.675, "2.68"}, // 267.49999... in binary, the 1e-12 lifts it to the half
        {0.0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(roundHalfAway(c.value, 2)), c.text) << c.value;
    }
}

TEST(FormatNumber, UsesExponentFormOutsideThirteenDigits) {
    EXPECT_EQ(formatNumber(1e13), "1e+13");
    EXPECT_EQ(formatNumber(1234567890123.0), "1234567890123");
    EXPECT_EQ(formatNumber(0.00001), "1e-05");
    EXPECT_EQ(formatNumber(0.0001), "0.0001");
}

} // namespace
} // namespace pricewren
