#include "ui/controls/IrrShape.h"

#include <algorithm>
#include <cmath>

namespace n640 {

namespace {

struct Span {
    double left;
    double right;
};

// Where the horizontal line at y crosses the outline: its leftmost and rightmost crossing.
Span SpanAt(const std::vector<Point>& corners, double y) {
    Span span{0, 0};
    bool found = false;
    for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const Point a = corners[j], b = corners[i];
        if (a.y == b.y || y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) continue;
        const double x = a.x + (y - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
        span = found ? Span{std::min(span.left, x), std::max(span.right, x)} : Span{x, x};
        found = true;
    }
    return span;
}

} // namespace

CIrrShape::CIrrShape(std::vector<Point> corners) : corners_(std::move(corners)) {
    if (corners_.empty()) {
        return;
    }
    box_ = {corners_[0].x, corners_[0].y, corners_[0].x, corners_[0].y};
    for (const Point& p : corners_) {
        box_.left = std::min(box_.left, p.x);
        box_.top = std::min(box_.top, p.y);
        box_.right = std::max(box_.right, p.x);
        box_.bottom = std::max(box_.bottom, p.y);
    }
}

std::vector<Point> CIrrShape::RelativeCorners() const {
    std::vector<Point> out;
    out.reserve(corners_.size());
    for (const Point& p : corners_) {
        out.push_back({p.x - box_.left, p.y - box_.top});
    }
    return out;
}

bool CIrrShape::Contains(Point page) const {
    if (!box_.Contains(page) || corners_.size() < 3) {
        return false;
    }
    // Crossing test at the pixel centre, in doubled coordinates to stay in integers.
    const long long px = 2LL * page.x + 1;
    const long long py = 2LL * page.y + 1;
    bool inside = false;
    for (size_t i = 0, j = corners_.size() - 1; i < corners_.size(); j = i++) {
        const long long xi = 2LL * corners_[i].x, yi = 2LL * corners_[i].y;
        const long long xj = 2LL * corners_[j].x, yj = 2LL * corners_[j].y;
        if ((yi > py) != (yj > py)) {
            // x of the edge at py, compared without division: px < xi + (py - yi)(xj - xi)/(yj - yi)
            const long long lhs = (px - xi) * (yj - yi);
            const long long rhs = (py - yi) * (xj - xi);
            if (yj > yi ? lhs < rhs : lhs > rhs) {
                inside = !inside;
            }
        }
    }
    return inside;
}

Point CIrrShape::CaptionOrigin(int textWidth, int textHeight) const {
    const int top = box_.top + (box_.Height() - textHeight) / 2;
    if (corners_.size() < 3) return {box_.left + (box_.Width() - textWidth) / 2, top};
    // The caption's first and last rows, at their pixel centres, kept on the outline. A convex
    // outline is narrowest over the band at one of these two rows on each side.
    const auto onOutline = [&](double y) {
        return std::clamp(y, static_cast<double>(box_.top), static_cast<double>(box_.bottom));
    };
    const Span first = SpanAt(corners_, onOutline(top + 0.5));
    const Span last = SpanAt(corners_, onOutline(top + textHeight - 0.5));
    const double left = std::max(first.left, last.left);
    const double right = std::min(first.right, last.right);
    return {static_cast<int>(std::floor((left + right - textWidth) / 2 + 0.5)), top};
}

} // namespace n640
