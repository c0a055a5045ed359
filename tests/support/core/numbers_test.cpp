/*
 * Checks the number helpers. leadingNumber reads a number at the start of a text, and
 * leadingInteger does the same for integers and clamps them. roundHalfAway and roundSignificant
 * round; formatNumber writes with thirteen significant digits; resolveNumberCommas turns thousands
 * commas and decimal commas into a plain number text.
 */
#include "support/core/numbers.h"

#include <gtest/gtest.h>
#include <utility>

namespace pricewren {
namespace {

struct LeadingCase {
    const char* text;
    double value;
};

// "1e" reads as 1 because an exponent without digits is ignored. "3,456" stops at the comma and
// gives 3. "1e999" gives 0 rather than infinity.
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
    // Values past the int range clamp to its ends: 2147483647 and -2147483648.
    EXPECT_EQ(leadingInteger("99999999999999"), 2147483647);
    EXPECT_EQ(leadingInteger("-99999999999999"), -2147483647 - 1);
}

struct RoundCase {
    double value;
    const char* text;
};

// 1990/4.5 is 442.222..., which gives 442.22. 1/8 is 0.125, an exact half, which goes away from
// zero to 0.13 and -0.13. 3456.785f is stored just below .785 as a float, so it gives 3456.78.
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

// Six significant digits, but at least two decimals are always kept. So 1234567.5 stays whole,
// where six digits alone would round it, and 0.12833649 becomes 0.128336. 9.9999996 rounds up to
// 10.
TEST(RoundSignificant, SixDigitsButNeverCoarserThanTwoDecimals) {
    const RoundCase cases[] = {
        {0.128336, "0.128336"},         {0.12833649, "0.128336"},
        {12.03125, "12.0313"}, // an exact half goes away from zero
        {-12.03125, "-12.0313"},        {4.5213, "4.5213"},
        {3456.785, "3456.79"}, // from the double, 345678.5 once scaled
        {1234567.5, "1234567.5"},       {9.9999996, "10"},
        {0.00001234567, "1.23457e-05"}, {0.0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(roundSignificant(c.value, 6, 2)), c.text) << c.value;
    }
}

// A comma followed by exactly three digits is a thousands separator, and other commas become
// decimal points: "1,234" gives 1234 but "1,2345" gives 1.2345. A comma without a digit on both
// sides (",5", "5,", "a,b") is left as it is.
TEST(ResolveNumberCommas, ThousandsGoDecimalCommasBecomePoints) {
    const std::pair<const char*, const char*> cases[] = {
        {"3,456.785", "3456.785"},
        {"1,234,567.5", "1234567.5"},
        {"4,52", "4.52"},
        {"0,1283", "0.1283"},
        {"1,234", "1234"},
        {"1,2345", "1.2345"},
        {"1,234XXX", "1234XXX"},
        {"a,b", "a,b"},
        {",5", ",5"},
        {"5,", "5,"},
        {"", ""},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(resolveNumberCommas(text), want) << text;
    }
}

// A 13-digit integer is written in full and 1e13 (14 digits) in exponent form. On the small side,
// 0.0001 is still plain and 0.00001 switches to the exponent.
TEST(FormatNumber, UsesExponentFormOutsideThirteenDigits) {
    EXPECT_EQ(formatNumber(1e13), "1e+13");
    EXPECT_EQ(formatNumber(1234567890123.0), "1234567890123");
    EXPECT_EQ(formatNumber(0.00001), "1e-05");
    EXPECT_EQ(formatNumber(0.0001), "0.0001");
}

} // namespace
} // namespace pricewren
