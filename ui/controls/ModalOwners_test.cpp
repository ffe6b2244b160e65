#include "ui/controls/ModalOwners.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

WindowRef Win(uintptr_t n) { return reinterpret_cast<WindowRef>(n); }

// The progress dialog over the main window, a failure box over the same window while the dialog
// still runs: the window stays disabled until the box (the last one) closes, whichever closes first.
TEST(ModalOwners, NestedLoopsEnableTheOwnerOnlyWhenTheLastOneCloses) {
    for (bool boxClosesFirst : {false, true}) {
        CModalOwners owners;
        EXPECT_TRUE(owners.Open(Win(1), true));    // the dialog disables the window
        EXPECT_FALSE(owners.Open(Win(1), false));  // the box finds it disabled
        EXPECT_EQ(owners.Count(Win(1)), 2);
        EXPECT_FALSE(owners.Close(Win(1))) << boxClosesFirst;
        EXPECT_TRUE(owners.Close(Win(1))) << boxClosesFirst;
        EXPECT_EQ(owners.Count(Win(1)), 0);
        // Closed once more (a stray end): nothing to enable.
        EXPECT_FALSE(owners.Close(Win(1)));
    }
}

TEST(ModalOwners, AnOwnerDisabledForAnotherReasonStaysDisabledAndOwnersAreCountedApart) {
    CModalOwners owners;
    EXPECT_FALSE(owners.Open(Win(1), false));  // shut-down disabled it before the box opened
    EXPECT_TRUE(owners.Open(Win(2), true));
    EXPECT_TRUE(owners.Close(Win(2)));
    EXPECT_FALSE(owners.Close(Win(1)));

    // Without an owner nothing is recorded.
    EXPECT_FALSE(owners.Open(nullptr, true));
    EXPECT_FALSE(owners.Close(nullptr));
    EXPECT_EQ(owners.Count(nullptr), 0);
}

} // namespace
} // namespace n640
