/*
 * Checks the countdown's sequence of ticks and the language and mode tables against fixed expected
 * values.
 */
#include "ui/controls/InfoBoxModel.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

TEST(InfoCountdown, CountsFiveToOneThenClosesShowingZero) {
    CInfoCountdown c;
    c.Start();
    EXPECT_EQ(InfoCountdownText(false, c.Remaining()), u"OK (5s)");
    const int expectedShown[] = {5, 4, 3, 2, 1};
    for (int shown : expectedShown) {
        // OnTick reports the count before decrementing it, so these five ticks show 5 down to 1
        // while Remaining falls to 0.
        const CInfoCountdown::Tick t = c.OnTick();
        EXPECT_FALSE(t.close);
        EXPECT_EQ(t.shown, shown);
    }
    // Close is set only once the remaining count has reached 0, which is the case on the sixth
    // tick.
    const CInfoCountdown::Tick last = c.OnTick();  // sixth tick, about six seconds after opening
    EXPECT_TRUE(last.close);
    EXPECT_EQ(last.shown, 0);
    EXPECT_EQ(InfoCountdownText(true, last.shown), u"确定 (0s)");
    // A restart (the next notice) counts from five again.
    c.Start();
    EXPECT_FALSE(c.OnTick().close);
}

TEST(InfoBox, TextsAndSkinsFollowLanguageAndMode) {
    EXPECT_EQ(InfoCaption(true), u"提示");
    EXPECT_EQ(InfoCaption(false), u"Tips");
    EXPECT_EQ(InfoOkText(true), u"确定");
    EXPECT_EQ(InfoCancelText(false), u"Cancel");
    EXPECT_EQ(InfoCountdownText(false, 12), u"OK (12s)");
    // A negative count still prints its sign.
    EXPECT_EQ(InfoCountdownText(false, -1), u"OK (-1s)");
    EXPECT_EQ(InfoSkinFor(true).normal, 1006);
    EXPECT_EQ(InfoSkinFor(true).pressed, 1004);
    EXPECT_EQ(InfoSkinFor(false).hover, 1009);
}

} // namespace
} // namespace n640
