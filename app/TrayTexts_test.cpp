#include "app/TrayTexts.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

TEST(TrayTexts, RunningBalloonFollowsTheLanguageAndFitsTheNotificationArea) {
    const BalloonText english = RunningBalloon(false);
    const BalloonText chinese = RunningBalloon(true);
    EXPECT_EQ(english.title, u"N640 driver is running");
    EXPECT_EQ(chinese.title, u"N640 驱动程序正在运行");
    // What the icon does, in each language: double-click opens the window, the menu has Exit.
    EXPECT_NE(english.body.find(u"Double-click this icon to open the settings window"), std::u16string::npos);
    EXPECT_NE(chinese.body.find(u"双击此图标打开设置窗口"), std::u16string::npos);
    for (const BalloonText& t : {english, chinese}) {
        EXPECT_NE(t.body.find(u"Exit"), std::u16string::npos);
        // Longer texts would be cut off by the notification area.
        EXPECT_LE(t.title.size(), kBalloonTitleMax);
        EXPECT_LE(t.body.size(), kBalloonBodyMax);
    }
}

} // namespace
} // namespace n640
