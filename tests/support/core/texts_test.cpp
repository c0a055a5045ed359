/*
 * Checks the small text helpers: concatenation, byte-wise comparison, replace and remove, ASCII
 * case change and trimming. compareTexts is case-sensitive, and a shorter prefix sorts first.
 */
#include "support/core/texts.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

TEST(Texts, ConcatAndCompare) {
    EXPECT_EQ(concatTexts({"", "", ""}), "");
    EXPECT_EQ(concatTexts({"a", "", "bc"}), "abc");
    EXPECT_TRUE(concatBytes({"", ""}).empty());
    EXPECT_EQ(compareTexts("", std::string_view{}), 0);
    EXPECT_NE(compareTexts("A", "a"), 0);
    EXPECT_LT(compareTexts("A", "a"), 0);
    EXPECT_LT(compareTexts("ab", "abc"), 0);
    // Bytes compare as unsigned: a UTF-8 lead byte sorts after ASCII.
    EXPECT_GT(compareTexts("\xe4\xb8\xad", "z"), 0);
}

TEST(Texts, ReplaceRemoveAndCase) {
    EXPECT_EQ(removeAll("Tom &amp; Jerry?", "amp;"), "Tom & Jerry?");
    // Replacement goes left to right without overlap: "aaa" with "aa" gives "b" and then the
    // remaining "a".
    EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(removeAll("()本体()", "()"), "本体");
    // Only ASCII letters change case; the bytes of other characters stay as they are.
    EXPECT_EQ(asciiLower("HTTPS://Host\xc3\x84"), "https://host\xc3\x84");
    EXPECT_EQ(asciiUpper("null"), "NULL");
    EXPECT_EQ(trimSpaces("  a b  "), "a b");
    EXPECT_EQ(trimSpaces("   "), "");
    // trimSpaces removes only spaces and leaves tabs, while trimBlanks removes both.
    EXPECT_EQ(trimSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(trimBlanks(" \ta b\t "), "a b");
}

} // namespace
} // namespace pricewren
