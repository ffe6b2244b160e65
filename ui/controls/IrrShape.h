#pragma once
// The outline of an irregular button: a polygon in page coordinates, its bounding box (which the
// button's window covers) and the hit test the button uses for hovering.

#include <vector>

#include "ui/controls/Geometry.h"

namespace n640 {

class CIrrShape {
public:
    CIrrShape() = default;
    explicit CIrrShape(std::vector<Point> corners);

    const std::vector<Point>& Corners() const { return corners_; }
    // Bounding box on the page, right and bottom exclusive like a region's box.
    const Rect& Box() const { return box_; }
    Point Centre() const { return {(box_.left + box_.right) / 2, (box_.top + box_.bottom) / 2}; }
    // The corners moved so that the box's top left is the origin (the button window's own view).
    std::vector<Point> RelativeCorners() const;

    // A point of the page is inside when it is in the box and in the polygon (even-odd rule,
    // sampled at the pixel's centre).
    bool Contains(Point page) const;
    // The same for a point in the button window's own coordinates.
    bool ContainsRelative(Point local) const { return Contains({local.x + box_.left, local.y + box_.top}); }

    // Where a caption of the given size starts (its top left, page coordinates) so that it sits in
    // the middle of the outline: vertically centred in the box, and horizontally centred in the
    // width the outline leaves free over the caption's whole height. In a slanted cell that is the
    // middle between the two slants where the text is, not the middle of the box. For convex
    // outlines, as every irregular button's is.
    Point CaptionOrigin(int textWidth, int textHeight) const;

private:
    std::vector<Point> corners_;
    Rect box_;
};

} // namespace n640
