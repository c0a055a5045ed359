/*
 * Checks the single sort keys and comparators: release dates as clamped day numbers, the order
 * value of times before the day-0 date, sale-type ranks from a label whose flags are ignored, and
 * the sign each comparator returns for its direction.
 */
#include "listui/sort_keys.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

TEST(SortKeys, ReleaseDatesAreDayNumbersClampedToTheCalendar) {
    struct Case {
        std::string text;
        double value;
    };
    // 1899-12-30 is day 0 and 1900-01-01 is day 2. The bounds -657434 and 2958465 are 0100-01-01
    // and 9999-12-31. Any text that is not a valid date, including an empty one, maps to the lower
    // bound, and a time after the date is ignored.
    const std::vector<Case> cases = {
        {"1899-12-30", 0},
        {"1900-01-01", 2},
        {"2019-11-15", 43784},
        {"2020-01-02", 43832},
        {"2020-01-02T07:00:00Z", 43832},
        {"9999-12-31", 2958465},
        {"0100-01-01", -657434},
        {"1899-12-29", -1},
        {"", -657434},
        {"soon", -657434},
        {"2019-02-30", -657434},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(releaseDateValue(c.text), c.value);
    }
}

TEST(SortKeys, TimesBefore1900CompareInCalendarOrder) {
    struct Case {
        double serial;
        double value;
    };
    // The fraction of a negative serial is counted forward from that day's midnight: -1.25 is day
    // -1 at 06:00, giving -1 + 0.25 = -0.75. Values beyond the bounds are clamped.
    const std::vector<Case> cases = {
        {-1.25, -0.75}, // 29 December 1899, 06:00
        {-1.75, -0.25}, // the same day, 18:00: later, so larger
        {-2.0, -2.0},   {0.5, 0.5}, {3e6, 2958465}, {-1e7, -657434},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_DOUBLE_EQ(releaseDateOrderValue(c.serial), c.value);
    }
    EXPECT_EQ(compareDates(releaseDateOrderValue(-1.25), releaseDateOrderValue(-1.75)), 1)
        << "the later time of a day before 1900 comes first, as newest first wants";
}

TEST(SortKeys, SaleTypeRanksIgnoreTheFlags) {
    struct Case {
        std::string label;
        int rank;
    };
    // Only a label from the known set, with flags from a known set, gets a rank: 本体(X), 本体() and
    // the lowercase dlc all get 0.
    const std::vector<Case> cases = {
        {"订阅", 10},     {"本体", 9},   {"本体(S)", 9}, {"本体(GS)", 9}, {"本体(DGS)", 9},
        {"同捆包(D)", 8}, {"DLC(S)", 7}, {"DLC", 7},     {"内购(G)", 6},  {"(G)", 0},
        {"", 0},          {"DEMO", 0},   {"本体(X)", 0}, {"本体()", 0},   {"dlc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(saleTypeRank(c.label), c.rank);
    }
}

TEST(SortKeys, ComparatorsAnswerTheirDirection) {
    struct Case {
        const char* name;
        int got;
        int want;
    };
    // compareDates returns 1 when its first date is older, so newer dates come first, and
    // compareSearchKeys counts a rank of 0 as 1000.
    const std::vector<Case> cases = {
        {"newer date first", compareDates(43784, 43832), 1},
        {"older date after", compareDates(43832, 43784), -1},
        {"same date", compareDates(5, 5), 0},
        {"larger first", compareKeysDescending(7, 9), 1},
        {"larger first, other way", compareKeysDescending(9, 7), -1},
        {"smaller first", compareKeysAscending(-1, 26), -1},
        {"smaller first, other way", compareKeysAscending(36, 1), 1},
        {"search rank 1 before 999", compareSearchKeys(1, 999), -1},
        {"no rank counts as 1000", compareSearchKeys(0, 999), 1},
        {"equal ranks", compareSearchKeys(999, 999), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

} // namespace
} // namespace pricewren
