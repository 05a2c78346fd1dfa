#pragma once
// Where a window goes on the screen: at its designed place whenever it fits there,
// otherwise moved the least distance that puts its frame wholly inside the screen's
// available area (a large scale factor or a small screen), its top-left corner
// first when it is larger than the area.

#include <QPoint>
#include <QRect>

namespace kliche::qtview {

QPoint placeInside(const QRect& frame, const QRect& available);

} // namespace kliche::qtview
