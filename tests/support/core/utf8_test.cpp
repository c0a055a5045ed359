/*
 * replaceInvalidUtf8 turns each maximal invalid part into one copy of the given replacement.
 * appendUtf8 encodes one code point, and hexDigitValue gives a hex digit's value.
 */
#include "support/core/utf8.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

struct InvalidCase {
    const char* name;
    std::string bytes;
    std::string cleaned;
};

TEST(Utf8, EachMaximalInvalidPartBecomesOneReplacement) {
    // A sequence cut short gives one "?". Overlong forms, surrogates and values above U+10FFFF
    // give one "?" per byte, because their first bytes already cannot begin a valid sequence.
    const InvalidCase cases[] = {
        {"valid text stays", "a\xE4\xB8\xAD\xF0\x9F\x98\x80z", "a\xE4\xB8\xAD\xF0\x9F\x98\x80z"},
        {"stray continuation",
         "a\x80"
         "b",
         "a?b"},
        {"truncated at the end", "a\xE4\xB8", "a?"},
        {"truncated before ASCII",
         "\xE4\xB8"
         "b",
         "?b"},
        {"overlong two-byte", "\xC0\xAF", "??"},
        {"overlong three-byte", "\xE0\x80\xAF", "???"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"bytes that never occur", "\xF5\xFF", "??"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replaceInvalidUtf8(c.bytes, "?"), c.cleaned) << c.name;
    }
}

TEST(Utf8, EncodesEveryLength) {
    std::string out;
    // One code point for each encoded length, from one byte to four.
    for (char32_t code : {U'A', U'\u00E9', U'\u4E2D', U'\U0001F600'}) {
        appendUtf8(out, code);
    }
    EXPECT_EQ(out, "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(hexDigitValue('f'), 15);
    EXPECT_EQ(hexDigitValue('B'), 11);
    // A character that is not a hex digit gives -1.
    EXPECT_EQ(hexDigitValue('g'), -1);
}

} // namespace
} // namespace pricewren
