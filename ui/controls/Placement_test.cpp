#include "ui/controls/Placement.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

// A 1920 x 1080 monitor left of the primary one, its taskbar at the bottom.
constexpr Rect kLeftSecondary{-1920, 0, 0, 1040};
// A 1280 x 1024 monitor above and left of the primary one, its taskbar on the left.
constexpr Rect kAboveLeft{-1240, -1024, 0, 0};

TEST(Placement, BoxesGoOnTheWorkAreaOfTheirMonitor) {
    struct Case {
        const char* what;
        Rect area;
        Point centred;  // 330 x 170 message box, and the progress dialog
        Point corner;   // 330 x 170 countdown box
    };
    const Case cases[] = {
        {"primary", {0, 0, 1280, 1024}, {475, 427}, {940, 854}},
        {"left of the primary", kLeftSecondary, {-1125, 435}, {-340, 870}},
        {"above and left", kAboveLeft, {-785, -597}, {-340, -170}},
        {"taskbar on top", {0, 40, 1280, 1024}, {475, 447}, {940, 854}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CentredIn(c.area, 330, 170), c.centred) << c.what;
        EXPECT_EQ(CornerIn(c.area, 330, 170), c.corner) << c.what;
    }
    EXPECT_EQ(CentredIn(kLeftSecondary, 960, 640), (Point{-1440, 200}));
}

TEST(Placement, AWindowIsMovedIntoTheAreaWithoutChangingWhatFits) {
    struct Case {
        Point from;
        Point to;
    };
    const Case cases[] = {
        {{-1500, 100}, {-1500, 100}},   // inside: stays
        {{-2000, -50}, {-1920, 0}},     // off the left and top edges
        {{-200, 900}, {-960, 400}},     // across the right edge onto the primary, and below
        {{500, 500}, {-960, 400}},      // wholly on another monitor
    };
    for (const Case& c : cases) EXPECT_EQ(ClampedInto(kLeftSecondary, c.from, 960, 640), c.to);
    // A box as large as the area fills it exactly.
    EXPECT_EQ(CornerIn(Rect{-100, -50, 230, 120}, 330, 170), (Point{-100, -50}));
}

} // namespace
} // namespace n640
