// Outside text made safe for a terminal, a markup-reading notification and a short line.

#include "support/core/remote_text.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

// Readable text, including multi-byte letters and symbols, is kept. Tab, newline and CR each
// become a space. ESC, BEL, NUL, DEL, the C1 control and the direction marks are removed, while
// the bytes after them stay. Each invalid byte, and a sequence cut off at the end, becomes one
// replacement character.
TEST(RemoteText, PlainTextKeepsWhatIsReadAndDropsWhatActs) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"特價遊戲：第一章", "特價遊戲：第一章"},
        {"Mass Effect™ 2 – Édition", "Mass Effect™ 2 – Édition"},
        {"\x1b[2J\x1b]0;owned\x07Game", "[2J]0;ownedGame"}, // ESC and BEL go, the rest is text
        {"a\tb\nc\rd", "a b c d"},
        {std::string("nul\0here", 8), "nulhere"},
        {"del\x7f", "del"},
        {"c1\xc2\x9b"
         "31m",
         "c131m"}, // U+009B (CSI)
        {"\xe2\x80\xae"
         "evil\xe2\x80\xac",
         "evil"}, // RLO ... PDF
        {"\xe2\x81\xa6"
         "iso\xe2\x81\xa9\xe2\x80\x8f",
         "iso"}, // LRI, PDI, RLM
        {"bad\xff\xfe"
         "utf8",
         "bad\xEF\xBF\xBD\xEF\xBF\xBD"
         "utf8"}, // two invalid bytes
        {"cut\xe4\xb8", "cut\xEF\xBF\xBD"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(plainRemoteText(c.in), c.out);
    }
}

TEST(RemoteText, CutsByCharactersNotBytes) {
    // A text exactly at the limit gets no ellipsis. A longer one keeps the limit in characters and
    // adds "…", so six multi-byte characters cut to 4 keep four whole characters.
    EXPECT_EQ(cutText("abc", 3), "abc");
    EXPECT_EQ(cutText("abcd", 3), "abc…");
    EXPECT_EQ(cutText("植物大戰殭屍", 4), "植物大戰…");
    EXPECT_EQ(cutText("植物", 2), "植物");
    EXPECT_EQ(cutText("", 0), "");
    // A 100,000-character name is cut to kShownNameLength characters plus the ellipsis.
    const std::string longName(100000, 'x');
    const std::string shown = cutText(longName, kShownNameLength);
    EXPECT_EQ(shown, std::string(kShownNameLength, 'x') + "…");
}

TEST(RemoteText, MarkupIsShownAsText) {
    // The five characters <, >, &, " and ' become entities. Other characters, such as ¥, pass
    // through unchanged.
    EXPECT_EQ(escapeMarkup("<a href=\"x\">A & B's</a>"),
              "&lt;a href=&quot;x&quot;&gt;A &amp; B&apos;s&lt;/a&gt;");
    EXPECT_EQ(escapeMarkup("<img src=\"file:///etc/passwd\"/>"),
              "&lt;img src=&quot;file:///etc/passwd&quot;/&gt;");
    EXPECT_EQ(escapeMarkup("¥87.40"), "¥87.40");
}

} // namespace
} // namespace pricewren
