/*
 * charsetOf takes the charset parameter from a Content-Type and gives it lower-cased, without
 * quotes, or "" when there is none. decodeToUtf8 converts a body to UTF-8. An empty, unknown or
 * unreadable charset name means UTF-8, the byte-order mark is dropped, invalid parts are replaced
 * and NUL bytes are kept.
 */
#include "support/http/charset.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

TEST(Charset, CharsetOfContentType) {
    const std::pair<const char*, const char*> cases[] = {
        {"text/html; charset=gb2312", "gb2312"},
        {"text/html;Charset=\"UTF-8\"", "utf-8"},
        {"text/html; charset=iso-8859-1; x=y", "iso-8859-1"},
        {"application/json", ""},
        {"", ""},
    };
    // The parameter name is matched regardless of case, and the value ends at the next ";".
    for (const auto& [type, charset] : cases) {
        EXPECT_EQ(charsetOf(type), charset) << type;
    }
}

TEST(Charset, DecodesToUtf8) {
    struct Case {
        const char* name;
        std::string body;
        const char* charset;
        std::string text;
    };
    // Bytes that only GBK defines are decoded under the gb2312 label. A bad GBK byte becomes one
    // replacement, and the pair after it is still decoded.
    const Case cases[] = {
        {"gbk page", "\xBB\xE3\xC2\xCA 1", "gb2312", "汇率 1"},
        {"gbk-only character", "\x95\x4E", "gb2312", "昇"},
        {"latin-1", "caf\xE9", "ISO-8859-1", "café"},
        {"utf-8 stays", "版本", "utf-8", "版本"},
        {"no charset means utf-8", "版本", "", "版本"},
        {"utf-8 byte-order mark dropped", "\xEF\xBB\xBFok", "", "ok"},
        {"unknown charset read as utf-8", "ok", "x-made-up", "ok"},
        {"a name with other bytes read as utf-8", "\xE6\xB1\x87\xFF",
         "utf\xAC"
         "8",
         "\xE6\xB1\x87\xEF\xBF\xBD"},
        {"invalid utf-8 replaced",
         "a\xFF"
         "b",
         "",
         "a\xEF\xBF\xBD"
         "b"},
        // One replacement per maximal invalid part, as browsers decode.
        {"cut-off utf-8 replaced", "a\xE6\xB1", "utf-8", "a\xEF\xBF\xBD"},
        {"invalid gbk replaced, rest kept", "\xFF\xBB\xE3", "gbk", "\xEF\xBF\xBD汇"},
        {"NUL kept", std::string("a\0b", 3), "", std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeToUtf8(c.body, c.charset), c.text) << c.name;
    }
}

} // namespace
} // namespace pricewren
