#include "ui/controls/IrrShape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

namespace n640 {
namespace {

// Tab 1 of the main window: a quadrilateral with a slanted right edge.
const CIrrShape kTab1({{30, 85}, {189, 85}, {210, 121}, {30, 121}});

TEST(IrrShape, BoxCentreAndRelativeCorners) {
    EXPECT_EQ(kTab1.Box(), (Rect{30, 85, 210, 121}));
    EXPECT_EQ(kTab1.Centre(), (Point{120, 103}));
    const std::vector<Point> rel = kTab1.RelativeCorners();
    ASSERT_EQ(rel.size(), 4u);
    EXPECT_EQ(rel[0], (Point{0, 0}));
    EXPECT_EQ(rel[2], (Point{180, 36}));
}

TEST(IrrShape, HitTestFollowsTheOutlineNotTheBox) {
    struct Case {
        Point p;
        bool inside;
    };
    const Case cases[] = {
        {{30, 85}, true},     // top-left corner pixel
        {{100, 100}, true},
        {{188, 86}, true},    // just inside the slant near its top
        {{205, 90}, false},   // in the box, right of the slanted edge
        {{209, 120}, true},   // bottom of the slant reaches further right
        {{29, 100}, false},   // left of the box
        {{100, 121}, false},  // bottom edge is exclusive
        {{210, 120}, false},  // right edge is exclusive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kTab1.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(kTab1.ContainsRelative({175, 5}), kTab1.Contains({205, 90}));
}

// The main settings page's seven input cells: the left one with an upright left side, the others
// slanted on both sides.
const CIrrShape kInputCells[] = {
    CIrrShape({{19, 408}, {127, 408}, {95, 441}, {19, 441}}),
    CIrrShape({{130, 408}, {214, 408}, {182, 441}, {98, 441}}),
    CIrrShape({{218, 408}, {302, 408}, {270, 441}, {186, 441}}),
    CIrrShape({{306, 408}, {389, 408}, {357, 441}, {274, 441}}),
    CIrrShape({{393, 408}, {476, 408}, {444, 441}, {361, 441}}),
    CIrrShape({{481, 408}, {581, 408}, {549, 441}, {449, 441}}),
    CIrrShape({{586, 408}, {692, 408}, {660, 441}, {554, 441}}),
};

TEST(IrrShape, CaptionSitsBetweenTheSlantsWhereTheTextIs) {
    struct Case {
        const char* name;
        const CIrrShape& shape;
        int width, height;
        Point origin;
    };
    // Worked by hand: rows 416..431 of a 40-pixel caption see the middle cell between x 121.8 (the
    // left slant at the first row) and 191.2 (the right slant at the last row): middle 156.5.
    const Case cases[] = {
        {"Middle in the middle cell", kInputCells[1], 40, 16, {136, 416}},
        {"Click beside the upright side", kInputCells[0], 30, 16, {47, 416}},
        {"taller text, band reaches further", kInputCells[1], 40, 20, {136, 414}},
        {"tab 1, slanted on the right only", kTab1, 50, 14, {88, 96}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shape.CaptionOrigin(c.width, c.height), c.origin) << c.name;
}

TEST(IrrShape, CaptionKeepsEqualRoomToBothSlants) {
    // For every cell and caption width that fits: each corner pixel of the caption is inside the
    // outline, and the free pixels left of its first row and right of its last row (where the
    // slants come nearest) differ by at most one.
    const int height = 16;
    for (size_t i = 0; i < std::size(kInputCells); ++i) {
        const CIrrShape& cell = kInputCells[i];
        for (int width = 10; width <= 60; width += 5) {
            const Point at = cell.CaptionOrigin(width, height);
            const int lastX = at.x + width - 1, lastY = at.y + height - 1;
            for (Point p : {at, Point{lastX, at.y}, Point{at.x, lastY}, Point{lastX, lastY}})
                EXPECT_TRUE(cell.Contains(p)) << "cell " << i << " width " << width << " at " << p.x << "," << p.y;
            int roomLeft = 0, roomRight = 0;
            while (cell.Contains({at.x - roomLeft - 1, at.y})) ++roomLeft;
            while (cell.Contains({lastX + roomRight + 1, lastY})) ++roomRight;
            EXPECT_LE(std::abs(roomLeft - roomRight), 1) << "cell " << i << " width " << width << ": " << roomLeft
                                                         << " left, " << roomRight << " right";
        }
    }
}

TEST(IrrShape, DegenerateOutlinesContainNothing) {
    EXPECT_FALSE(CIrrShape().Contains({0, 0}));
    EXPECT_FALSE(CIrrShape({{0, 0}, {10, 10}}).Contains({5, 5}));
}

} // namespace
} // namespace n640
