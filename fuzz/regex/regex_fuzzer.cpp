// The program's fixed patterns (the four rate pages and the cookie headers) over arbitrary
// pages: every match and group is read back and must lie inside the page.

#include "support/regex/regex_matcher.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const kPatterns[] = {
    "<td>1</td><td>(.*?)</td><td>",
    "<tr><td><p>1<p></td><td><p>(.*?)</p></td><td><p>",
    "<strong>(.*?)</strong> </span></div>",
    "</span>CNY<span class=\"gray\">=</span><span class=\"pink\">(.*?)</span>",
    "Set-Cookie: ?(.*?)=(.*?);",
};

bool isPart(std::string_view whole, std::string_view part) {
    return whole.find(part) != std::string_view::npos;
}

void check(pricewren::RegexMatcher& re, std::string_view page) {
    const int count = re.execute(page);
    if (count != re.matchCount() || count < 0)
        __builtin_trap();
    const int groups = re.subMatchCount();
    for (int n = 1; n <= count; ++n) {
        const std::string match = re.matchText(n);
        // Every fixed pattern starts with literal text, so no match is empty.
        if (match.empty() || !isPart(page, match))
            __builtin_trap();
        for (int k = 1; k <= groups + 1; ++k) {
            const std::string group = re.subMatchText(n, k);
            if (!isPart(match, group) || (k > groups && !group.empty()))
                __builtin_trap();
            // The dialect's "." never takes a line break.
            if (group.find_first_of("\r\n") != std::string::npos)
                __builtin_trap();
        }
    }
    if (!re.matchText(count + 1).empty() || !re.matchText(0).empty())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<pricewren::RegexMatcher> matchers = [] {
        std::vector<pricewren::RegexMatcher> all;
        for (const char* pattern : kPatterns) {
            all.emplace_back();
            if (!all.back().compile(pattern))
                __builtin_trap();
        }
        return all;
    }();
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    for (pricewren::RegexMatcher& re : matchers) {
        check(re, page);
        pricewren::RegexMatcher copy(re);
        check(copy, page);
        // Replacing every match by nothing leaves a text no longer than the page.
        if (re.replace(page, "").size() > page.size())
            __builtin_trap();
        (void)re.replace(page, "[$1|$2|$&|$`|$']");
    }
    // The first-match-only mode finds at most one.
    pricewren::RegexMatcher first;
    first.compile(kPatterns[4], true, true, false);
    if (first.execute(page) > 1)
        __builtin_trap();
    return 0;
}
