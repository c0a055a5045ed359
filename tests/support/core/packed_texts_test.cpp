/*
 * PackedTexts holds texts appended with push_back and gives each back by index. An index past the
 * end gives an empty text. reserve is an optional guess of count and bytes that must not change
 * any result. The tests store over 100,000 texts under three guesses and check that moves carry
 * the texts along.
 */
#include "support/core/packed_texts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

TEST(PackedTexts, GivesBackEachTextByIndex) {
    struct Case {
        const char* name;
        std::size_t guessedTexts;
        std::size_t guessedBytes;
    };
    // The guess decides only how the memory is prepared: too small, none or generous alike.
    const Case cases[] = {{"no guess", 0, 0},
                          {"a guess far too small", 2, 10},
                          {"a generous guess", 200'000, std::size_t{8} << 20}};
    // Empty texts, a multi-byte text and generated paths with up to 49 extra bytes each. The total
    // far exceeds the small guess.
    std::vector<std::string> texts = {"Origin.OFR.50.1000042", "", "游戏本体", "", "x"};
    for (int i = 0; i < 100'000; ++i) {
        texts.push_back("/store/game-" + std::to_string(i) + std::string(i % 50, 'y'));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedTexts packed;
        // reserve is called only when there is a guess, so the first case covers storage that was
        // never reserved.
        if (c.guessedTexts > 0 || c.guessedBytes > 0) {
            packed.reserve(c.guessedTexts, c.guessedBytes);
        }
        for (const std::string& text : texts) {
            packed.push_back(text);
        }
        ASSERT_EQ(packed.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ASSERT_EQ(packed[i], texts[i]) << i;
        }
        // An index equal to size() gives an empty text rather than failing.
        EXPECT_TRUE(packed[texts.size()].empty()); // past the end
    }
    EXPECT_TRUE(PackedTexts().empty());
    // A default-constructed one answers the same way for index 0.
    EXPECT_TRUE(PackedTexts()[0].empty());
}

TEST(PackedTexts, MovesWithItsTexts) {
    PackedTexts packed;
    packed.push_back("first");
    packed.push_back("second");
    PackedTexts moved(std::move(packed));
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1], "second");
    PackedTexts assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned[0], "first");
}

} // namespace
} // namespace pricewren
