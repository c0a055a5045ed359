// The four rate-site patterns over pages shaped like the sites' conversion tables: the first
// match must be the row of one yuan, and its group the amount with the currency code.

#include "support/regex/regex_matcher.h"

#include <gtest/gtest.h>
#include <string>

namespace pricewren {
namespace {

const char* const k123ChaPattern = "<td>1</td><td>(.*?)</td><td>";
const char* const kIp138Pattern = "<tr><td><p>1<p></td><td><p>(.*?)</p></td><td><p>";
const char* const k91GuzhiPattern = "<strong>(.*?)</strong> </span></div>";
const char* const k55ChaPattern =
    "</span>CNY<span class=\"gray\">=</span><span class=\"pink\">(.*?)</span>";

const char* const k123ChaPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>人民币兑美元汇率</title></head>
<body>
<table class="hl">
<tr><th>人民币</th><th>美元</th><th>更新</th></tr>
<tr><td>100</td><td>13.8300 USD</td><td>2024-05-01</td></tr>
<tr><td>1</td><td>0.1383 USD</td><td>2024-05-01</td></tr>
<tr><td>10</td><td>1.3830 USD</td><td>2024-05-01</td></tr>
</table>
</body></html>
)";

// Served with CR LF line ends, as some of these sites do.
const char* const kIp138Page =
    "<html>\r\n<body>\r\n<table>\r\n"
    "<tr><td><p>\xe6\x95\xb0\xe9\x87\x8f<p></td><td><p>\xe5\x85\x91\xe6\x8d\xa2</p></td></tr>\r\n"
    "<TR><TD><P>1<P></TD><TD><P>4.5213 XXX</P></TD><TD><P>2024-05-01</P></TD></TR>\r\n"
    "<tr><td><p>1<p></td><td><p>9.9999 XXX</p></td><td><p>later row</p></td></tr>\r\n"
    "</table>\r\n</body>\r\n</html>\r\n";

// The page title is also in a strong element, on its own line: the lazy group must not reach
// across the line break to it.
const char* const k91GuzhiPage = R"(<div class="head"><strong>CNY_XXX</strong>
<span>1 CNY =</span></div>
<div class="result"><span class="num"><strong>3,456.785 XXX</strong> </span></div>
<div class="foot"><strong>other</strong> </span></div>
)";

const char* const k55ChaPage =
    R"(<div class="res"><span class="big">1</span>CNY<span class="gray">=</span><span class="pink">7.0812 XXX</span></div>
<div class="res"><span class="big">1</span>XXX<span class="gray">=</span><span class="pink">0.1412 CNY</span></div>
)";

// The same 123CHA row inside a page in GBK: the text is not UTF-8, so the match runs byte by
// byte and must still find the row.
const char* const k123ChaGbkPage = "<title>\xc8\xcb\xc3\xf1\xb1\xd2\xb6\xd2\xbb\xbb</title>\n"
                                   "<tr><td>1</td><td>0.1383 USD</td><td>\xb8\xfc\xd0\xc2</td>\n";

struct RatePageCase {
    const char* name;
    const char* pattern;
    const char* page;
    const char* firstMatch;
    const char* firstGroup;
};

TEST(RatePagePatternsTest, FirstMatchIsTheRowOfOneYuan) {
    const RatePageCase cases[] = {
        {"123CHA", k123ChaPattern, k123ChaPage, "<td>1</td><td>0.1383 USD</td><td>", "0.1383 USD"},
        {"IP138, upper-case tags and CR LF", kIp138Pattern, kIp138Page,
         "<TR><TD><P>1<P></TD><TD><P>4.5213 XXX</P></TD><TD><P>", "4.5213 XXX"},
        {"91guzhi", k91GuzhiPattern, k91GuzhiPage, "<strong>3,456.785 XXX</strong> </span></div>",
         "3,456.785 XXX"},
        {"55cha", k55ChaPattern, k55ChaPage,
         "</span>CNY<span class=\"gray\">=</span><span class=\"pink\">7.0812 XXX</span>",
         "7.0812 XXX"},
        {"123CHA in GBK", k123ChaPattern, k123ChaGbkPage, "<td>1</td><td>0.1383 USD</td><td>",
         "0.1383 USD"},
    };
    for (const RatePageCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegexMatcher re;
        ASSERT_TRUE(re.compile(c.pattern));
        EXPECT_GE(re.execute(c.page), 1);
        EXPECT_EQ(re.matchText(1), c.firstMatch);
        EXPECT_EQ(re.subMatchText(1, 1), c.firstGroup);
    }
}

TEST(RatePagePatternsTest, PageWithoutTheRowGivesEmptyText) {
    const char* const patterns[] = {k123ChaPattern, kIp138Pattern, k91GuzhiPattern, k55ChaPattern};
    const std::string page = "<html><body><p>\xe6\x9c\x8d\xe5\x8a\xa1\xe6\x9a\x82\xe5\x81\x9c"
                             "</p><td>1</td>\n<td>0.1 USD</td><td></body></html>";
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        RegexMatcher re;
        ASSERT_TRUE(re.compile(pattern));
        EXPECT_EQ(re.execute(page), 0);
        EXPECT_EQ(re.matchText(1), "");
    }
}

} // namespace
} // namespace pricewren
