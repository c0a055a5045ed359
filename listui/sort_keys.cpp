/*
 * Turns a row's release-date and type cells into numbers that sort in list order, and compares
 * such numbers. Dates become day counts from 30 December 1899 with a fractional time part. Type
 * labels lose their trailing flag group and are looked up in a fixed table of five names.
 */
#include "listui/sort_keys.h"

#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pricewren {

namespace {

constexpr double earliestDate = -657434.0; // 1 January 100
constexpr double latestDate = 2958465.0;   // 31 December 9999

// Days from 1 January 1970 of a proleptic Gregorian date.
long long daysFromCivil(long long year, int month, int day) {
    // Counts years from March, so February and any leap day end the year; the era arithmetic then
    // works in whole 400-year cycles, negative years included.
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct TypeRank {
    std::string_view name;
    int rank;
};

constexpr std::array<TypeRank, 5> typeRanks = {{
    {"订阅", 10},
    {"本体", 9},
    {"同捆包", 8},
    {"DLC", 7},
    {"内购", 6},
}};

int sign(long long value) {
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

} // namespace

// Both dates go through the same calculation, so its 1970 base cancels out: 1 January 1900 gives
// 2.
long long serialDayNumber(int year, int month, int day) {
    return daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30);
}

double releaseDateOrderValue(double serial) {
    const double value = std::clamp(serial, earliestDate, latestDate);
    // Example: -1.25 becomes 2·(-1) + 1.25 = -0.75 and -1.75 becomes -0.25, so the later time on
    // that day gets the larger value.
    return value < 0 ? 2 * std::trunc(value) - value : value;
}

double releaseDateValue(std::string_view text) {
    const auto date = platform::textToDate(text);
    // Text that is no date gets the earliest value, so with newest first such rows come last.
    const double serial =
        date ? static_cast<double>(serialDayNumber(date->year, date->month, date->day))
             : earliestDate;
    return releaseDateOrderValue(serial);
}

std::string_view typeName(std::string_view typeLabel) {
    // The flags are the last thing in a label: "(" then one or more of D, G, S, then ")".
    if (typeLabel.size() < 3 || typeLabel.back() != ')') {
        return typeLabel;
    }
    const std::size_t open = typeLabel.rfind('(');
    if (open == std::string_view::npos || open + 2 >= typeLabel.size()) {
        return typeLabel;
    }
    const std::string_view flags = typeLabel.substr(open + 1, typeLabel.size() - open - 2);
    if (flags.find_first_not_of("DGS") != std::string_view::npos) {
        return typeLabel;
    }
    return typeLabel.substr(0, open);
}

int saleTypeRank(std::string_view typeLabel) {
    const std::string_view name = typeName(typeLabel);
    for (const TypeRank& entry : typeRanks) {
        if (entry.name == name) {
            return entry.rank;
        }
    }
    return 0;
}

int compareSearchKeys(long long a, long long b) {
    // A 0 sorts after every key below 1000: a = 0, b = 5 gives sign(995) = 1.
    return sign((a == 0 ? 1000 : a) - (b == 0 ? 1000 : b));
}

} // namespace pricewren
