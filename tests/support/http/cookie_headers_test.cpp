/*
 * storeSetCookies puts a host's Set-Cookie values into an IniText jar and reports whether any were
 * found. cookieHeaderFor builds the request header from the jar, while responseCookieIn and
 * setCookieLinesIn read the response headers directly. textBetween takes the text between two
 * markers.
 */
#include "support/http/cookie_headers.h"
#include "support/ini/ini_text.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

struct StoreCase {
    const char* name;
    const char* headers;
    bool found;
    // Each sent cookie is written as "name=value; ", including the final one.
    const char* cookieHeader; // what the next request to the host carries
};

TEST(CookieHeaders, StoreThenHeader) {
    // A value counts only when ";" closes it on the same line. The ";" of a later header does not
    // count, so that case finds nothing. An empty or spaces-only value is stored but left out of
    // the header. A repeated name keeps only its last value.
    const StoreCase cases[] = {
        {"two cookies, any case", "Set-Cookie: a=1; path=/\r\nset-cookie: b=x;\r\n", true,
         "a=1; b=x; "},
        {"no space after the colon", "Set-Cookie:a=1;\r\n", true, "a=1; "},
        {"value not closed on its line", "Set-Cookie: a=1\r\nX-Other: z;\r\n", false, ""},
        {"empty value kept out", "Set-Cookie: a=;\r\nSet-Cookie: b=2;\r\n", true, "b=2; "},
        {"spaces-only value kept out", "Set-Cookie: a=   ;\r\n", true, ""},
        {"later value replaces", "Set-Cookie: a=1;\r\nSet-Cookie: a=2;\r\n", true, "a=2; "},
        {"no cookies", "Content-Type: text/html\r\n", false, ""},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        IniText jar;
        EXPECT_EQ(storeSetCookies(jar, "shop.test", c.headers), c.found);
        EXPECT_EQ(cookieHeaderFor(jar, "shop.test"), c.cookieHeader);
        // Cookies stored for one host are never part of another host's header.
        EXPECT_EQ(cookieHeaderFor(jar, "other.test"), "");
    }
}

TEST(CookieHeaders, EmptyValueIsStoredEvenThoughNotSent) {
    IniText jar;
    storeSetCookies(jar, "h", "Set-Cookie: session=;\r\n");
    std::vector<std::string> keys;
    // The empty session value is one entry in the host's section even though the header leaves it
    // out.
    EXPECT_EQ(jar.listKeys("h", keys), 1);
}

struct LookupCase {
    const char* headers;
    const char* name;
    const char* value;
};

TEST(CookieHeaders, ResponseCookie) {
    // Here the "Set-Cookie:" marker must match case exactly. The name is matched whole, so "ab=9"
    // does not answer for "a".
    const LookupCase cases[] = {
        {"Set-Cookie: a=1; path=/\r\n", "a", "1"},
        {"Set-Cookie:a=2;\r\n", "a", "2"},
        {"Set-Cookie: a=1; path=/\r\n", "b", ""},
        {"set-cookie: a=1;\r\n", "a", ""}, // the markers are case-sensitive
        {"Set-Cookie: a=1\r\n", "a", ""},  // no ";" anywhere after it
        {"Set-Cookie: ab=9;\r\nSet-Cookie: a=3;\r\n", "a", "3"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.headers);
        EXPECT_EQ(responseCookieIn(c.headers, c.name), c.value);
    }
}

TEST(CookieHeaders, SetCookieLines) {
    // Only lines starting with "Set-Cookie" in exactly that case are kept. The last one, which has
    // no line end, gets CR LF added.
    EXPECT_EQ(setCookieLinesIn("Content-Type: a\r\nServer: b\r\n"), "");
    EXPECT_EQ(setCookieLinesIn("Set-Cookie: a=1\r\nServer: b\r\nset-cookie: c=2\r\n"
                               "Set-Cookie: d=3"),
              "Set-Cookie: a=1\r\nSet-Cookie: d=3\r\n");
}

TEST(CookieHeaders, TextBetween) {
    // The first start marker is used. With no end marker after it, or an empty start marker, the
    // result is "".
    EXPECT_EQ(textBetween("xx<a>1</a><a>2</a>", "<a>", "</a>"), "1");
    EXPECT_EQ(textBetween("</a><a>1", "<a>", "</a>"), "");
    EXPECT_EQ(textBetween("abc", "", "c"), "");
}

} // namespace
} // namespace pricewren
