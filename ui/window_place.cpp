#include "ui/window_place.h"

#include <algorithm>

namespace pricewren {

QRect clientPlaceInside(const QRect& wanted, const QRect& area, const QMargins& frame,
                        const QSize& least) {
    if (area.contains(wanted) && wanted.width() >= least.width() &&
        wanted.height() >= least.height()) {
        return wanted;
    }
    const QRect room = area.marginsRemoved(frame);
    QSize size = wanted.size().boundedTo(room.size()).expandedTo(least);
    size = size.boundedTo(area.size());
    QPoint at = wanted.topLeft();
    at.setX(
        std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    at.setY(
        std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    return QRect(at, size);
}

} // namespace pricewren
