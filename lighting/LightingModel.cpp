/*
 * Implements the lighting page's rules over a ProfileImage's settings, with a LightingPageState
 * for the page's own values and a LightingView for everything drawn. RefreshLighting rebuilds the
 * view from the profile in three steps. ShowMode applies the mode table, then the edited colour's
 * components are loaded or cleared, then swatch, slider and button values are filled in. Each
 * click handler in CLightingModel writes its rule into the profile or the page state and then
 * calls Refresh. Slider moves and wheel presses instead patch the profile and the view in place
 * without a full refresh.
 */
#include "lighting/LightingModel.h"

#include <algorithm>
#include <string>

#include "config/MouseFacts.h"

namespace n640 {
namespace {

// Only slots 0..3 index colours, swatchIndex and colourFromSliders; kNoColourSlot (4) and any
// other value fail, which is what guards every array access below.
bool IsColourSlot(int slot) { return slot >= 0 && slot < kColourSlotCount; }

// std::to_string yields only ASCII digits and a minus sign, so widening each char to char16_t
// keeps the text exact, e.g. 200 becomes u"200".
std::u16string Decimal(int value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// Reads the component values from the state, not the view, so the components must already have
// been set by SetComponents or by a slider move.
void ShowComponentTexts(const LightingPageState& state, LightingView& view) {
    view.redText = Decimal(state.red);
    view.greenText = Decimal(state.green);
    view.blueText = Decimal(state.blue);
}

// Splits a 0x00BBGGRR colour into its three bytes and keeps the state values and the slider
// positions equal; e.g. 0x00C8070F gives red 15, green 7, blue 200.
void SetComponents(LightingPageState& state, LightingView& view, LedColour colour) {
    state.red = RedOf(colour);
    state.green = GreenOf(colour);
    state.blue = BlueOf(colour);
    view.redPos = state.red;
    view.greenPos = state.green;
    view.bluePos = state.blue;
}

// The mode-dependent part: pressed mode button, enabled sliders and controls, the edited colour.
void ShowMode(const ProfileSettingsTail& s, LightingPageState& state, LightingView& view) {
    const int mode = s.lightMode;
    // A mode outside 1..6 returns before anything is written, so the pressed button, the enabled
    // flags, colourEditing and currentSlot all keep what the previous refresh left.
    if (mode < 1 || mode > kLightModeCount) return;
    const bool own = s.ownColours == 1;
    view.modePressed = {};
    view.modePressed[static_cast<size_t>(mode - 1)] = true;
    view.brightnessEnabled = mode == kLightSteady;
    view.breathSpeedEnabled = mode == kLightBreathing;
    // The cycle speed slider is only active for the built-in cycle; with own colours ticked it is
    // disabled while the cycle buttons stay enabled.
    view.cycleSpeedEnabled = mode == kLightCycle && s.ownColours == 0;
    view.cycleControlsEnabled = mode == kLightCycle;
    switch (mode) {
    case kLightSteady:
    case kLightBreathing:
        state.currentSlot = kSingleColourSlot;
        view.colourEditing = true;
        break;
    case kLightCycle:
        if (own) {
            // With own colours, a cycle slot 0..2 chosen earlier survives the refresh, while the
            // single-colour slot or no slot moves to the first cycle colour.
            if (state.currentSlot == kSingleColourSlot || state.currentSlot == kNoColourSlot) state.currentSlot = 0;
        } else {
            state.currentSlot = kNoColourSlot;
        }
        view.colourEditing = own;
        break;
    default:
        state.currentSlot = kNoColourSlot;
        view.colourEditing = false;
        break;
    }
}

} // namespace

// Compares the point's centre against the ellipse equation, scaled by w*w*h*h. With w = 120 and h
// = 119, x = 771, y = 323 gives dx = -119 and dy = 0, so 119²·119² ≤ 120²·119² and the point is
// inside. At x = 770, dx = -121 and the point is outside.
bool InsideWheel(int x, int y) {
    // Pixel centres against the ellipse, in doubled coordinates so everything stays integral.
    const int64_t w = kWheelBounds.right - kWheelBounds.left;
    const int64_t h = kWheelBounds.bottom - kWheelBounds.top;
    const int64_t dx = 2 * int64_t{x} + 1 - (kWheelBounds.left + kWheelBounds.right);
    const int64_t dy = 2 * int64_t{y} + 1 - (kWheelBounds.top + kWheelBounds.bottom);
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

void RefreshLighting(ProfileImage& image, LightingPageState& state, LightingView& view) {
    ProfileSettingsTail& s = image.settings;

    ShowMode(s, state, view);
    // The wheel accepts colours exactly when ShowMode left colour editing on.
    state.wheelEnabled = view.colourEditing;

    // Editing with a valid slot loads that slot's stored colour. Editing switched off clears the
    // slot and zeroes the components. Editing left on by an unknown mode with no valid slot leaves
    // the components as they were.
    if (view.colourEditing && IsColourSlot(state.currentSlot)) {
        view.swatchPressed = {};
        view.swatchesEnabled = true;
        SetComponents(state, view, s.colours[state.currentSlot]);
        view.colourSlidersEnabled = true;
    } else if (!view.colourEditing) {
        state.currentSlot = kNoColourSlot;
        view.swatchPressed = {};
        view.swatchesEnabled = false;
        SetComponents(state, view, 0);
        view.colourSlidersEnabled = false;
    }
    ShowComponentTexts(state, view);

    view.breathSpeedPos = s.breathSpeed;
    view.brightnessPos = s.brightness;
    view.cycleSpeedPos = CyclePositionOfSpeed(s.cycleSpeed);

    // Cleared again here so that a swatch ends up pressed only when the edited colour came from a
    // swatch, checked just below.
    view.swatchPressed = {};
    if (IsColourSlot(state.currentSlot) && s.colourFromSliders[state.currentSlot] == 0) {
        // A reference, so resetting a bad index to 0 is written back into the profile as well as
        // shown.
        int& index = s.swatchIndex[state.currentSlot];
        // Any index the table does not have (a negative one too) shows the first swatch.
        if (index < 0 || index > kMaxSwatchIndex) index = 0;
        view.swatchPressed[static_cast<size_t>(index)] = true;
        // The components come from the stored colour, not from the swatch table entry, so a stored
        // colour that differs from its swatch is still shown as stored.
        SetComponents(state, view, s.colours[state.currentSlot]);
        ShowComponentTexts(state, view);
    }

    view.ownColoursTicked = s.ownColours == 1;
    // All four buttons show the stored colours whatever the mode, including the ones whose
    // controls are disabled.
    for (int i = 0; i < kColourSlotCount; ++i) view.buttonColours[static_cast<size_t>(i)] = s.colours[i];
}

// An unknown mode returns before lightMode is stored or the page refreshed. For known modes the
// slot is chosen first, and ShowMode then checks it against the same table during Refresh.
void CLightingModel::ClickMode(int mode) {
    ProfileSettingsTail& s = image_->settings;
    switch (mode) {
    case kLightSteady:
    case kLightBreathing:
        state_.currentSlot = kSingleColourSlot;
        break;
    case kLightEffect3:
    case kLightEffect4:
    case kLightOff:
        state_.currentSlot = kNoColourSlot;
        break;
    case kLightCycle:
        state_.currentSlot = s.ownColours == 1 ? 0 : kNoColourSlot;
        break;
    default:
        return;
    }
    s.lightMode = mode;
    Refresh();
}

void CLightingModel::ClickOwnColours() {
    // The tick flag is flipped in the view and then stored as 1 or 0. Refresh then reapplies the
    // mode rules; in mode 5, ticking moves the edited slot to the first cycle colour.
    view_.ownColoursTicked = !view_.ownColoursTicked;
    image_->settings.ownColours = view_.ownColoursTicked ? 1 : 0;
    Refresh();
}

void CLightingModel::ClickCycleColour(int index) {
    if (index < 0 || index > 2) return;
    // The chosen slot only survives Refresh in mode 5 with own colours ticked; in every other mode
    // ShowMode overwrites it with 3 or 4.
    state_.currentSlot = index;
    Refresh();
}

void CLightingModel::ClickSwatch(int k) {
    // A swatch out of range or a click with no edited colour writes nothing, but the page is still
    // refreshed.
    if (k >= 0 && k < kSwatchCount && IsColourSlot(state_.currentSlot)) {
        ProfileSettingsTail& s = image_->settings;
        s.colours[state_.currentSlot] = kSwatchColours[static_cast<size_t>(k)];
        s.swatchIndex[state_.currentSlot] = k;
        // Marks the colour as taken from a swatch, so the next refresh presses swatch k.
        s.colourFromSliders[state_.currentSlot] = 0;
    }
    Refresh();
}

void CLightingModel::SliderMoved(int sliderId, int position) {
    ProfileSettingsTail& s = image_->settings;
    switch (sliderId) {
    case kSliderRed:
    case kSliderGreen:
    case kSliderBlue: {
        // A component is one byte of the colour: a position outside 0..255 must not reach the
        // neighbouring components.
        const int value = std::clamp(position, 0, 255);
        // Red, green and blue ids are consecutive, giving shifts of 0, 8 and 16 that match the
        // 0x00BBGGRR layout; e.g. green at 300 clamps to 255 and replaces bits 8..15 with 0xFF.
        const int shift = 8 * (sliderId - kSliderRed);
        (sliderId == kSliderRed ? state_.red : sliderId == kSliderGreen ? state_.green : state_.blue) = value;
        (sliderId == kSliderRed ? view_.redPos : sliderId == kSliderGreen ? view_.greenPos : view_.bluePos) = value;
        // With no colour being edited, only the displayed value and slider position move; the
        // profile stays untouched.
        if (!IsColourSlot(state_.currentSlot)) return;
        LedColour& colour = s.colours[state_.currentSlot];
        colour = (colour & ~(LedColour{0xFF} << shift)) | (static_cast<LedColour>(value) << shift);
        view_.buttonColours[static_cast<size_t>(state_.currentSlot)] = colour;
        s.colourFromSliders[state_.currentSlot] = 1;
        ShowComponentTexts(state_, view_);
        // The colour now counts as slider-made, so no swatch stays pressed; no full refresh
        // follows.
        view_.swatchPressed = {};
        return;
    }
    case kSliderBrightness:
        s.brightness = position;
        view_.brightnessPos = position;
        return;
    case kSliderBreathSpeed:
        s.breathSpeed = position;
        view_.breathSpeedPos = position;
        return;
    case kSliderCycleSpeed:
        // The cycle speed is stored in its converted form, while the view keeps the raw position;
        // per the tests, position 3 is stored as 6.
        s.cycleSpeed = CycleSpeedOfPosition(position);
        view_.cycleSpeedPos = position;
        return;
    default:
        return;
    }
}

bool CLightingModel::WheelPress(int x, int y, LedColour shown) {
    // Any point inside the wheel returns true, even when nothing is taken, so the caller keeps the
    // cross cursor.
    if (!InsideWheel(x, y)) return false;
    if (!state_.wheelEnabled || !IsColourSlot(state_.currentSlot)) return true;
    ProfileSettingsTail& s = image_->settings;
    // The top byte of the shown colour is dropped, e.g. 0xFF336699 becomes 0x00336699.
    const LedColour colour = shown & 0x00FFFFFF;
    // Flagged as not from a swatch, so the next refresh presses no swatch.
    s.colourFromSliders[state_.currentSlot] = 1;
    s.colours[state_.currentSlot] = colour;
    SetComponents(state_, view_, colour);
    ShowComponentTexts(state_, view_);
    view_.buttonColours[static_cast<size_t>(state_.currentSlot)] = colour;
    // The colour no longer comes from a swatch, as after a slider move.
    view_.swatchPressed = {};
    return true;
}

} // namespace n640
