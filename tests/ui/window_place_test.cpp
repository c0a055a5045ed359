// Where a window's client area goes for the place it is asked for: a place whose frame lies
// inside the screen is kept to the pixel; others are brought inside with room for the frame.

#include "ui/window_place.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

TEST(WindowPlace, APlaceInsideTheScreenIsKeptAndOthersAreBroughtIn) {
    const QRect area(0, 0, 1366, 738); // 1366 x 768 less a 30-pixel panel at the bottom
    const QSize least(900, 500);
    const QMargins bare(0, 0, 0, 0);
    struct Case {
        const char* name;
        QRect wanted;
        QMargins frame;
        QRect placed;
    };
    const Case cases[] = {
        {"inside, frame not known yet",
         {47, 40, 1305, 660},
         guessedWindowFrame,
         {47, 40, 1305, 660}},
        {"inside, a thin frame", {47, 40, 1305, 660}, {1, 20, 1, 1}, {47, 40, 1305, 660}},
        {"inside, no frame at all", {47, 40, 1305, 660}, bare, {47, 40, 1305, 660}},
        {"at the very corner of a screen without frames",
         {0, 0, 1000, 600},
         bare,
         {0, 0, 1000, 600}},
        {"at the very corner: moved so that its frame is on the screen too",
         {0, 0, 1000, 600},
         guessedWindowFrame,
         {4, 30, 1000, 600}},
        {"the client inside, its frame's lower edge past the bottom",
         {50, 136, 1000, 600},
         {1, 20, 1, 5},
         {50, 133, 1000, 600}},
        {"past the bottom: moved up, its frame inside too",
         {50, 300, 1000, 600},
         guessedWindowFrame,
         {50, 134, 1000, 600}},
        {"past the right edge", {800, 50, 1000, 600}, guessedWindowFrame, {362, 50, 1000, 600}},
        {"above and left of the screen",
         {-200, -50, 1000, 600},
         guessedWindowFrame,
         {4, 30, 1000, 600}},
        {"larger than the screen: shrunk into it",
         {50, 50, 1600, 900},
         guessedWindowFrame,
         {4, 30, 1358, 704}},
        {"smaller than the window allows: grown",
         {50, 50, 400, 300},
         guessedWindowFrame,
         {50, 50, 900, 500}},
        {"on a screen that is gone",
         {2000, 1200, 1000, 600},
         guessedWindowFrame,
         {362, 134, 1000, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clientPlaceInside(c.wanted, area, c.frame, least), c.placed);
    }
}

// A place read back from a window placed by clientPlaceInside is placed again where it was:
// starting again and again never moves the window.
TEST(WindowPlace, PlacingWhatWasPlacedChangesNothing) {
    const QRect area(0, 0, 1366, 768);
    const QSize least(900, 500);
    for (const QRect wanted : {QRect(47, 40, 1305, 701), QRect(-30, 700, 1400, 800),
                               QRect(0, 0, 1366, 768), QRect(300, 200, 100, 100)}) {
        const QRect first = clientPlaceInside(wanted, area, guessedWindowFrame, least);
        QRect again = first;
        for (int start = 0; start < 3; ++start) {
            again = clientPlaceInside(again, area, guessedWindowFrame, least);
        }
        EXPECT_EQ(again, first);
    }
}

} // namespace
} // namespace pricewren
