#pragma once
// Where a window goes on the screen: at its designed place whenever it fits there,
// otherwise moved the least distance that puts its frame wholly inside the screen's
// available area (a large scale factor or a small screen), its top-left corner
// first when it is larger than the area. A tip goes below the mouse pointer, or above
// it where the screen ends first, and likewise stays wholly inside the available area.

#include <QPoint>
#include <QRect>

namespace kliche::qtview {

QPoint placeInside(const QRect& frame, const QRect& available);

// Pixels from the pointer's hot spot to a tip below it (the height of a pointer) and to
// one above it.
inline constexpr int kTipBelowPointer = 16;
inline constexpr int kTipAbovePointer = 4;

// Where a tip of `size` goes for the pointer at `pointer`: below and a little to the
// right of it; above it when it would end below the available area there; overlapping
// the pointer, but still inside, only when it fits neither above nor below.
QPoint placeTip(const QSize& size, const QPoint& pointer, const QRect& available);

} // namespace kliche::qtview
