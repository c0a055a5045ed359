/*
 * Checks which date texts textToDate accepts and what year, month and day it returns for them.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace pricewren::platform {
namespace {

TEST(TextToDate, AcceptedAndRefusedForms) {
    struct Case {
        const char* text;
        int year, month, day; // year 0: no date
    };
    // Accepted: dashes, slashes, the year-month-day characters, a time after the date, and leading
    // blanks. 2000-02-29 passes, but 1900 is a century not divisible by 400, so its February 29
    // fails like 2019's. Mixed separators, trailing text, a two-digit year and a missing closing
    // day character are refused.
    const Case cases[] = {
        {"2019-11-15", 2019, 11, 15},
        {"2020/8/5", 2020, 8, 5},
        {"2020年01月02日", 2020, 1, 2},
        {"2016-10-21T00:00:00Z", 2016, 10, 21},
        {"2016-10-21 13:45:00", 2016, 10, 21},
        {"  2000-02-29", 2000, 2, 29},
        {"2019-02-29", 0, 0, 0},
        {"1900-02-29", 0, 0, 0},
        {"2020-13-01", 0, 0, 0},
        {"2020-00-10", 0, 0, 0},
        {"2020-04-31", 0, 0, 0},
        {"2020-1/5", 0, 0, 0},
        {"2020-01-05x", 0, 0, 0},
        {"20-01-05", 0, 0, 0},
        {"2020年1月5", 0, 0, 0},
        {"", 0, 0, 0},
        {"无", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto date = textToDate(c.text);
        // Year 0 marks a text with no date, so the result must be empty.
        if (c.year == 0) {
            EXPECT_FALSE(date.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(date.has_value()) << c.text;
        EXPECT_EQ(date->year, c.year) << c.text;
        EXPECT_EQ(date->month, c.month) << c.text;
        EXPECT_EQ(date->day, c.day) << c.text;
    }
}

} // namespace
} // namespace pricewren::platform
