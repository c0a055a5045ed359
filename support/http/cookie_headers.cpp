/*
 * Reads and writes cookies as plain header text against an IniText jar keyed by host.
 * storeSetCookies fills the jar from response headers, and cookieHeaderFor turns the jar back into
 * a request header. textBetween does the searching for responseCookieIn.
 */
#include "support/http/cookie_headers.h"

#include "support/core/texts.h"
#include "support/ini/ini_text.h"
#include "support/regex/regex_matcher.h"

#include <vector>

namespace pricewren {

std::string cookieHeaderFor(const IniText& jar, std::string_view host) {
    std::vector<std::string> keys;
    jar.listKeys(host, keys);
    std::string header;
    for (const std::string& key : keys) {
        std::string value = jar.getValue(host, key);
        // A value made only of spaces counts as blank and is skipped.
        if (removeAll(value, " ").empty()) {
            continue;
        }
        header += key;
        header += '=';
        header += value;
        header += "; ";
    }
    // The header keeps its trailing "; ", so a=1 and b=2 give "a=1; b=2; ".
    if (removeAll(header, " ").empty()) {
        return {};
    }
    return header;
}

bool storeSetCookies(IniText& jar, std::string_view host, std::string_view headerText) {
    RegexMatcher matcher;
    // "." stops at a line break, so a value must be closed by ";" on its own line.
    if (!matcher.compile("Set-Cookie: ?(.*?)=(.*?);")) {
        return false;
    }
    int count = matcher.execute(headerText);
    // With no matches the jar is left untouched.
    if (count <= 0) {
        return false;
    }
    for (int n = 1; n <= count; ++n) {
        jar.setValue(host, matcher.subMatchText(n, 1), matcher.subMatchText(n, 2));
    }
    return true;
}

std::string textBetween(std::string_view text, std::string_view left, std::string_view right) {
    if (left.empty() || right.empty()) {
        return {};
    }
    size_t start = text.find(left);
    if (start == std::string_view::npos) {
        return {};
    }
    start += left.size();
    size_t end = text.find(right, start);
    if (end == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(start, end - start));
}

std::string responseCookieIn(std::string_view headerText, std::string_view name) {
    std::string value = textBetween(headerText, concatTexts({"Set-Cookie: ", name, "="}), ";");
    // If nothing is found after "Set-Cookie: ", the search is repeated without the space, so both
    // header spellings are read.
    if (value.empty()) {
        value = textBetween(headerText, concatTexts({"Set-Cookie:", name, "="}), ";");
    }
    return value;
}

std::string setCookieLinesIn(std::string_view headerText) {
    std::string lines;
    size_t pos = 0;
    // The last piece after the final CR LF is still tested, so a line without its CR LF is kept
    // too. The prefix test is case-sensitive.
    while (pos <= headerText.size()) {
        size_t end = headerText.find("\r\n", pos);
        std::string_view line = headerText.substr(
            pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (startsWith(line, "Set-Cookie:")) {
            lines += line;
            lines += "\r\n";
        }
        if (end == std::string_view::npos) {
            break;
        }
        pos = end + 2;
    }
    return lines;
}

} // namespace pricewren
