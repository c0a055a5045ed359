/*
 * SubstringIndex is built once over a text and answers contains(needle). Every answer is checked
 * against std::string::find, first on fixed paths with CR LF and multi-byte bytes, then on random
 * texts.
 */
#include "support/core/substring_index.h"

#include <gtest/gtest.h>
#include <random>

namespace pricewren {
namespace {

TEST(SubstringIndex, AnswersAsAPlainSearch) {
    const std::string paths = "/bf/bf1/standard\r\n/sims/sims4/deluxe\r\n/\xE4\xB8\xAD/x\r\n";
    const SubstringIndex index(paths);
    // The needles cross line breaks, include the empty needle and the whole text, and include a
    // multi-byte sequence together with one that differs only in its last byte.
    const char* needles[] = {
        "/bf/bf1/standard",    "/bf/bf1",    "bf1/st",       "deluxe\r\n/",  "/bf/bf2",
        "/sims/sims4/deluxe/", "",           "\xE4\xB8\xAD", "\xE4\xB8\xAE", "/",
        "\r\n/\xE4",           paths.c_str()};
    for (const char* needle : needles) {
        EXPECT_EQ(index.contains(needle), paths.find(needle) != std::string::npos) << needle;
    }
    // An empty text contains only the empty needle; a default-constructed index does not contain
    // "a".
    EXPECT_FALSE(SubstringIndex("").contains("a"));
    EXPECT_TRUE(SubstringIndex("").contains(""));
    EXPECT_FALSE(SubstringIndex().contains("a"));
}

TEST(SubstringIndex, MatchesAPlainSearchOnRandomTexts) {
    // The fixed seed 7 makes the random cases the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter(0, 3);
    const auto randomText = [&](std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            // Four symbols, one of them a lone byte of a multi-byte sequence, so short texts
            // repeat often and give many partial matches.
            text += "ab/\xC3"[letter(random)];
        }
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        const std::string haystack = randomText(1 + round % 50);
        const SubstringIndex index(haystack);
        for (int k = 0; k < 30; ++k) {
            const std::string needle = randomText(1 + k % 6);
            ASSERT_EQ(index.contains(needle), haystack.find(needle) != std::string::npos)
                << haystack << " / " << needle;
        }
    }
}

} // namespace
} // namespace pricewren
