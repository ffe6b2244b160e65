/*
 * Decides a button's picture and caption colour from plain state structs, and makes the small
 * state changes of pressing and checking. Callers draw whatever look is returned and redraw when a
 * change function reports true.
 */
#include "ui/controls/ButtonLook.h"

namespace n640 {

LookChoice ChooseBitmapBtnLook(const BitmapBtnState& s, bool systemPressed, bool enabled) {
    // In check mode the checked flag alone decides down, and a system press is ignored.
    const bool down = s.checkMode ? s.checked : systemPressed;
    if (down) {
        return {s.useAltPressed ? BtnLook::AltPressed : BtnLook::Pressed, s.pressedText};
    }
    if (s.hovering && s.hoverLooks) {
        return {BtnLook::Hover, s.hoverText};
    }
    if (!enabled) {
        // The disabled colour is a fixed constant, not one of the state's own colours.
        return {BtnLook::Disabled, kCaptionDisabled};
    }
    return {s.useAltNormal ? BtnLook::AltNormal : BtnLook::Normal, s.normalText};
}

bool PressBitmapBtn(BitmapBtnState& s) {
    if (!s.toggleOnPress) {
        return false;
    }
    s.checked = !s.checked;
    return true;
}

bool SetBtnCheck(BitmapBtnState& s, bool checked) {
    if (s.checked == checked) {
        return false;
    }
    s.checked = checked;
    return true;
}

LookChoice ChooseIrrButtonLook(const IrrBtnState& s, bool pressed, bool enabled) {
    bool down;
    // A latched button ignores both enabled and the mouse press, so a disabled latched button can
    // still show pressed or hover.
    if (s.latched) {
        down = s.highlighted;
    } else {
        if (!enabled) {
            // The disabled look keeps the normal caption colour here, unlike the bitmap button.
            return {BtnLook::Disabled, s.normalText};
        }
        down = pressed;
    }
    if (down) {
        return {BtnLook::Pressed, s.pressedText};
    }
    if (s.hovering) {
        return {BtnLook::Hover, s.hoverText};
    }
    return {BtnLook::Normal, s.normalText};
}

// The loop measures from preferred down to smallest + 1 and returns smallest without measuring it.
// With 7 pixels per unit of height and 97 available, 14 gives 98 (too wide) and 13 gives 91, so
// the result is 13. When preferred is not above smallest, widthAt is never called.
int FittingCaptionHeight(int preferred, int smallest, int available, const std::function<int(int)>& widthAt) {
    for (int h = preferred; h > smallest; --h) {
        if (widthAt(h) <= available) return h;
    }
    return smallest;
}

} // namespace n640
