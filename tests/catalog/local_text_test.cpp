#include "catalog/local_text.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

TEST(Utf8ToLocal, ValidTextStaysAndEachInvalidPartBecomesOneQuestionMark) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"中文 遊戲", "中文 遊戲"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, // outside the BMP
        {"a\xC3", "a?"},                          // truncated at the end
        {"\xE4\xB8"
         "x",
         "?x"},                       // truncated inside
        {"\x80\xBF", "??"},           // stray continuation bytes
        {"\xC0\xAF", "??"},           // overlong '/'
        {"\xE0\x80\xAF", "???"},      // overlong three-byte form
        {"\xED\xA0\x80", "???"},      // UTF-16 surrogate
        {"\xF4\x90\x80\x80", "????"}, // above U+10FFFF
        {"\xFF"
         "a\xFE",
         "?a?"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(utf8ToLocal(in), want) << in;
    }
}

} // namespace
} // namespace pricewren
