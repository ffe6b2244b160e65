/*
 * Hosts a CLightingModel as a Win32 page over the profile held by the store. CreatePage builds the
 * model, the base page and the controls, then wires each button and slider to a model call
 * followed by ShowModel. ShowModel copies the model's LightingView onto the controls. Refresh
 * reattaches the model to the store's current profile before rebuilding the view. Mouse messages
 * over the wheel ellipse switch to the cross cursor; a left press samples the pixel shown there
 * and hands it to the model.
 */
#include "lighting/win/DlgLEDSet.h"

#include <windowsx.h>

#include "config/MouseFacts.h"
#include "config/ProfileStore.h"
#include "ui/controls/win/PngHSlider.h"

namespace n640::win {
namespace {

constexpr int kTemplateId = 104;

// Control ids of the page's buttons and hint areas (the sliders and number fields have their own).
constexpr int kModeButton = 1000;          // + lighting mode 1..6
constexpr int kOwnColoursBox = 1010;
constexpr int kCycleColourButton = 1011;   // + 0..2
constexpr int kSingleColourButton = 1014;
constexpr int kSwatchButton = 1100;        // + swatch 0..25
constexpr int kLabel = 1200;               // + 0..4

// Indexed by colour slot: slots 0..2 map to the three cycle buttons and slot 3 to the
// single-colour button, matching LightingView::buttonColours.
constexpr int kColourButtons[kColourSlotCount] = {kCycleColourButton, kCycleColourButton + 1,
                                                  kCycleColourButton + 2, kSingleColourButton};

struct SliderRange {
    int id, min, max;
};
// Colour sliders span one byte each; the parameter sliders take their ranges from the shared
// settings ranges the tests also iterate.
constexpr SliderRange kSliders[] = {
    {kSliderRed, 0, 255},        {kSliderGreen, 0, 255},      {kSliderBlue, 0, 255},
    {kSliderBrightness, kBrightnessRange.min, kBrightnessRange.max},
    {kSliderBreathSpeed, kBreathSpeedRange.min, kBreathSpeedRange.max},
    {kSliderCycleSpeed, kCycleSpeedRange.min, kCycleSpeedRange.max},
};
constexpr int kFields[] = {kFieldRed, kFieldGreen, kFieldBlue};

// The field boxes drawn under the number fields in the sheets.
constexpr COLORREF kFieldColour = RGB(0x0A, 0x0C, 0x10);

using K = ControlKind;

// Swatch k at its place in both layouts.
constexpr ControlRow Swatch(int k) {
    // Both layouts come from SwatchRect, so the click areas and the tested rectangles stay the
    // same.
    return {.id = kSwatchButton + k, .en = SwatchRect(k, false), .zh = SwatchRect(k, true), .kind = K::Radio};
}

// One row per control with its English and Chinese rectangles, kind, tooltip key and hint number.
// The number fields and the first label give only an English rectangle.
constexpr ControlRow kControls[] = {
    {.id = kModeButton + 4, .en = {197, 28, 407, 47}, .zh = {197, 36, 309, 52},
     .kind = K::Radio, .tooltip = "str_ledspe", .hint = 26},
    {.id = kModeButton + 3, .en = {450, 26, 665, 46}, .zh = {368, 36, 481, 52},
     .kind = K::Radio, .tooltip = "str_led_apmbre", .hint = 27},
    {.id = kModeButton + 6, .en = {710, 28, 828, 46}, .zh = {557, 36, 638, 52},
     .kind = K::Radio, .tooltip = "str_led_off", .hint = 28},
    {.id = kModeButton + 2, .en = {196, 56, 286, 76}, .zh = {197, 63, 277, 78},
     .kind = K::Radio, .tooltip = "str_led_norbre", .hint = 29},
    {.id = kSliderBreathSpeed, .en = {570, 61, 714, 70}, .zh = {458, 67, 603, 75}, .kind = K::Slider, .hint = 76},
    {.id = kModeButton + 1, .en = {196, 86, 301, 104}, .zh = {197, 89, 278, 106},
     .kind = K::Radio, .tooltip = "str_led_brealways", .hint = 31},
    {.id = kSliderBrightness, .en = {570, 91, 713, 99}, .zh = {458, 92, 602, 101}, .kind = K::Slider, .hint = 32},
    {.id = kModeButton + 5, .en = {196, 117, 331, 131}, .zh = {197, 118, 278, 135},
     .kind = K::Radio, .tooltip = "str_led_symphony", .hint = 33},
    {.id = kOwnColoursBox, .en = {342, 112, 488, 137}, .zh = {326, 114, 405, 138}, .kind = K::Radio, .hint = 34},
    {.id = kCycleColourButton, .en = {516, 112, 542, 138}, .zh = {431, 114, 457, 140},
     .kind = K::Colour, .tooltip = "str_multicolor1", .hint = 77},
    {.id = kCycleColourButton + 1, .en = {549, 112, 575, 138}, .zh = {464, 114, 490, 140},
     .kind = K::Colour, .tooltip = "str_multicolor2", .hint = 78},
    {.id = kCycleColourButton + 2, .en = {581, 112, 607, 138}, .zh = {496, 114, 522, 140},
     .kind = K::Colour, .tooltip = "str_multicolor3", .hint = 79},
    {.id = kSliderCycleSpeed, .en = {430, 155, 571, 162}, .zh = {673, 123, 816, 131}, .kind = K::Slider, .hint = 36},
    {.id = kSingleColourButton, .en = {170, 207, 195, 232}, .zh = {171, 206, 196, 232},
     .kind = K::Colour, .tooltip = "str_choose_color", .hint = 83},
    {.id = kSliderRed, .en = {571, 279, 698, 287}, .zh = {564, 272, 692, 287}, .kind = K::Slider, .hint = 39},
    {.id = kSliderGreen, .en = {571, 326, 698, 336}, .zh = {564, 319, 692, 334}, .kind = K::Slider, .hint = 39},
    {.id = kSliderBlue, .en = {571, 370, 698, 379}, .zh = {564, 354, 692, 379}, .kind = K::Slider, .hint = 39},
    {.id = kFieldRed, .en = {713, 275, 738, 290}, .kind = K::Edit},
    {.id = kFieldGreen, .en = {713, 323, 738, 338}, .kind = K::Edit},
    {.id = kFieldBlue, .en = {713, 367, 738, 383}, .kind = K::Edit},
    {.id = kLabel + 0, .en = {21, 25, 176, 50}, .kind = K::Area, .hint = 75},
    {.id = kLabel + 1, .en = {17, 184, 516, 206}, .zh = {25, 166, 404, 195}, .kind = K::Area, .hint = 81},
    {.id = kLabel + 2, .en = {28, 207, 159, 229}, .kind = K::Area, .hint = 82},
    {.id = kLabel + 3, .en = {30, 247, 131, 265}, .kind = K::Area, .hint = 84},
    {.id = kLabel + 4, .en = {482, 239, 631, 260}, .kind = K::Area, .hint = 85},
    Swatch(0),  Swatch(1),  Swatch(2),  Swatch(3),  Swatch(4),  Swatch(5),  Swatch(6),
    Swatch(7),  Swatch(8),  Swatch(9),  Swatch(10), Swatch(11), Swatch(12), Swatch(13),
    Swatch(14), Swatch(15), Swatch(16), Swatch(17), Swatch(18), Swatch(19), Swatch(20),
    Swatch(21), Swatch(22), Swatch(23), Swatch(24), Swatch(25),
};
// Fails to compile if the swatch count changes without the table's 26 Swatch rows.
static_assert(kSwatchCount == 26, "one Swatch row per preset swatch");

HCURSOR CrossCursor() { return LoadCursorW(nullptr, IDC_CROSS); }

} // namespace

bool CDlgLEDSet::CreatePage(const LightingPageArgs& args) {
    // Without a store nothing is created and the page reports failure.
    if (!args.store) return false;
    store_ = args.store;
    // The model exists before the window, since Refresh and the message handler test model_ before
    // using it.
    model_.emplace(store_->Profile());
    if (!CPage::CreatePage(args.parent, PageArgs{.id = kTemplateId, .rect = args.rect,
                                                 .skinDir = args.installDir / L"skins",
                                                 .sheet = {.folder = u"Light", .name = u"LedSet"}}))
        return false;
    FollowLanguage();
    CreateControls(kControls);
    SetUpControls();
    Refresh();
    return true;
}

void CDlgLEDSet::SetUpControls() {
    for (int m = 1; m <= kLightModeCount; ++m)
        OnClick(kModeButton + m, [this, m] { model_->ClickMode(m); ShowModel(); });
    OnClick(kOwnColoursBox, [this] { model_->ClickOwnColours(); ShowModel(); });
    for (int i = 0; i < 3; ++i)
        OnClick(kCycleColourButton + i, [this, i] { model_->ClickCycleColour(i); ShowModel(); });
    for (int k = 0; k < kSwatchCount; ++k)
        OnClick(kSwatchButton + k, [this, k] { model_->ClickSwatch(k); ShowModel(); });
    for (const SliderRange& s : kSliders) {
        CPngHSliderBar& slider = Slider(s.id);
        slider.SetRange(s.min, s.max);
        slider.onChange = [this, id = s.id](int value) {
            model_->SliderMoved(id, value);
            // Passing false skips every SetPos, so the slider being dragged is not moved under the
            // cursor.
            ShowModel(false);  // the dragged slider already stands where it was dragged
        };
    }
    // The brush lives in a member so it outlives the fields that paint with it.
    fieldBrush_.Reset(CreateSolidBrush(kFieldColour));
    for (int id : kFields) {
        HWND field = Item(id);
        SendMessageW(field, EM_SETREADONLY, TRUE, 0);
        // ES_NUMBER is added to the existing style rather than replacing it, keeping the read-only
        // state set just above.
        SetWindowLongPtrW(field, GWL_STYLE, GetWindowLongPtrW(field, GWL_STYLE) | ES_NUMBER);
        Edit(id).SetBackground(fieldBrush_.Get());
    }
}

void CDlgLEDSet::LoadControls() {
    FollowLanguage();
    Invalidate();
}

void CDlgLEDSet::Refresh() {
    // Called before the window exists or before CreatePage has made the model, it does nothing.
    if (!model_ || !Hwnd()) return;
    FollowLanguage();
    // The store may hold a different profile object by now, so the model is pointed at the current
    // one before refreshing.
    model_->Attach(store_->Profile());
    model_->Refresh();
    ShowModel();
}

void CDlgLEDSet::ShowModel(bool sliderPositions) {
    const LightingView& v = model_->View();
    for (int m = 1; m <= kLightModeCount; ++m)
        Button(kModeButton + m).SetCheck(v.modePressed[static_cast<size_t>(m - 1)]);

    Slider(kSliderBrightness).Enable(v.brightnessEnabled);
    Slider(kSliderBreathSpeed).Enable(v.breathSpeedEnabled);
    Slider(kSliderCycleSpeed).Enable(v.cycleSpeedEnabled);
    for (int id : {kSliderRed, kSliderGreen, kSliderBlue}) Slider(id).Enable(v.colourSlidersEnabled);
    // Only slider-driven updates pass false; clicks and refreshes also reposition all six sliders.
    if (sliderPositions) {
        Slider(kSliderRed).SetPos(v.redPos);
        Slider(kSliderGreen).SetPos(v.greenPos);
        Slider(kSliderBlue).SetPos(v.bluePos);
        Slider(kSliderBrightness).SetPos(v.brightnessPos);
        Slider(kSliderBreathSpeed).SetPos(v.breathSpeedPos);
        Slider(kSliderCycleSpeed).SetPos(v.cycleSpeedPos);
    }

    EnableWindow(Item(kOwnColoursBox), v.cycleControlsEnabled);
    Button(kOwnColoursBox).SetCheck(v.ownColoursTicked);
    // The box's hint changes between 34 and 35 with its tick.
    SetHint(kOwnColoursBox, model_->OwnColoursHint());
    for (int i = 0; i < 3; ++i) EnableWindow(Item(kCycleColourButton + i), v.cycleControlsEnabled);

    for (int k = 0; k < kSwatchCount; ++k) {
        Button(kSwatchButton + k).SetCheck(v.swatchPressed[static_cast<size_t>(k)]);
        EnableWindow(Item(kSwatchButton + k), v.swatchesEnabled);
    }

    Edit(kFieldRed).SetText(v.redText);
    Edit(kFieldGreen).SetText(v.greenText);
    Edit(kFieldBlue).SetText(v.blueText);
    // The four colour buttons follow the slot order of kColourButtons.
    for (int i = 0; i < kColourSlotCount; ++i) Colour(kColourButtons[i]).SetColour(v.buttonColours[static_cast<size_t>(i)]);
}

LedColour CDlgLEDSet::ShownPixel(int x, int y) {
    // What the page shows at the point; the normal sheet (the page's picture) when the screen
    // cannot be read.
    HDC dc = GetDC(Hwnd());
    // GetPixel returns CLR_INVALID when the point cannot be read; the page's normal sheet bitmap
    // is then sampled at the same point instead.
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(Hwnd(), dc);
    if (c == CLR_INVALID && NormalSheet()) {
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, NormalSheet());
        c = GetPixel(mem, x, y);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    // COLORREF and LedColour share the 0x00BBGGRR layout, so the value passes through unchanged;
    // an unreadable point gives black.
    return c == CLR_INVALID ? 0 : static_cast<LedColour>(c);
}

void CDlgLEDSet::OnWheelPress(int x, int y) {
    const LightingPageState& s = model_->State();
    // Checked here, before the screen is read, because the model would take nothing in this state
    // anyway.
    if (!s.wheelEnabled || s.currentSlot >= kColourSlotCount) return;
    if (model_->WheelPress(x, y, ShownPixel(x, y))) ShowModel();
}

LRESULT CDlgLEDSet::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE: {
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (model_ && InsideWheel(x, y)) {
            SetCursor(CrossCursor());
            // Only the press takes a colour; moves, releases and double clicks only set the cross
            // cursor.
            if (message == WM_LBUTTONDOWN) OnWheelPress(x, y);
        }
        break;
    }
    case WM_SETCURSOR:
        // Only for the page's own client area. Returning TRUE inside the wheel keeps the default
        // handling from resetting the cursor.
        if (reinterpret_cast<HWND>(wParam) == Hwnd() && LOWORD(lParam) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(Hwnd(), &p);
            if (InsideWheel(p.x, p.y)) {
                SetCursor(CrossCursor());
                return TRUE;
            }
        }
        break;
    default:
        break;
    }
    // Every message, the handled mouse messages included, still reaches the base page.
    return CPage::OnMessage(message, wParam, lParam);
}

} // namespace n640::win
