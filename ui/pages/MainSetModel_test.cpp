/*
 * Drives CMainSetModel through refresh, clicks, entry checks and slider moves against a default
 * profile, and checks the stored profile fields and the View flags after each step. It also checks
 * the spot-highlight rule and the narrowed test rectangle case by case.
 */
#include "ui/pages/MainSetModel.h"

#include <gtest/gtest.h>

#include "functions/FunctionModel.h"

namespace n640 {
namespace {

// Each input gets its default type, so only inputs a test changes report as changed.
ProfileImage Profile(int wheelLines) {
    ProfileImage image = ZeroProfileImage();
    for (int i = 0; i < kInputCount; ++i) image.buttons[i].type = kDefaultTypes[static_cast<size_t>(i)];
    image.settings.wheelLines = wheelLines;
    image.settings.reportInterval = 1;
    return image;
}

TEST(MainSetModel, RefreshShowsTheWheelSetting) {
    CMainSetModel page;
    ProfileImage image = Profile(kWheelScreen);
    page.Refresh(image);
    MainSetView v = page.View(image);
    EXPECT_TRUE(v.screenOn);
    EXPECT_FALSE(v.linesOn);
    EXPECT_FALSE(v.entryEnabled);
    // Refresh turned "one screen" into the number 1, so the entry shows "1" even though it is
    // disabled.
    EXPECT_EQ(v.entryText, u"1");

    image = Profile(7);
    page.Refresh(image);
    v = page.View(image);
    EXPECT_TRUE(v.linesOn);
    EXPECT_TRUE(v.entryEnabled);
    EXPECT_EQ(v.entryText, u"7");

    // Lines chosen again after "one screen" take the entry's number.
    page.ClickScreen(image);
    EXPECT_EQ(image.settings.wheelLines, kWheelScreen);
    page.ClickLines(image);
    // ClickScreen left the page's number at 7, and ClickLines writes that number back.
    EXPECT_EQ(image.settings.wheelLines, 7);
}

TEST(MainSetModel, LinesUpAndDownStayWithinOneToThirty) {
    CMainSetModel page;
    ProfileImage image = Profile(29);
    page.Refresh(image);
    page.LinesUp(image);
    page.LinesUp(image);
    // 29 plus two steps would be 31. The clamp holds it at 30.
    EXPECT_EQ(image.settings.wheelLines, 30);
    image = Profile(2);
    page.Refresh(image);
    page.LinesDown(image);
    page.LinesDown(image);
    EXPECT_EQ(image.settings.wheelLines, 1);
    // The view's entry text follows the clamped number, not the two attempted steps.
    EXPECT_EQ(page.View(image).entryText, u"1");
}

TEST(MainSetModel, ScrollLinesEntryCheckSetsTheProfile) {
    struct Case {
        std::u16string_view text;
        std::u16string_view shown;
        int lines;
    };
    // Leading zeros are dropped ("007" gives 7). Values too large clamp to 30. An empty entry and
    // one of all zeros both give 1.
    for (const Case& c : {Case{u"007", u"7", 7}, Case{u"45", u"30", 30}, Case{u"", u"1", 1}, Case{u"000", u"1", 1},
                          Case{u"12", u"12", 12}}) {
        CMainSetModel page;
        ProfileImage image = Profile(3);
        page.Refresh(image);
        // The case text is narrowed character by character for the failure message, which works
        // for these ASCII inputs.
        EXPECT_EQ(page.CheckScrollLinesEntry(image, c.text), c.shown) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(image.settings.wheelLines, c.lines);
        EXPECT_EQ(page.LinesNumber(), c.lines);
    }
}

TEST(MainSetModel, ButtonsAndSlidersEditTheProfile) {
    CMainSetModel page;
    ProfileImage image = Profile(3);
    page.ClickRate(image, 0);
    EXPECT_EQ(image.settings.reportInterval, 8);
    EXPECT_EQ(page.View(image).rateOn, (std::array<bool, 4>{true, false, false, false}));
    // An interval matching none of the four rates leaves every rate flag off.
    image.settings.reportInterval = 3;   // none of the four
    EXPECT_EQ(page.View(image).rateOn, (std::array<bool, 4>{}));

    page.ClickPrecision(image);
    EXPECT_EQ(image.settings.enhancePrecision, 1);
    EXPECT_TRUE(page.View(image).precisionOn);
    page.ClickPrecision(image);
    EXPECT_EQ(image.settings.enhancePrecision, 0);

    page.SliderMoved(image, kPointerSpeedSliderId, 14);
    page.SliderMoved(image, kSensorSliderId, 30);
    // An id that lies between the two slider ids must change neither field.
    page.SliderMoved(image, 2561, 5);   // no slider of this page
    EXPECT_EQ(image.settings.pointerSpeed, 14);
    EXPECT_EQ(image.settings.sheightValue, 30);

    image.buttons[kInputBack].type = kTypeVolumeUp;
    const MainSetView v = page.View(image);
    EXPECT_TRUE(v.inputChanged[kInputBack]);
    EXPECT_FALSE(v.inputChanged[kInputForward]);
}

TEST(MainSetModel, SpotHighlightFollowsThePointerWhileTheWindowIsInFront) {
    struct Case {
        bool current, inside, front, next;
    };
    for (const Case& c : {Case{false, true, true, true}, Case{true, false, true, false}, Case{true, false, false, false},
                          Case{true, true, false, true}, Case{false, true, false, false}}) {
        EXPECT_EQ(NextSpotHighlight(c.current, c.inside, c.front), c.next)
            << c.current << c.inside << c.front;
    }
    // 19 + 17 = 36 and 127 - 17 = 110.
    const Rect r = SpotTestRect({19, 408, 127, 441});
    EXPECT_FALSE(r.Contains({35, 420}));
    EXPECT_TRUE(r.Contains({36, 420}));
    EXPECT_TRUE(r.Contains({109, 420}));
    // The left edge 36 counts as inside and the right edge 110 as outside.
    EXPECT_FALSE(r.Contains({110, 420}));
}

} // namespace
} // namespace n640
