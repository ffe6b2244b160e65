/*
 * Table-driven checks of the button rules. They cover the order in which the bitmap button's looks
 * win, toggling on press, SetBtnCheck's change report, how a latched button follows its highlight,
 * and how far FittingCaptionHeight shrinks a caption and which heights it measures.
 */
#include "ui/controls/ButtonLook.h"

#include <gtest/gtest.h>

#include <vector>

namespace n640 {
namespace {

TEST(BitmapBtnLook, ChoosesPictureAndCaptionColourByPriority) {
    struct Case {
        const char* name;
        BitmapBtnState s;
        bool pressed;
        bool enabled;
        BtnLook look;
        Colour text;
    };
    BitmapBtnState plain;
    BitmapBtnState hovering;
    hovering.hovering = true;
    // A copy of the hovering state that differs only in hoverLooks, so the two cases isolate that
    // one flag.
    BitmapBtnState hoverOff = hovering;
    hoverOff.hoverLooks = false;
    BitmapBtnState checked;
    checked.checkMode = true;
    checked.checked = true;
    BitmapBtnState checkModeUnchecked;
    checkModeUnchecked.checkMode = true;
    // Both alternative flags are set, so one state covers the alt normal and the alt pressed
    // cases.
    BitmapBtnState alt;
    alt.useAltNormal = true;
    alt.useAltPressed = true;
    const Case cases[] = {
        {"normal", plain, false, true, BtnLook::Normal, kCaptionNormal},
        {"pressed by the system", plain, true, true, BtnLook::Pressed, kCaptionPressed},
        {"hover", hovering, false, true, BtnLook::Hover, kCaptionHover},
        {"hover looks switched off", hoverOff, false, true, BtnLook::Normal, kCaptionNormal},
        {"disabled", plain, false, false, BtnLook::Disabled, kCaptionDisabled},
        {"disabled but hovered shows hover", hovering, false, false, BtnLook::Hover, kCaptionHover},
        {"checked is down without a press", checked, false, true, BtnLook::Pressed, kCaptionPressed},
        {"check mode ignores the system press", checkModeUnchecked, true, true, BtnLook::Normal, kCaptionNormal},
        {"alternative normal", alt, false, true, BtnLook::AltNormal, kCaptionNormal},
        {"alternative pressed", alt, true, true, BtnLook::AltPressed, kCaptionPressed},
    };
    // The case name goes with each failure, so a broken priority names the row that caught it.
    for (const Case& c : cases) {
        const LookChoice got = ChooseBitmapBtnLook(c.s, c.pressed, c.enabled);
        EXPECT_EQ(got.look, c.look) << c.name;
        EXPECT_EQ(got.text, c.text) << c.name;
    }
}

TEST(BitmapBtnLook, PressTogglesOnlyWhenAskedAndSetCheckReportsChanges) {
    BitmapBtnState s;
    s.checkMode = true;
    // With toggleOnPress off, a press changes nothing even in check mode.
    EXPECT_FALSE(PressBitmapBtn(s));
    EXPECT_FALSE(s.checked);
    s.toggleOnPress = true;
    EXPECT_TRUE(PressBitmapBtn(s));
    EXPECT_TRUE(s.checked);
    // A second press flips the state back, showing that it toggles and does not just set.
    EXPECT_TRUE(PressBitmapBtn(s));
    EXPECT_FALSE(s.checked);

    // SetBtnCheck reports true only when the value differs, so a repeated call asks for no redraw.
    EXPECT_FALSE(SetBtnCheck(s, false));  // same state: no redraw
    EXPECT_TRUE(SetBtnCheck(s, true));
    EXPECT_FALSE(SetBtnCheck(s, true));
}

TEST(IrrButtonLook, LatchedFollowsHighlightAndIgnoresDisabled) {
    IrrBtnState s;
    s.latched = true;
    // Latched but not highlighted shows normal even while pressed.
    EXPECT_EQ(ChooseIrrButtonLook(s, true, true).look, BtnLook::Normal);  // the press does not show
    s.highlighted = true;
    // Highlighted wins even when disabled and not pressed.
    EXPECT_EQ(ChooseIrrButtonLook(s, false, false).look, BtnLook::Pressed);
    s.highlighted = false;
    s.hovering = true;
    // Hover still shows while disabled, because a latched button never reaches the disabled
    // branch.
    EXPECT_EQ(ChooseIrrButtonLook(s, false, false).look, BtnLook::Hover);

    IrrBtnState free;
    EXPECT_EQ(ChooseIrrButtonLook(free, true, true).look, BtnLook::Pressed);
    // A free button that is pressed but disabled shows disabled, because disabled is checked
    // before the press.
    EXPECT_EQ(ChooseIrrButtonLook(free, true, false).look, BtnLook::Disabled);
    free.hovering = true;
    const LookChoice hover = ChooseIrrButtonLook(free, false, true);
    EXPECT_EQ(hover.look, BtnLook::Hover);
    EXPECT_EQ(hover.text, kCaptionHover);
}

TEST(BitmapBtnLook, CaptionFontShrinksOnlyAsFarAsNeeded) {
    // A caption 7 pixels wide per unit of font height, measured at each height asked for.
    std::vector<int> asked;
    // Recording each height asked for shows that the search stops at the first height that fits.
    const auto width = [&](int h) {
        asked.push_back(h);
        return 7 * h;
    };
    EXPECT_EQ(FittingCaptionHeight(14, 11, 98, width), 14);  // 98 fits at once
    EXPECT_EQ(asked, std::vector<int>{14});
    EXPECT_EQ(FittingCaptionHeight(14, 11, 97, width), 13);  // "Key combination" in a chooser tab
    EXPECT_EQ(FittingCaptionHeight(14, 11, 84, width), 12);
    asked.clear();
    // No height from 14 to 12 fits in 40, so 11 is returned, and the asked list shows that 11
    // itself is never measured.
    EXPECT_EQ(FittingCaptionHeight(14, 11, 40, width), 11);  // too long at any height: the smallest
    EXPECT_EQ(asked, (std::vector<int>{14, 13, 12}));
    // With preferred equal to smallest, the loop never runs and the width is not even measured.
    EXPECT_EQ(FittingCaptionHeight(20, 20, 10, width), 20);  // nothing to shrink to
}

} // namespace
} // namespace n640
