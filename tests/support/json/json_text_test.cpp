/*
 * Tests two json_text helpers. isNumberText, with its shortcuts for common forms, is checked
 * against the round trip formatNumber(leadingNumber(text)) == text on random and fixed texts.
 * splitPath is checked on how it breaks a query path into name and index parts.
 */
#include "support/core/numbers.h"
#include "support/json/json_text.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace pricewren {
namespace {

// The number test takes shortcuts for common forms; they must agree with the plain rule
// (read the number, write it with "%.13g", compare) on every text.
TEST(JsonTextTest, NumberShortcutsAgreeWithTheRoundTrip) {
    // Extra zeros and the sign, dot and exponent characters make leading zeros, exponents and
    // malformed forms common; sizeof minus one leaves out the terminating null.
    const char alphabet[] = "0123456789000.-+eE";
    // A fixed seed makes any failing text reproducible from the message.
    std::mt19937 rng(42);
    for (int round = 0; round < 200000; ++round) {
        std::string text;
        const int length = 1 + static_cast<int>(rng() % 18);
        for (int k = 0; k < length; ++k) {
            text += alphabet[rng() % (sizeof alphabet - 1)];
        }
        ASSERT_EQ(json::isNumberText(text), formatNumber(leadingNumber(text)) == text) << text;
    }
    // Fixed cases sit at the edges: small decimals near exponent notation and digit counts around
    // 13.
    for (const char* text : {"0.0001", "0.00001", "1234567890123", "12345678901234", "-0",
                             "0.1234567890123", "0.12345678901234", "100", "-100.25"}) {
        EXPECT_EQ(json::isNumberText(text), formatNumber(leadingNumber(text)) == text) << text;
    }
}

// Dots separate parts, a leading dot is dropped and each [n] becomes its own part with its
// brackets. Separators in a row or a trailing dot leave empty parts, which is why "b.[1]" finds
// nothing in the document tests.
TEST(JsonTextTest, PathParts) {
    struct Case {
        const char* path;
        std::vector<std::string_view> parts;
    };
    const Case cases[] = {
        {"offers[3].softwareLocales[0]", {"offers", "[3]", "softwareLocales", "[0]"}},
        {"[0]", {"[0]"}},
        {".a", {"a"}},
        {"b.[1]", {"b", "", "[1]"}},
        {"a..b", {"a", "", "b"}},
        {"a.", {"a", ""}},
        {"[0][1]", {"[0]", "[1]"}},
    };
    // The vector is reused across cases, so splitPath must replace its contents each time.
    std::vector<std::string_view> parts;
    for (const Case& c : cases) {
        json::splitPath(c.path, parts);
        EXPECT_EQ(parts, c.parts) << c.path;
    }
}

} // namespace
} // namespace pricewren
