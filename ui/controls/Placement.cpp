/*
 * Places windows inside a work area by clamping each axis on its own. CentredIn and CornerIn
 * compute a start point and pass it to ClampedInto.
 */
#include "ui/controls/Placement.h"

#include <algorithm>

namespace n640 {

namespace {

int Clamp(int at, int size, int low, int high, bool keepHighEdge) {
    // An oversized window keeps the right edge on x and the top edge on y; for example, 400 wide
    // in [0, 330) gives x = -70.
    if (size > high - low) return keepHighEdge ? high - size : low;
    return std::clamp(at, low, high - size);
}

} // namespace

Point ClampedInto(const Rect& area, Point topLeft, int width, int height) {
    return {Clamp(topLeft.x, width, area.left, area.right, true), Clamp(topLeft.y, height, area.top, area.bottom, false)};
}

Point CentredIn(const Rect& area, int width, int height) {
    return ClampedInto(area, {area.left + (area.Width() - width) / 2, area.top + (area.Height() - height) / 2}, width,
                       height);
}

Point CornerIn(const Rect& area, int width, int height) {
    return ClampedInto(area, {area.right - width - 10, area.bottom - height}, width, height);
}

} // namespace n640
