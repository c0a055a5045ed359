/*
 * Parses a leading calendar date from text: optional blanks, a four-digit year, then a month and a
 * day joined by one separator style, checked against month lengths and leap years; anything after
 * the date must start with a blank or 'T'.
 */
#include "platform/platform.h"

#include <cctype>

namespace pricewren::platform {

namespace {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, which textToDate checks first; 1900 gives February 28 days, 2000
    // gives 29.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads 1 to maxDigits decimal digits at pos; -1 when there are none.
int readNumber(std::string_view text, std::size_t& pos, std::size_t maxDigits) {
    int value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && digits < maxDigits &&
           std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits == 0 ? -1 : value;
}

bool consume(std::string_view text, std::size_t& pos, std::string_view what) {
    if (text.substr(pos, what.size()) != what) {
        return false;
    }
    pos += what.size();
    return true;
}

} // namespace

std::optional<Date> textToDate(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
        ++pos;
    }
    const std::size_t yearStart = pos;
    const int year = readNumber(text, pos, 4);
    // The length check rejects one to three digits; year < 100 rejects "0001" through "0099".
    if (year < 100 || pos - yearStart != 4) {
        return std::nullopt;
    }
    // The separators of one date are all of one style.
    std::string_view afterMonth;
    std::string_view afterDay;
    if (consume(text, pos, "-")) {
        afterMonth = "-";
    } else if (consume(text, pos, "/")) {
        afterMonth = "/";
    } else if (consume(text, pos, "年")) {
        // The 年 form needs 月 after the month and 日 after the day; the other two forms need nothing
        // after the day.
        afterMonth = "月";
        afterDay = "日";
    } else {
        return std::nullopt;
    }
    // The month reads at most two digits, so in "2024-123-01" it reads 12 and the separator check
    // then fails on '3'.
    const int month = readNumber(text, pos, 2);
    if (month < 1 || month > 12 || !consume(text, pos, afterMonth)) {
        return std::nullopt;
    }
    const int day = readNumber(text, pos, 2);
    if (day < 1 || day > daysInMonth(year, month)) {
        return std::nullopt;
    }
    if (!afterDay.empty() && !consume(text, pos, afterDay)) {
        return std::nullopt;
    }
    // Whatever follows is a time part and is ignored, but it has to be set apart from the date.
    if (pos < text.size() && text[pos] != ' ' && text[pos] != '\t' && text[pos] != 'T') {
        // "2024-05-06T10:00" passes, while "2024-05-067" fails on the '7'.
        return std::nullopt;
    }
    return Date{year, month, day};
}

} // namespace pricewren::platform
