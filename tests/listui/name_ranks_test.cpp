/*
 * Checks the dense ranks the list uses to order names: each name is normalised and turned into
 * simplified Chinese, then keyed by its initial and a tie key, and equal keys share a rank with no
 * gaps between ranks. A second test checks the key comparison alone: the initial decides first,
 * and the tie key only when the initials are equal.
 */
#include "listui/name_keys.h"
#include "listui/name_ranks.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

// The ranks of names as the list keys them.
std::vector<std::uint32_t> ranksOfNames(const std::vector<std::string>& names) {
    std::vector<std::string> simplified;
    std::vector<std::string> ties;
    for (const std::string& name : names) {
        // Conversion comes after normalising, and both later keys are taken from this simplified
        // form, which is how a traditional and a simplified spelling of one name end up equal.
        simplified.push_back(toSimplifiedChinese(normaliseForNameSort(name)));
    }
    for (const std::string& name : simplified) {
        ties.push_back(nameTieKey(name));
    }
    std::vector<NameSortKey> keys;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Each name's key pairs the initial of its simplified form with its tie key, in the order
        // of the names given.
        keys.push_back({nameInitialKey(simplified[i]), ties[i]});
    }
    return denseNameRanks(keys);
}

TEST(NameRanks, RanksFollowTheNameOrderWithoutGapsAndEqualNamesShareOne) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::uint32_t> ranks;
    };
    const std::vector<Case> cases = {
        {"nothing to rank", {}, {}},
        {"one name", {"Zuma"}, {0}},
        {"first letters: others, a-z, 0-9",
         {"9 Lives", "Apex", "™Star", "Battlefield"},
         {3, 1, 0, 2}},
        {"names that differ only in case or in the characters the order ignores are equal",
         {"apex", "Zuma", "APEX", "A-pex", "zuma"},
         {0, 1, 0, 0, 1}},
        {"traditional and simplified characters of one name are equal, the initials decide "
         "before the name",
         {"戰地風雲", "战地风云", "质量效应", "战略效应"},
         {0, 0, 2, 1}},
        {"the empty name goes with a, before it; other characters before both",
         {"", "a", "™"},
         {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ranksOfNames(c.names), c.ranks);
    }
}

TEST(NameRanks, TheKeyOrderComparesTheFirstLetterBeforeTheTieKey) {
    struct Case {
        NameSortKey a;
        NameSortKey b;
        bool aBefore;
        bool bBefore;
    };
    // -1 comes before 1 whatever the tie keys; equal keys put neither first; "a" comes before "a"
    // plus a zero byte, which needs the explicit length of 2 to keep that byte.
    const Case cases[] = {
        {{-1, "z"}, {1, "a"}, true, false},
        {{2, "a"}, {1, "z"}, false, true},
        {{3, "ab"}, {3, "b"}, true, false},
        {{3, "ab"}, {3, "ab"}, false, false},
        {{3, "a"}, {3, std::string_view("a\0", 2)}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a.tieKey) + " / " + std::string(c.b.tieKey));
        EXPECT_EQ(nameKeyBefore(c.a, c.b), c.aBefore);
        EXPECT_EQ(nameKeyBefore(c.b, c.a), c.bBefore);
    }
}

} // namespace
} // namespace pricewren
