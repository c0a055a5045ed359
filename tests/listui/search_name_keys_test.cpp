#include "listui/name_keys.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

TEST(NameKeys, TheTwoDeletionListsDifferInOneQuotationMark) {
    struct Case {
        std::string text;
        std::string forSearch;
        std::string forNameSort;
    };
    const std::vector<Case> cases = {
        {"Mass Effect: Legendary", "MassEffectLegendary", "MassEffectLegendary"},
        {"質量效應：傳奇版", "質量效應傳奇版", "質量效應傳奇版"},
        {"《模擬市民》 4", "模擬市民4", "模擬市民4"},
        {"Tom Clancy's Ghost-Recon", "TomClancysGhostRecon", "TomClancysGhostRecon"},
        {"‘Quoted’", "Quoted’", "‘Quoted"},
        {" :：《》-'", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normaliseForSearch(c.text), c.forSearch);
        EXPECT_EQ(normaliseForNameSort(c.text), c.forNameSort);
    }
}

TEST(NameKeys, TraditionalBecomesSimplified) {
    ASSERT_TRUE(simplifiedChineseAvailable()) << "OpenCC's t2s.json was not found";
    struct Case {
        std::string text;
        std::string simplified;
    };
    const std::vector<Case> cases = {
        {"戰地風雲 1 終極版", "战地风云 1 终极版"},
        {"張", "张"},
        {"模擬市民 4", "模拟市民 4"},
        {"战地风云", "战地风云"},
        {"Battlefield™ 1", "Battlefield™ 1"},
        {"ABC", "ABC"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toSimplifiedChinese(c.text), c.simplified);
    }
}

TEST(NameKeys, PinyinInitialsReplaceOnlyCharactersWithAReading) {
    struct Case {
        std::string text;
        std::string initials;
    };
    const std::vector<Case> cases = {
        {"张三", "zs"},    {"北京", "bj"},       {"安", "a"},  {"戰", "z"},
        {"A张 9", "Az 9"}, {"《》：", "《》："}, {"™é", "™é"}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pinyinInitials(c.text), c.initials);
    }
}

TEST(NameKeys, InitialKeyPlacesLettersThenDigitsAndEverythingElseFirst) {
    struct Case {
        std::string name;
        int key;
    };
    const std::vector<Case> cases = {
        {"", 1},        {"apex", 1},    {"Apex", 1},  {"zelda", 26}, {"Zelda", 26},
        {"0day", 27},   {"9Lives", 36}, {"张三", 26}, {"安", 1},     {"北京", 2},
        {"《张》", -1}, {"™Star", -1},  {"!x", -1},   {"：x", -1},   {"\xB8x", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameInitialKey(c.name), c.key);
    }
}

// The tie key orders names that share a first letter: the whole name's initials, each ranked
// as the first letter is (others, a-z, 0-9), then the name itself.
TEST(NameKeys, TieKeyOrdersByTheInitialsThenTheName) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"战地风云", "质量效应"},                 // zdfy before zlxy
        {"质量效应", "植物大战僵尸"},             // zlxy before zwdzjs
        {"植物大战僵尸", "植物大战僵尸花园战争"}, // fewer initials first
        {"战略效应", "质量效应"},                 // the same initials: the name decides
        {"bfv", "bf1"},                           // letters before digits
        {"a™", "aa"},                             // other characters before letters
        {"", "a"},
        {"apex", "安全"}, // apex before aq
        {"Apex", "apf"},  // letters without regard to case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.after);
        EXPECT_LT(nameTieKey(c.before), nameTieKey(c.after));
    }
    EXPECT_EQ(nameTieKey("APEX"), nameTieKey("apex"));
}

TEST(NameKeys, MatchesStartOnlyAtACharacter) {
    const std::string zhong = "\xE4\xB8\xAD"; // 中
    struct Case {
        std::string text;
        std::string needle;
        bool found;
    };
    const std::vector<Case> cases = {
        {"abc", "", true},
        {"", "", false},
        {"", "a", false},
        {"abc", "bc", true},
        {"abc", "abcd", false},
        {zhong, "\xB8\xAD", false},             // the tail of 中
        {"a" + zhong + "b", zhong + "b", true}, // a whole character
        {"a\xB8\xAD", "\xB8\xAD", true},        // stray bytes are characters of their own
        {zhong + "\xB8\xAD", "\xB8\xAD", true}, // the first place is inside 中, the second not
        {"\xE4\xB8", "\xB8", true},             // a cut-off sequence is no character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.needle);
        EXPECT_EQ(containsAtCharacter(c.text, c.needle), c.found);
    }
}

} // namespace
} // namespace pricewren
