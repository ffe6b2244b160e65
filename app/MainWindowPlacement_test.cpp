#include <gtest/gtest.h>

#include "app/MainWindowModel.h"
#include "ui/controls/Placement.h"

namespace n640 {
namespace {

// 1366 x 768 at 125 %: the program is not DPI-aware, so it sees 1093 x 614 and a work area
// 582 high above a 40-pixel taskbar; the 960 x 640 main window is taller than that.
constexpr Rect kSmallScaled{0, 0, 1093, 582};

TEST(Placement, MainWindowKeepsItsTopAndItsButtonsOnASmallScaledScreen) {
    const Point at = CentredIn(kSmallScaled, 960, 640);
    EXPECT_EQ(at, (Point{66, 0}));
    // The hide and minimise buttons are on the screen, where a click reaches them.
    const Rect hide{at.x + kHideRect.left, at.y + kHideRect.top, at.x + kHideRect.right, at.y + kHideRect.bottom};
    const Rect minimise{at.x + kMinimiseRect.left, at.y + kMinimiseRect.top, at.x + kMinimiseRect.right,
                        at.y + kMinimiseRect.bottom};
    for (const Rect& r : {hide, minimise}) {
        EXPECT_GE(r.left, kSmallScaled.left);
        EXPECT_GE(r.top, kSmallScaled.top);
        EXPECT_LE(r.right, kSmallScaled.right);
        EXPECT_LE(r.bottom, kSmallScaled.bottom);
    }
    // Narrower than the window too: the right edge, with those buttons, stays on the screen.
    EXPECT_EQ(CentredIn(Rect{0, 0, 800, 560}, 960, 640), (Point{-160, 0}));
}

} // namespace
} // namespace n640
