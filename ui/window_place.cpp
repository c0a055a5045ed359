/*
 * Computes where a window's client area should go inside a screen area, and measures the frame
 * around a shown window so callers can pass it as the margin to keep free.
 */
#include "ui/window_place.h"

#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace pricewren {

QRect clientPlaceInside(const QRect& wanted, const QRect& area, const QMargins& frame,
                        const QSize& least) {
    if (area.contains(wanted.marginsAdded(frame)) && wanted.width() >= least.width() &&
        wanted.height() >= least.height()) {
        return wanted;
    }
    const QRect room = area.marginsRemoved(frame);
    // The size is bounded first to the room left inside the frame, then raised to `least`, then
    // bounded to the whole area: `least` may push the frame past the area, but the client area
    // never exceeds it.
    QSize size = wanted.size().boundedTo(room.size()).expandedTo(least);
    size = size.boundedTo(area.size());
    QPoint at = wanted.topLeft();
    at.setX(
        std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    at.setY(
        std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    return QRect(at, size);
}

QMargins shownFrameOf(const QWidget& window) {
    if (!window.isVisible()) {
        return {};
    }
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                   outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (frame.isNull()) {
        return frame;
    }
    const qreal ratio = window.windowHandle() != nullptr ? window.windowHandle()->devicePixelRatio()
                                                         : window.devicePixelRatioF();
    if (ratio != std::floor(ratio)) {
        frame += QMargins(1, 1, 1, 1);
    }
    return frame;
}

} // namespace pricewren
