/*
 * Builds the main settings page from a table of control rows, then routes every click to the page
 * model, which edits the profile passed in the args. After each edit, ShowModel copies the model's
 * view back into the controls. Two timers keep the page live. One, every 200 ms, lights spots on
 * the mouse picture and posts the input buttons' hint. The other, every 4 s, checks the
 * scroll-lines entry while the lines box is ticked. Clicking an input button opens the CSettingDlg
 * chooser modally and writes its choice back to the profile and assignments. CreatePage must
 * succeed before Refresh, and before either timer, does anything.
 */
#include "ui/pages/win/DlgMainSet.h"

#include "functions/FunctionModel.h"
#include "i18n/UiLanguage.h"
#include "macro/MacroLibrary.h"
#include "platform/Notifier.h"
#include "platform/Poster.h"
#include "ui/controls/win/MenuExLibrary.h"
#include "ui/controls/win/PngHSlider.h"
#include "ui/pages/win/SettingDlg.h"

namespace n640::win {

namespace {

// DPI buttons take ids 1100 to 1113. CreatePage and ShowModel both address button i as kDpiFirst +
// i, so the view's dpiOn may not have more entries than the table's DPI rows.
constexpr int kDpiFirst = 1100;          // 14 buttons in table order
constexpr int kPrecision = 1120;
// Rate buttons take ids 1130 to 1133. A click is wired for each kReportRates entry at kRateFirst +
// i, but kTable holds only four rate rows.
constexpr int kRateFirst = 1130;         // 125, 250, 500, 1000
// kLinesUp and kLinesDown step the scroll-lines value. They are enabled and disabled together with
// the entry.
constexpr int kLines = 1140, kLinesUp = 1141, kLinesDown = 1142, kScreen = 1143;
// Caption areas take ids 1150 to 1155. They are Area rows with no tooltip and only carry a hint
// number.
constexpr int kCaptionFirst = 1150;
// The seven input buttons take ids 1160 to 1166. They come from CreateInputButtons, not from
// kTable.
constexpr int kInputFirst = 1160;

// Hint numbers of the controls.
constexpr int kDpiHint = 12, kPointerHint = 13, kPrecisionHint = 14, kSensorHint = 15, kRateHint = 16;
// kInputHint is also the hint of Caption(5). The input buttons' own hint is posted by TickSpots
// rather than by the control table.
constexpr int kLinesHint = 17, kScreenHint = 18, kInputHint = 65;

// OnMessage tells the two timers apart by these ids. Any other timer id goes on to CPage.
constexpr UINT_PTR kSpotTimer = 17, kEntryTimer = 152;
// Periods are in milliseconds: the spots are polled five times a second and the entry every four
// seconds.
constexpr UINT kSpotPeriod = 200, kEntryPeriod = 4000;

// DPI row i gets id kDpiFirst + i, a check button sharing one tooltip and hint. Only an English
// rectangle is given.
constexpr ControlRow Dpi(int i, Rect r) {
    return {.id = kDpiFirst + i, .en = r, .kind = ControlKind::Check, .tooltip = "str_dpiwant", .hint = kDpiHint};
}
constexpr ControlRow Rate(int i, Rect r) {
    return {.id = kRateFirst + i, .en = r, .kind = ControlKind::Check, .tooltip = "str_rollingrate", .hint = kRateHint};
}
// Caption row i gets id kCaptionFirst + i, with its own hint number and no tooltip.
constexpr ControlRow Caption(int i, Rect r, int hint) {
    return {.id = kCaptionFirst + i, .en = r, .kind = ControlKind::Area, .hint = hint};
}

// The wheel rows (kLines, kLinesUp, kLinesDown, kScreen) also carry a .zh rectangle, because the
// Chinese layout places them differently. The other rows give only .en.
constexpr ControlRow kTable[] = {
    Dpi(0, {69, 66, 109, 78}), Dpi(1, {140, 66, 184, 78}), Dpi(2, {206, 66, 251, 79}), Dpi(3, {277, 66, 321, 78}),
    Dpi(4, {347, 66, 394, 78}), Dpi(5, {415, 66, 464, 80}), Dpi(6, {486, 66, 534, 80}),
    Dpi(7, {68, 90, 116, 103}), Dpi(8, {139, 91, 186, 104}), Dpi(9, {205, 91, 254, 103}), Dpi(10, {276, 91, 323, 104}),
    Dpi(11, {346, 91, 393, 103}), Dpi(12, {415, 90, 461, 104}), Dpi(13, {485, 90, 530, 104}),
    {.id = kPointerSpeedSliderId, .en = {104, 167, 293, 179}, .kind = ControlKind::Slider, .hint = kPointerHint},
    {.id = kPrecision, .en = {68, 203, 178, 219}, .kind = ControlKind::Check, .tooltip = "str_improveAccuracy",
     .hint = kPrecisionHint},
    {.id = kSensorSliderId, .en = {422, 167, 624, 179}, .kind = ControlKind::Slider, .hint = kSensorHint},
    Rate(0, {67, 303, 120, 317}), Rate(1, {134, 303, 190, 317}), Rate(2, {201, 303, 261, 317}),
    Rate(3, {271, 303, 331, 317}),
    {.id = kLines, .en = {406, 331, 669, 347}, .zh = {406, 331, 558, 345}, .kind = ControlKind::Check,
     .tooltip = "str_rollerColumn", .hint = kLinesHint},
    {.id = kLinesUp, .en = {573, 350, 588, 361}, .zh = {594, 330, 607, 340}},
    {.id = kLinesDown, .en = {573, 361, 588, 372}, .zh = {594, 341, 607, 350}},
    {.id = kScreen, .en = {406, 375, 672, 393}, .zh = {406, 361, 527, 375}, .kind = ControlKind::Check,
     .tooltip = "str_rollerScreen", .hint = kScreenHint},
    Caption(0, {40, 27, 176, 49}, 61), Caption(1, {29, 127, 288, 157}, 13), Caption(2, {372, 129, 568, 154}, 62),
    Caption(3, {30, 262, 208, 287}, 63), Caption(4, {374, 263, 661, 287}, 64), Caption(5, {29, 366, 205, 395}, 65),
};

// CreateEntry chooses between these with UiChinese(). Refresh moves the entry with SheetsChinese()
// after a language switch.
constexpr Rect kEntryEnglish{550, 355, 573, 377};
constexpr Rect kEntryChinese{574, 333, 590, 358};

// The seven input buttons, corner by corner, and the spots on the mouse picture.
const std::vector<Point> kInputCorners[kInputCount] = {
    {{19, 408}, {127, 408}, {95, 441}, {19, 441}},   {{130, 408}, {214, 408}, {182, 441}, {98, 441}},
    {{218, 408}, {302, 408}, {270, 441}, {186, 441}}, {{306, 408}, {389, 408}, {357, 441}, {274, 441}},
    {{393, 408}, {476, 408}, {444, 441}, {361, 441}}, {{481, 408}, {581, 408}, {549, 441}, {449, 441}},
    {{586, 408}, {692, 408}, {660, 441}, {554, 441}},
};
// Spot i belongs to input button i. PaintOver copies lit spots from the down sheet, and TickSpots
// invalidates all of them when any spot changes.
constexpr Rect kSpots[kInputCount] = {
    {762, 139, 789, 164}, {797, 149, 821, 172}, {829, 138, 855, 164}, {719, 206, 744, 228},
    {722, 251, 751, 275}, {794, 119, 823, 145}, {794, 174, 824, 200},
};

// The entry's background, the colour of the field drawn under it.
constexpr COLORREF kEntryBackground = 0x00100C0A;

// Reads the text into a buffer one wider than its length, to hold the terminator, then trims it.
// For "12", n is 2, the buffer holds 3 and the string is cut back to 2. Callers compare against
// this before SetWindowTextW, so text that already matches is not reset.
std::u16string WindowText(HWND w) {
    const int n = GetWindowTextLengthW(w);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(w, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return U(text.c_str());
}

} // namespace

CDlgMainSet::CDlgMainSet() = default;

// Timers are only killed while the window still exists. The buttons are destroyed before the entry
// is released.
CDlgMainSet::~CDlgMainSet() {
    if (Hwnd()) {
        KillShownTimer(kSpotTimer);
        KillShownTimer(kEntryTimer);
    }
    for (CIrrButton& b : inputs_) b.Destroy();
    entry_.reset();
}

// Order matters here. FollowLanguage runs before the controls are made, and the click handlers and
// slider ranges are set before Refresh fills the controls from the profile.
bool CDlgMainSet::CreatePage(const MainSetPageArgs& args) {
    args_ = args;
    // profile and assignments are dereferenced later without checks, so both are required. macros
    // and notifier are optional and tested where used.
    if (!args_.profile || !args_.assignments) return false;
    if (!CPage::CreatePage(args.parent, PageArgs{.id = 103, .rect = args.rect, .skinDir = args.installDir / L"skins",
                                                 .hintTarget = args.hintTarget,
                                                 .sheet = {.name = u"N640_Main", .capitalised = true}}))
        return false;
    FollowLanguage();
    CreateControls(kTable);
    CreateEntry();
    CreateInputButtons();
    // The macro page's category menu comes from MenuEx.dll: loaded with this page, so a missing
    // or broken library is said at start rather than when the category button does nothing.
    EnsureMenuEx(args.parent, args.installDir);

    // Ranges are set before any position, so the first SetPos in ShowModel is not clamped to a
    // default range.
    Slider(kPointerSpeedSliderId).SetRange(kPointerSpeedRange.min, kPointerSpeedRange.max);
    Slider(kSensorSliderId).SetRange(kSensorMin, kSensorMax);
    for (int id : {kPointerSpeedSliderId, kSensorSliderId}) {
        // No ShowModel here, since the slider already stands at the value it reports.
        Slider(id).onChange = [this, id](int value) { model_.SliderMoved(*args_.profile, id, value); };
    }
    // DPI clicks go to the free function ClickDpi with the profile, not through model_.
    for (int i = 0; i < static_cast<int>(kDpiTable.size()); ++i) {
        OnClick(kDpiFirst + i, [this, i] {
            ClickDpi(*args_.profile, i);
            ShowModel();
        });
    }
    OnClick(kPrecision, [this] {
        model_.ClickPrecision(*args_.profile);
        ShowModel();
    });
    for (int i = 0; i < static_cast<int>(kReportRates.size()); ++i) {
        OnClick(kRateFirst + i, [this, i] {
            model_.ClickRate(*args_.profile, i);
            ShowModel();
        });
    }
    OnClick(kLines, [this] {
        model_.ClickLines(*args_.profile);
        ShowModel();
    });
    OnClick(kScreen, [this] {
        model_.ClickScreen(*args_.profile);
        ShowModel();
    });
    OnClick(kLinesUp, [this] {
        model_.LinesUp(*args_.profile);
        ShowModel();
    });
    OnClick(kLinesDown, [this] {
        model_.LinesDown(*args_.profile);
        ShowModel();
    });

    // Timers start only after every control and the entry exist, because both ticks touch them.
    SetShownTimer(kSpotTimer, kSpotPeriod);
    SetShownTimer(kEntryTimer, kEntryPeriod);
    Refresh();
    return true;
}

void CDlgMainSet::CreateEntry() {
    // The brush is owned by this page, so it lives as long as the entry that paints with it.
    entryBrush_.Reset(CreateSolidBrush(kEntryBackground));
    entry_ = std::make_unique<CBitmapEdit>();
    // ES_NUMBER limits typing to digits. Any number typed is still normalised later by
    // CheckScrollLinesEntry.
    entry_->Create(Hwnd(), BitmapEditArgs{.id = kScrollLinesEntryId, .rect = UiChinese() ? kEntryChinese : kEntryEnglish,
                                          .style = WS_VISIBLE | ES_NUMBER | ES_CENTER,
                                          .background = entryBrush_.Get()});
}

// Each button's shape is the four-corner polygon from kInputCorners. Neighbours share slanted
// edges, so the shape, not the box, decides which button is hit.
void CDlgMainSet::CreateInputButtons() {
    for (int i = 0; i < kInputCount; ++i) {
        CIrrButton& b = inputs_[static_cast<size_t>(i)];
        b.Create(Hwnd(), IrrButtonArgs{.id = kInputFirst + i, .shape = CIrrShape(kInputCorners[i]), .latched = true,
                                       .onClick = [this, i] { EditInput(i); }});
    }
    // Bitmaps are loaded once, after all seven buttons exist.
    LoadLanguageLooks();
}

void CDlgMainSet::LoadLanguageLooks() {
    // The four ids are passed to SetBitmaps in the order MainSetInputLooks returns them.
    const std::array<int, 4> ids = MainSetInputLooks(UiChinese());
    CResourcePictures pictures;  // the page-sized pictures go once the buttons have their parts
    for (CIrrButton& b : inputs_) b.SetBitmaps(pictures, ids[0], ids[1], ids[2], ids[3]);
}

// Does nothing until the page window exists.
void CDlgMainSet::Refresh() {
    if (!Hwnd()) return;
    // After a language switch: the other sheets and rectangles, then the entry and the
    // input-button pictures.
    if (FollowLanguage()) {
        const Rect e = SheetsChinese() ? kEntryChinese : kEntryEnglish;
        // The entry is moved and resized, not recreated, so its text and state survive a language
        // switch.
        if (entry_) SetWindowPos(entry_->Hwnd(), nullptr, e.left, e.top, e.Width(), e.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        LoadLanguageLooks();
    }
    model_.Refresh(*args_.profile);
    ShowModel();
}

// This is the one place the model's view reaches the controls, and every handler calls it after
// changing the model. The input labels come from the profile's buttons, not from the view.
void CDlgMainSet::ShowModel() {
    const MainSetView v = model_.View(*args_.profile);
    for (size_t i = 0; i < v.dpiOn.size(); ++i) Button(kDpiFirst + static_cast<int>(i)).SetCheck(v.dpiOn[i]);
    Slider(kPointerSpeedSliderId).SetPos(v.pointerSpeed);
    Button(kPrecision).SetCheck(v.precisionOn);
    Slider(kSensorSliderId).SetPos(v.sensor);
    for (size_t i = 0; i < v.rateOn.size(); ++i) Button(kRateFirst + static_cast<int>(i)).SetCheck(v.rateOn[i]);
    Button(kLines).SetCheck(v.linesOn);
    Button(kScreen).SetCheck(v.screenOn);
    EnableWindow(Item(kLinesUp), v.entryEnabled);
    EnableWindow(Item(kLinesDown), v.entryEnabled);
    if (entry_) {
        EnableWindow(entry_->Hwnd(), v.entryEnabled);
        if (WindowText(entry_->Hwnd()) != v.entryText) SetWindowTextW(entry_->Hwnd(), W(v.entryText));
    }
    const ProfileImage& image = *args_.profile;
    for (int i = 0; i < kInputCount; ++i) {
        CIrrButton& b = inputs_[static_cast<size_t>(i)];
        const std::u16string label = GetLabel(image.buttons[i]);
        // The label is only rewritten when it differs, and every button is invalidated so its
        // highlight repaints.
        if (WindowText(b.Hwnd()) != label) SetWindowTextW(b.Hwnd(), W(label));
        b.SetHighlight(v.inputChanged[static_cast<size_t>(i)]);
        b.Invalidate();
    }
}

// The model takes the entry's text and returns the text to show, which may differ from what was
// typed. Afterwards the caret goes to the end: for a shown "12", EM_SETSEL gets 2 and 2, an empty
// selection after the last digit. It returns true whether or not an entry exists.
bool CDlgMainSet::CheckScrollLinesEntry() {
    if (!entry_) return true;
    const std::u16string shown = model_.CheckScrollLinesEntry(*args_.profile, WindowText(entry_->Hwnd()));
    if (WindowText(entry_->Hwnd()) != shown) SetWindowTextW(entry_->Hwnd(), W(shown));
    const auto end = static_cast<LPARAM>(shown.size());
    SendMessageW(entry_->Hwnd(), EM_SETSEL, static_cast<WPARAM>(end), end);
    return true;
}

// Out-of-range inputs are ignored. editingInput_ holds the input for EditingInput() while the
// modal chooser runs, and goes back to -1 afterwards.
void CDlgMainSet::EditInput(int input) {
    if (input < 0 || input >= kInputCount) return;
    editingInput_ = input;
    ProfileImage& image = *args_.profile;
    // The default label is translated before the chooser opens, so it shows the current label in
    // the interface language.
    TranslateDefaultLabel(image.buttons[input], UiChinese());

    CSettingDlg chooser;
    // Run blocks until the chooser closes.
    const ChooserEnd end = chooser.Run(ChooserArgs{.parent = Hwnd(), .installDir = args_.installDir, .input = input,
                                                   .currentLabel = GetLabel(image.buttons[input]),
                                                   .macros = args_.macros});
    if (end == ChooserEnd::Ok) {
        const ChooserResult& result = chooser.Result();
        // When there is no library, or no macro matches the chosen value, WriteBackChoice receives
        // a null macro.
        const MacroRecord* macro = args_.macros ? args_.macros->FirstWithId(result.value) : nullptr;
        const WriteBackOutcome outcome = WriteBackChoice(image, *args_.assignments, result, macro, UiChinese());
        // A message is shown only when WriteBackMessage gives text and a notifier was supplied.
        if (const std::u16string text = WriteBackMessage(outcome, UiChinese()); !text.empty() && args_.notifier)
            args_.notifier->ShowInfo(text);
    }
    // Runs whether the chooser ended with Ok or not.
    ShowModel();
    editingInput_ = -1;
}

// The bounding box of the button's polygon. There is no range check, so callers pass 0 to
// kInputCount - 1.
Rect CDlgMainSet::InputBox(int input) const { return CIrrShape(kInputCorners[input]).Box(); }

// The pointer is polled instead of read from mouse messages. moved compares against the last poll;
// it starts at -1,-1, so the first tick normally counts as moved. Each spot's next state comes
// from NextSpotHighlight, given its current state, whether the pointer is in its test rectangle,
// and whether this page's root window is in front.
void CDlgMainSet::TickSpots() {
    POINT cursor;
    GetCursorPos(&cursor);
    HWND root = GetAncestor(Hwnd(), GA_ROOT);
    const bool inFront = GetForegroundWindow() == root;
    POINT page = cursor;
    ScreenToClient(Hwnd(), &page);
    const bool moved = cursor.x != lastPointer_.x || cursor.y != lastPointer_.y;
    lastPointer_ = cursor;
    bool changed = false;
    for (int i = 0; i < kInputCount; ++i) {
        const Rect box = InputBox(i);
        // While the page is hidden, inside stays false, so the spots go dark.
        const bool inside = IsWindowVisible(Hwnd()) && SpotTestRect(box).Contains({page.x, page.y});
        const bool lit = NextSpotHighlight(spotLit_[static_cast<size_t>(i)], inside, inFront);
        changed |= lit != spotLit_[static_cast<size_t>(i)];
        spotLit_[static_cast<size_t>(i)] = lit;
        // The input buttons hold the pointer while it is over them, so their hint comes from here.
        if (moved && IsWindowVisible(Hwnd()) && InHintArea(box, {page.x, page.y}) &&
            inputs_[static_cast<size_t>(i)].Shape().Contains({page.x, page.y})) {
            // Hints go to the root window when no hint target was given.
            HWND target = args_.hintTarget ? args_.hintTarget : root;
            PostMessageW(target, msg::ShowHint, 0, kInputHint);
        }
    }
    if (changed) {
        for (const Rect& r : kSpots) {
            const RECT rr = ToRect(r);
            // FALSE leaves the background alone, since PaintOver draws the lit spots over the
            // page.
            InvalidateRect(Hwnd(), &rr, FALSE);
        }
    }
}

// Each lit spot is copied from the same coordinates of the down sheet, so the lit picture lines up
// pixel for pixel with the normal one.
void CDlgMainSet::PaintOver(HDC dc) {
    const HBITMAP down = DownSheet();
    for (int i = 0; i < kInputCount; ++i) {
        if (!spotLit_[static_cast<size_t>(i)]) continue;
        const Rect& r = kSpots[i];
        BlitBitmap(dc, r.left, r.top, r.Width(), r.Height(), down, r.left, r.top);
    }
}

LRESULT CDlgMainSet::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        if (wParam == kSpotTimer) {
            TickSpots();
            return 0;
        }
        if (wParam == kEntryTimer) {
            // The entry is only checked while the lines box is ticked.
            if (Button(kLines).GetCheck()) CheckScrollLinesEntry();
            return 0;
        }
    }
    // Every other message, and any other timer, goes to CPage.
    return CPage::OnMessage(message, wParam, lParam);
}

} // namespace n640::win
