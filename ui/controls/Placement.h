#pragma once
// Where the program's top-level windows go on a monitor: the work area (the monitor without its
// taskbars) of the monitor the window or its owner is on, in screen coordinates, which are
// negative on a monitor left of or above the primary one.

#include "ui/controls/Geometry.h"

namespace n640 {

// The top-left corner that keeps a width x height window starting at topLeft inside the area.
// A window wider than the area keeps its right edge in it (the hide and minimise buttons sit in
// the top-right corner), one taller than the area keeps its top edge in it.
Point ClampedInto(const Rect& area, Point topLeft, int width, int height);

// Centred in the area, then kept inside it: the main window at start, message boxes, the
// progress dialog.
Point CentredIn(const Rect& area, int width, int height);

// The countdown box: 10 pixels left of the area's right edge, its bottom on the area's bottom.
Point CornerIn(const Rect& area, int width, int height);

} // namespace n640
