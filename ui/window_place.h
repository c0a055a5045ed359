#pragma once
// Where a top-level window's client area goes: the place a user left it in, or a designed one,
// brought inside the screen's available area, frame and all, when it does not lie there.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace pricewren {

// The frame a window manager commonly adds, for a window not shown yet (its own frame is not
// known before then).
inline constexpr QMargins guessedWindowFrame{4, 30, 4, 4};

// The client area for a wanted client area. A wanted area whose frame lies inside the available
// area and that is not below `least` comes back unchanged, so that a place read back from a
// shown window restores exactly. Any other is moved (and shrunk when too large) into the area
// with room for `frame` around it, never below `least` and never larger than the area.
QRect clientPlaceInside(const QRect& wanted, const QRect& area, const QMargins& frame,
                        const QSize& least);

// The frame the window manager drew around a shown window, as Qt reports it; at a fractional
// scale each side is taken a pixel wider, since Qt rounds the frame's device pixels and the
// frame could otherwise end a device pixel past the screen's edge. None while the window is not
// shown or has no frame.
QMargins shownFrameOf(const QWidget& window);

} // namespace pricewren
