#pragma once
// The one point and rectangle of the program: page pixels, window positions, the shapes of the
// controls and every layout table use these two.

namespace n640 {

struct Point {
    int x;
    int y;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr Rect Inflated(int by) const { return {left - by, top - by, right + by, bottom + by}; }
    bool operator==(const Rect&) const = default;
};

} // namespace n640
