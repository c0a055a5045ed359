/*
 * Exercises RegexMatcher through compile, with its ignore-case, multi-line and global flags, then
 * execute, which returns the number of matches and keeps them as a collection read back by 1-based
 * number through matchText and subMatchText. A table of runs checks line ends, empty matches,
 * UTF-8 characters and groups. Further tests check that a second execute or a failed compile
 * replaces the collection, that copies keep their own, that replace expands dollar references, and
 * that runaway backtracking ends with only the matches found before it.
 */
#include "support/regex/regex_matcher.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

// The optional space and the two lazy groups split a header into name and value, stopping at the
// first "=" and the first ";" after it: "Set-Cookie: a=1; path=/" gives "a" and "1".
const char* const kCookiePattern = "Set-Cookie: ?(.*?)=(.*?);";

// The three flags go to compile in the order ignoreCase, multiline, global; an empty expected
// means execute must return 0.
struct ExecuteCase {
    const char* name;
    std::string pattern;
    std::string text;
    bool ignoreCase;
    bool multiline;
    bool global;
    // Every match with its groups, in order.
    std::vector<std::vector<std::string>> expected;
};

// Empty matches also count at the end of the text: "x*" over "abc" matches at all four positions,
// while over "元a" it gives three, because the three-byte character is one step. Without
// multi-line, "$" does not match before a trailing LF.
std::vector<ExecuteCase> executeCases() {
    return {
        {"no match", "abc", "xyz", true, true, true, {}},
        {"cookie pattern over two lines",
         kCookiePattern,
         "Set-Cookie: a=1; path=/\r\nSet-Cookie:b=2;\r\n",
         true,
         true,
         true,
         {{"Set-Cookie: a=1;", "a", "1"}, {"Set-Cookie:b=2;", "b", "2"}}},
        {"dot stops at LF",
         kCookiePattern,
         "Set-Cookie: c=3\nSet-Cookie: d=4;",
         true,
         true,
         true,
         {{"Set-Cookie: d=4;", "d", "4"}}},
        {"dot stops at a lone CR",
         kCookiePattern,
         "Set-Cookie: c=3\rSet-Cookie: d=4;",
         true,
         true,
         true,
         {{"Set-Cookie: d=4;", "d", "4"}}},
        {"ignore case on by default",
         "set-cookie: ?(.*?)=(.*?);",
         "SET-COOKIE: X=Y;",
         true,
         true,
         true,
         {{"SET-COOKIE: X=Y;", "X", "Y"}}},
        {"ignore case off", "set-cookie: ?(.*?)=(.*?);", "SET-COOKIE: X=Y;", false, true, true, {}},
        {"global off keeps the first match",
         "<b>(.*?)</b>",
         "<b>1</b><b>2</b>",
         true,
         true,
         false,
         {{"<b>1</b>", "1"}}},
        {"lazy star",
         "<b>(.*?)</b>",
         "<b>1</b><b>2</b>",
         true,
         true,
         true,
         {{"<b>1</b>", "1"}, {"<b>2</b>", "2"}}},
        {"multi-line caret after LF", "^b", "a\nb", true, true, true, {{"b"}}},
        {"multi-line caret after CR LF",
         "^b\\d",
         "a\r\nb1\r\nb2",
         true,
         true,
         true,
         {{"b1"}, {"b2"}}},
        {"multi-line off", "^b", "a\nb", true, false, true, {}},
        {"dollar only at the very end without multi-line", "a$", "a\n", true, false, true, {}},
        {"empty matches move on by one character",
         "x*",
         "abc",
         true,
         true,
         true,
         {{""}, {""}, {""}, {""}}},
        {"empty matches step over whole UTF-8 characters",
         "x*",
         "元a",
         true,
         true,
         true,
         {{""}, {""}, {""}}},
        {"group that took no part", "(a)|(b)", "b", true, true, true, {{"b", "", "b"}}},
        {"dot is one UTF-8 character", "(.)元", "人民币元", true, true, true, {{"币元", "币"}}},
        {"\\u escape", "\\u5143(\\d)", "元1", true, true, true, {{"元1", "1"}}},
        {"mis-encoded text is matched byte by byte",
         "(.)x",
         "\xB9\xFEx",
         true,
         true,
         true,
         {{"\xFEx", "\xFE"}}},
        {"back reference to an unset group matches empty",
         "(a)?\\1b",
         "b",
         true,
         true,
         true,
         {{"b", ""}}},
    };
}

