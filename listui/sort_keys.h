#pragma once
// The per-row keys of the list orders and the comparators over them. A comparator answers 1
// when row A belongs after row B, -1 when before and 0 when their keys are equal.

#include <string_view>

namespace pricewren {

// The date value of a release-date cell: days since 30 December 1899 (platform text-to-date),
// the earliest date (1 January 100) when the text is no date, clamped to 1 January 100 ..
// 31 December 9999 and with times before 1900 turned around so that they compare in calendar
// order (see releaseDateOrderValue).
double releaseDateValue(std::string_view text);

// Days since 30 December 1899 of a calendar date (proleptic Gregorian).
long long serialDayNumber(int year, int month, int day);

// Clamps a date value to the accepted range and replaces a negative value v by 2·trunc(v) − v,
// so that within a day before 1900 a later time gives a larger value.
double releaseDateOrderValue(double serial);

// The rank of a type label in the sale-type order: 订阅 10, 本体 9, 同捆包 8, DLC 7, 内购 6, other
// labels 0. The flag group "(DGS)" is not part of the name.
int saleTypeRank(std::string_view typeLabel);

// The type label without its parenthesised group of flag letters.
std::string_view typeName(std::string_view typeLabel);

// The comparisons of the sorts, in the header so that a sort of many rows inlines them.
// Newest first.
inline int compareDates(double a, double b) {
    return b > a ? 1 : (b < a ? -1 : 0);
}
// Larger first.
inline int compareKeysDescending(long long a, long long b) {
    return b > a ? 1 : (b < a ? -1 : 0);
}
// Smaller first.
inline int compareKeysAscending(long long a, long long b) {
    return a > b ? 1 : (a < b ? -1 : 0);
}
// The search rank: a 0 counts as 1000; smaller first. Answers the sign of A − B.
int compareSearchKeys(long long a, long long b);

} // namespace pricewren
