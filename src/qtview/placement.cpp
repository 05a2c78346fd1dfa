/*
 * Computes window positions one axis at a time: placeTip picks a side of the pointer, then
 * placeInside clamps the result to the available area.
 */
#include "qtview/placement.h"

#include <algorithm>

namespace kliche::qtview {

namespace {

int placeAlong(int start, int length, int areaStart, int areaLength) {
    const int last = areaStart + areaLength - length;
    // The outer max wins when the length exceeds the area: 900 in 864 gives last = -36, so the
    // start becomes 0 and the title stays reachable.
    return std::max(areaStart, std::min(start, last));
}

} // namespace

QPoint placeInside(const QRect& frame, const QRect& available) {
    if (!available.isValid()) return frame.topLeft();
    return QPoint(placeAlong(frame.x(), frame.width(), available.x(), available.width()),
                  placeAlong(frame.y(), frame.height(), available.y(), available.height()));
}

QPoint placeTip(const QSize& size, const QPoint& pointer, const QRect& available) {
    QRect tip(QPoint(pointer.x() + 2, pointer.y() + kTipBelowPointer), size);
    if (available.isValid() && tip.bottom() > available.bottom())
        tip.moveBottom(pointer.y() - kTipAbovePointer);
    return placeInside(tip, available);
}

} // namespace kliche::qtview
