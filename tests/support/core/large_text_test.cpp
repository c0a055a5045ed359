/*
 * LargeText is filled by asking room() for a writable span, copying bytes into it and calling
 * grow(n) to count them. reserve sets the bound, and without it no room is offered. The tests
 * check the text across sizes around the 2 MiB large page, that room never passes the bound, and
 * that moves, assignment from a string, release and clear hand the text over or empty it.
 */
#include "support/core/large_text.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

// Writes text through room() and grow() in pieces of pieceBytes, as a decoder does.
void writeInPieces(LargeText& target, const std::string& text, std::size_t pieceBytes) {
    // n is the smallest of the offered room, the piece size and what is left. For 5 bytes in
    // pieces of 3, that is 3 and then 2.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::span<char> room = target.room();
        // A failing ASSERT here leaves only this helper; the caller's ASSERT_EQ on the size then
        // stops the case.
        ASSERT_FALSE(room.empty()) << "no room at " << at;
        const std::size_t n = std::min({room.size(), pieceBytes, text.size() - at});
        std::memcpy(room.data(), text.data() + at, n);
        target.grow(n);
        at += n;
    }
}

// Each byte is 'a' plus (i*7 + i/4099) mod 26, so 0 gives 'a' and 1 gives 'h'. The i/4099 term
// shifts the pattern every 4099 bytes, so a block copied to the wrong offset does not happen to
// match.
std::string patterned(std::size_t bytes) {
    std::string text(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) {
        text[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
    }
    return text;
}

TEST(LargeText, KeepsWhatIsWrittenAcrossLargePageBoundaries) {
    struct Case {
        const char* name;
        std::size_t bytes;
        std::size_t expected;
        std::size_t piece;
    };
    // Sizes around the 2 MiB large page and well past it, in odd-sized pieces.
    const Case cases[] = {
        {"a few bytes", 5, 0, 3},
        {"just under a large page", (std::size_t{2} << 20) - 1, 0, 65'537},
        {"just over a large page", (std::size_t{2} << 20) + 1, 0, 65'537},
        {"several large pages, expected small", 7'000'003, 0, 100'003},
        {"several large pages, expected large", 7'000'003, std::size_t{16} << 20, 8'191},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = patterned(c.bytes);
        LargeText large;
        // The bound is 1 GiB for every case. The second argument is 0 or 16 MiB while the text is
        // the same, so it must not change what is kept.
        large.reserve(std::size_t{1} << 30, c.expected);
        writeInPieces(large, text, c.piece);
        ASSERT_EQ(large.size(), text.size());
        EXPECT_TRUE(large.view() == text);
        // release hands back the whole text and leaves the object empty, which the next two checks
        // confirm.
        const std::string released = large.release();
        EXPECT_TRUE(released == text);
        EXPECT_TRUE(large.empty());
        EXPECT_TRUE(large.view().empty());
    }
}

// The room offered shrinks so that written bytes plus room never pass the 10,000 bound. The loop
// ends when room comes back empty, at exactly 10,000 bytes.
TEST(LargeText, NeverOffersRoomPastItsBound) {
    LargeText large;
    large.reserve(10'000);
    std::size_t written = 0;
    while (!large.room().empty()) {
        const std::span<char> room = large.room();
        ASSERT_LE(written + room.size(), 10'000u);
        std::fill(room.begin(), room.end(), 'x');
        large.grow(room.size());
        written += room.size();
    }
    EXPECT_EQ(large.size(), 10'000u);
    EXPECT_EQ(large.view(), std::string(10'000, 'x'));

    LargeText unprepared; // no reserve: nothing may be written
    EXPECT_TRUE(unprepared.room().empty());
}

TEST(LargeText, MovesAndAssignmentsHandOverTheText) {
    LargeText grown;
    grown.reserve(1 << 20);
    writeInPieces(grown, "catalog text", 4);

    LargeText moved(std::move(grown));
    EXPECT_EQ(moved.view(), "catalog text");
    EXPECT_TRUE(grown.empty()); // NOLINT(bugprone-use-after-move): moved-from is empty

    LargeText target = std::string("read from a file");
    EXPECT_EQ(target.view(), "read from a file");
    target = std::move(moved);
    EXPECT_EQ(target.view(), "catalog text");
    target = std::string("replaced");
    EXPECT_EQ(static_cast<std::string_view>(target), "replaced");
    EXPECT_EQ(target.release(), "replaced");

    LargeText cleared = std::string("text");
    cleared.clear();
    EXPECT_TRUE(cleared.empty());
}

} // namespace
} // namespace pricewren