// Each run checks the returned count, matchCount and every match and group against the table, then
// probes numbers around the collection.
TEST(RegexMatcherTest, ExecuteCollectsMatchesAndGroups) {
    for (const ExecuteCase& c : executeCases()) {
        SCOPED_TRACE(c.name);
        RegexMatcher re;
        ASSERT_TRUE(re.compile(c.pattern, c.ignoreCase, c.multiline, c.global));
        EXPECT_EQ(re.execute(c.text), static_cast<int>(c.expected.size()));
        EXPECT_EQ(re.matchCount(), static_cast<int>(c.expected.size()));
        for (size_t m = 0; m < c.expected.size(); ++m) {
            // Matches are numbered from 1, so expected[m] is match m + 1.
            const int n = static_cast<int>(m) + 1;
            EXPECT_EQ(re.matchText(n), c.expected[m][0]) << "match " << n;
            for (size_t g = 1; g < c.expected[m].size(); ++g)
                EXPECT_EQ(re.subMatchText(n, static_cast<int>(g)), c.expected[m][g])
                    << "match " << n << " group " << g;
        }
        // Numbers outside the collection give empty text, never a fault.
        const int past = static_cast<int>(c.expected.size()) + 1;
        // With no matches past is 1, so even the first number must give empty text.
        EXPECT_EQ(re.matchText(past), "");
        EXPECT_EQ(re.matchText(0), "");
        EXPECT_EQ(re.matchText(-1), "");
        EXPECT_EQ(re.subMatchText(past, 1), "");
        // Group 0 is not the whole match here; the whole match is read only through matchText.
        EXPECT_EQ(re.subMatchText(1, 0), "");
        EXPECT_EQ(re.subMatchText(1, 99), "");
    }
}

// subMatchCount counts the groups of the last run, not of the pattern: 0 before any run although
// the pattern has two groups, and 0 again after a run that finds nothing.
TEST(RegexMatcherTest, SubMatchCountFollowsTheLastRun) {
    RegexMatcher re;
    ASSERT_TRUE(re.compile(kCookiePattern));
    EXPECT_EQ(re.subMatchCount(), 0);
    re.execute("Set-Cookie: a=1;");
    EXPECT_EQ(re.subMatchCount(), 2);
    re.execute("nothing here");
    EXPECT_EQ(re.subMatchCount(), 0);
}

// The second run finds one match, so match 2 of the first run must be gone, not left behind.
TEST(RegexMatcherTest, SecondExecuteReplacesTheFirstCollection) {
    RegexMatcher re;
    ASSERT_TRUE(re.compile(kCookiePattern));
    ASSERT_EQ(re.execute("Set-Cookie: a=1;\r\nSet-Cookie: b=2;"), 2);
    ASSERT_EQ(re.execute("Set-Cookie: z=9;"), 1);
    EXPECT_EQ(re.subMatchText(1, 1), "z");
    EXPECT_EQ(re.matchText(2), "");
    EXPECT_EQ(re.subMatchText(2, 1), "");
}

// The copy is made after a run, so it carries that run's two matches; later runs on either object
// leave the other's matches as they were.
TEST(RegexMatcherTest, CopiesShareThePatternAndKeepTheirOwnCollection) {
    RegexMatcher original;
    ASSERT_TRUE(original.compile("(\\d+)"));
    ASSERT_EQ(original.execute("7 8"), 2);

    RegexMatcher copy(original);
    EXPECT_EQ(copy.getPattern(), "(\\d+)");
    EXPECT_EQ(copy.matchCount(), 2);
    EXPECT_EQ(copy.subMatchText(2, 1), "8");

    // A later run on one object replaces only that object's collection.
    EXPECT_EQ(original.execute("42"), 1);
    EXPECT_EQ(copy.matchCount(), 2);
    EXPECT_EQ(copy.matchText(1), "7");
    EXPECT_EQ(copy.execute("1 2 3"), 3);
    EXPECT_EQ(original.matchText(1), "42");

    RegexMatcher assigned;
    // Assignment carries the collection too: match 3 is from the copy's three-match run.
    assigned = copy;
    EXPECT_EQ(assigned.matchText(3), "3");
}

// Never compiled, replace returns empty text rather than the source.
TEST(RegexMatcherTest, FailedOrMissingCompileGivesEmptyResults) {
    RegexMatcher fresh;
    EXPECT_EQ(fresh.execute("abc"), 0);
    EXPECT_EQ(fresh.getPattern(), "");
    EXPECT_EQ(fresh.replace("abc", "x"), "");

    RegexMatcher bad;
    ASSERT_TRUE(bad.compile("(a)"));
    ASSERT_EQ(bad.execute("a"), 1);
    // A failed compile drops both the earlier collection and the pattern, so even text containing
    // the literal finds nothing afterwards.
    EXPECT_FALSE(bad.compile("(unclosed"));
    EXPECT_EQ(bad.matchCount(), 0);
    EXPECT_EQ(bad.matchText(1), "");
    EXPECT_EQ(bad.execute("unclosed"), 0);
    EXPECT_EQ(bad.getPattern(), "");
}

struct ReplaceCase {
    const char* pattern;
    bool global;
    const char* source;
    const char* replacement;
    const char* expected;
};

// "$2-$1" swaps the groups; "$&", "$`" and "$'" give the match, the text before it and the text
// after it; "$$" is one dollar; "$3" with one group and a trailing "$" stay literal; "$10" is
// group 1 then "0"; an unset group gives empty text. "x*" over "ab" inserts at all three empty
// positions, and "B" matches "b" because ignore case is on.
TEST(RegexMatcherTest, ReplaceExpandsReferences) {
    const ReplaceCase cases[] = {
        {"(\\d+)-(\\d+)", true, "1-2 3-4", "$2-$1", "2-1 4-3"},
        {"(\\d+)-(\\d+)", false, "1-2 3-4", "$2-$1", "2-1 3-4"},
        {"b", true, "abc", "[$&|$`|$']", "a[b|a|c]c"},
        {"b", true, "abc", "$$", "a$c"},
        {"(b)", true, "abc", "$3$", "a$3$c"},
        {"(b)", true, "abc", "$10", "ab0c"},
        {"(x)|b", true, "abc", "<$1>", "a<>c"},
        {"zzz", true, "abc", "-", "abc"},
        {"x*", true, "ab", "-", "-a-b-"},
        {"B", true, "abcb", "_", "a_c_"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.replacement);
        RegexMatcher re;
        ASSERT_TRUE(re.compile(c.pattern, true, true, c.global));
        EXPECT_EQ(re.replace(c.source, c.replacement), c.expected);
    }
}

struct HostileCase {
    const char* name;
    std::string pattern;
    std::string text;
    int expectedCount;
};

// Catastrophic backtracking must end at the work limit: the run returns what it found before
// the hostile stretch and nothing after it.
TEST(RegexMatcherTest, HostilePatternAndPageEndWithoutFurtherMatch) {
    // In the second case "ok" is found first, the hostile run of forty a's follows, and the "ok"
    // after it is never reached, so the count is 1.
    const HostileCase cases[] = {
        {"nested quantifiers over a long run", "^(\\w+\\s?)*$", std::string(20000, 'a') + "!", 0},
        {"match before the hostile stretch stands", "(a+)+b|ok",
         "ok " + std::string(40, 'a') + "c ok", 1},
        {"alternation blow-up", "(a|aa)+$", std::string(5000, 'a') + "!", 0},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegexMatcher re;
        ASSERT_TRUE(re.compile(c.pattern));
        EXPECT_EQ(re.execute(c.text), c.expectedCount);
        if (c.expectedCount > 0) {
            EXPECT_EQ(re.matchText(1), "ok");
        }
    }
}

} // namespace
} // namespace pricewren
