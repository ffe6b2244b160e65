/*
 * Implements the macro page: a skinned window whose buttons, lists and fields pass each user
 * action to CMacroPageModel, after which ShowModel copies the model's state back onto the
 * controls. showing_ is set while ShowModel writes controls, so the fields' change handlers do not
 * feed that text back into the model. A repeat timer asks the model to check the repeat field
 * every 4 s. The library's DeferSaving callback re-arms a save timer on each change, so the file
 * is written 500 ms after the last edit. Lists are refilled only when the model's revision numbers
 * change.
 */
#include "macro/win/DlgMacro.h"

#include <algorithm>
#include <array>
#include <cwchar>

#include "functions/HookState.h"
#include "i18n/LanguageTable.h"
#include "i18n/UiLanguage.h"
#include "platform/Text.h"
#include "ui/controls/win/ListBoxEx.h"
#include "macro/win/CategoryMenu.h"

namespace n640::win {

namespace {

// Control ids; the two lists and the three fields have the ids of the design.
enum : int {
    // Ids run up from 1100; the three fields keep fixed ids in the 1000s.
    kCategoryButton = 1100,
    kNewMacro,
    kDeleteMacro,
    kInsert,
    kDeleteEvent,
    kChangeEvent,
    kRecord,
    kNoDelay,
    kLeftPad,
    kMiddlePad,
    kRightPad,
    kKeyOption,
    kKeyOk,
    kDelayOption,
    kDelayOk,
    kCategoryLabel,
    kMacroArea,
    kEventLabel,
    kEventArea,
    kRepeatField = 1001,
    kKeyField = 1002,
    kDelayField = 1003,
};

constexpr int kTemplateId = 105;
constexpr UINT_PTR kRepeatTimer = 153;
constexpr UINT kRepeatTimerMs = 4000;
// The library is written once the edits have settled: this long after the last one.
constexpr UINT_PTR kSaveTimer = 154;
constexpr UINT kSaveSettleMs = 500;
constexpr int kRecordHint = 45;
constexpr int kRecordingHint = 46;

using K = ControlKind;
// Hint areas come first: they lie behind the lists.
constexpr ControlRow kControls[] = {
    {.id = kCategoryLabel, .en = {24, 19, 120, 40}, .kind = K::Area, .hint = 86},
    {.id = kMacroArea, .en = {26, 87, 324, 406}, .kind = K::Area, .hint = 87},
    {.id = kEventLabel, .en = {340, 19, 427, 39}, .kind = K::Area, .hint = 88},
    {.id = kEventArea, .en = {342, 49, 625, 407}, .kind = K::Area, .hint = 88},
    {.id = kCategoryButton, .en = {25, 48, 327, 71}, .kind = K::Button},
    {.id = kMacroListId, .en = {27, 89, 325, 406}, .kind = K::List},
    {.id = kNewMacro, .en = {26, 412, 67, 441}, .kind = K::Button, .tooltip = "str_new_macro", .hint = 40},
    {.id = kDeleteMacro, .en = {77, 412, 139, 441}, .kind = K::Button, .tooltip = "str_del_macro", .hint = 41},
    {.id = kEventListId, .en = {345, 51, 626, 406}, .kind = K::List},
    {.id = kInsert, .en = {343, 412, 373, 440}, .zh = {361, 412, 391, 441},
     .kind = K::Button, .tooltip = "str_macro_new", .hint = 42},
    {.id = kDeleteEvent, .en = {376, 412, 406, 440}, .zh = {394, 412, 424, 441},
     .kind = K::Button, .tooltip = "str_macro_del", .hint = 43},
    {.id = kChangeEvent, .en = {409, 412, 439, 440}, .zh = {427, 412, 457, 441},
     .kind = K::Button, .tooltip = "str_macro_modify", .hint = 44},
    {.id = kRecord, .en = {783, 22, 899, 53}, .kind = K::Button, .hint = kRecordHint},
    {.id = kNoDelay, .en = {646, 58, 834, 76}, .kind = K::Radio, .tooltip = "str_macro_delay", .hint = 47},
    {.id = kRepeatField, .en = {852, 87, 892, 102}, .kind = K::Edit, .hint = 48},
    {.id = kLeftPad, .en = {715, 185, 740, 207}, .zh = {718, 213, 745, 257},
     .kind = K::Button, .tooltip = "str_click", .hint = 49},
    {.id = kMiddlePad, .en = {756, 166, 780, 189}, .zh = {754, 205, 782, 256},
     .kind = K::Button, .tooltip = "str_middle", .hint = 50},
    {.id = kRightPad, .en = {802, 186, 825, 209}, .zh = {791, 213, 823, 257},
     .kind = K::Button, .tooltip = "str_menu", .hint = 51},
    {.id = kKeyOption, .en = {644, 316, 779, 335}, .zh = {644, 340, 757, 357},
     .kind = K::Radio, .tooltip = "str_macro_msg6", .hint = 52},
    {.id = kKeyField, .en = {664, 340, 823, 358}, .zh = {666, 365, 821, 379}, .kind = K::Edit, .hint = 52},
    {.id = kKeyOk, .en = {852, 340, 892, 358}, .zh = {852, 362, 892, 383},
     .kind = K::Button, .tooltip = "str_macro_msg6"},
    {.id = kDelayOption, .en = {644, 364, 790, 382}, .zh = {644, 389, 768, 405},
     .kind = K::Radio, .tooltip = "str_macro_msg7", .hint = 53},
    {.id = kDelayField, .en = {664, 389, 823, 407}, .zh = {666, 415, 821, 428}, .kind = K::Edit, .hint = 53},
    {.id = kDelayOk, .en = {852, 389, 892, 407}, .zh = {852, 412, 892, 434},
     .kind = K::Button, .tooltip = "str_macro_msg7"},
};

// The single-event editor: its box on the sheets (inside the frame) and its widgets, whose looks
// the sheets carry in place. A hidden widget's place is cleared to the box's colour, so no
// look-alike of a control that is not there shows.
constexpr Rect kEditorBoxEn{645, 308, 906, 411};
// The same box as kEditorBoxEn, 26 pixels lower, matching the Chinese layout's lower editor
// widgets.
constexpr Rect kEditorBoxZh{645, 334, 906, 437};
constexpr COLORREF kEditorBoxColour = RGB(0x0b, 0x0e, 0x12);
// The widgets PaintOver clears while hidden.
constexpr int kEditorWidgets[] = {kKeyOption, kKeyField, kKeyOk, kDelayOption, kDelayField, kDelayOk};

// Reads the window's own WS_VISIBLE style, which stays set even while a parent is hidden.
bool OwnVisible(HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) != 0; }

// The buttons that only work while nothing is recorded.
constexpr int kEditButtons[] = {kNewMacro, kDeleteMacro, kInsert, kDeleteEvent, kChangeEvent};

constexpr Colour kFieldBackground = 0x000F0F0F;
constexpr Colour kFieldText = 0x00B98C15;
// The lists' background is the colour of their wells on the sheets, the page's box colour.
constexpr Colour kListBackground = 0x00120E0B;
constexpr Colour kListText = 0x00676153;
constexpr Colour kListSelectedText = 0x00B98C15;
constexpr Colour kListSelectedBackground = 0x00141414;
constexpr Colour kRecordText = 0x00D3BB3D;
constexpr Colour kRecordingText = 0x004A38E0;  // red while a recording runs

// On Windows wchar_t is 16 bits, matching char16_t. The pointer lives only as long as s, so a
// temporary argument is good only until the end of the full expression.
const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// True when the caption changed (and the button is redrawn).
bool SetCaption(CGDIBitmapBtn& button, std::u16string_view text) {
    // An unchanged caption is not set again, so the button is not redrawn on every ShowModel.
    if (button.Text() == text) return false;
    button.SetText(std::u16string(text));
    return true;
}

} // namespace

CDlgMacro::CDlgMacro() = default;

// The save callback captures this, so it is cleared after the last save; the library then calls no
// timer code on a destroyed page.
CDlgMacro::~CDlgMacro() {
    KillShownTimer(kRepeatTimer);
    SaveMacros();
    if (library_) library_->DeferSaving({});
    if (fieldBrush_) DeleteObject(fieldBrush_);
}

bool CDlgMacro::CreatePage(const MacroPageArgs& args) {
    // All four services are required; without one nothing is created.
    if (!args.library || !args.notifier || !args.clock || !args.poster) return false;
    installDir_ = args.installDir;
    library_ = args.library;
    model_ = std::make_unique<CMacroPageModel>(CMacroPageModel::Services{
        *args.library, *args.notifier, *args.clock, CHookState::Instance(), *args.poster, args.isMacroInUse,
        [](std::u16string_view text) { OutputDebugStringW(Wide(std::u16string(text))); }});

    if (!CPage::CreatePage(args.parent, PageArgs{.id = kTemplateId, .rect = args.rect,
                                                 .skinDir = installDir_ / L"skins", .sheet = {.name = u"Macro"}}))
        return false;
    // Given the window only once it exists, after CPage::CreatePage succeeds.
    model_->SetWindow(Hwnd());
    // Every change re-arms the timer: typing in the repeat field writes the file once, after the
    // last key.
    library_->DeferSaving([this] { SetTimer(Hwnd(), kSaveTimer, kSaveSettleMs, nullptr); });
    FollowLanguage();
    CreateControls(kControls);

    fieldBrush_ = CreateSolidBrush(kFieldBackground);
    for (int id : {kRepeatField, kKeyField, kDelayField}) {
        Edit(id).SetBackground(fieldBrush_);
        Edit(id).SetTextColour(kFieldText);
    }
    // Field lengths in characters: repeat 5, key 1, delay 4.
    SendMessageW(Edit(kRepeatField).Hwnd(), EM_LIMITTEXT, 5, 0);
    SendMessageW(Edit(kKeyField).Hwnd(), EM_LIMITTEXT, 1, 0);
    SendMessageW(Edit(kDelayField).Hwnd(), EM_LIMITTEXT, 4, 0);

    for (int id : {kMacroListId, kEventListId}) {
        CListBoxEx& list = List(id);
        list.SetBackground(kListBackground, kListSelectedBackground);
        list.SetTextColours(kListText, kListSelectedText);
        list.SetItemHeight(18);
        list.SetNotifyTarget(Hwnd(), true);
        // Only the macro list can be renamed in place, up to kMacroNameMaxLength characters.
        if (id == kMacroListId) list.SetRename(true, static_cast<int>(kMacroNameMaxLength));
    }
    Button(kCategoryButton).SetTextColours(0x00676153, 0x00FFFFFF, 0x00FFFFFF);
    // The editor's options stay readable on their ticked look too.
    for (int id : {kKeyOption, kDelayOption}) Button(id).SetTextColours(0x00DCDCDC, 0x00FFFFFF, 0x00FFFFFF);
    // The pads report both press and release through onPress, wired in Wire.
    for (int id : {kLeftPad, kMiddlePad, kRightPad}) Button(id).SetNotifyPress(true);

    SetCaptions();
    Wire();
    SetShownTimer(kRepeatTimer, kRepeatTimerMs);
    ShowModel();
    return true;
}

void CDlgMacro::SetCaptions() {
    Button(kNoDelay).SetText(LangText("str_macro_delay"));
    Button(kKeyOption).SetText(LangText("str_macro_msg6"));
    Button(kDelayOption).SetText(LangText("str_macro_msg7"));
}

void CDlgMacro::ReapplyLanguage() {
    FollowLanguage();
    SetCaptions();
    ShowModel();
}

void CDlgMacro::Wire() {
    // Wraps a model action so each click is followed by ShowModel.
    auto act = [this](auto fn) {
        return [this, fn] {
            fn(*model_);
            ShowModel();
        };
    };
    OnClick(kCategoryButton, [this] { OpenCategoryMenu(); });
    OnClick(kNewMacro, [this] {
        model_->NewMacro();
        ShowModel();
        // A new macro's name editor opens right away, but only when the model shows a macro.
        if (model_->ShownMacro() >= 0) List(kMacroListId).OpenEditor(model_->ShownMacro());
    });
    OnClick(kDeleteMacro, act([](CMacroPageModel& m) { m.DeleteSelectedMacro(); }));
    OnClick(kInsert, act([](CMacroPageModel& m) { m.PressInsert(); }));
    OnClick(kDeleteEvent, act([](CMacroPageModel& m) { m.PressDeleteEvent(); }));
    OnClick(kChangeEvent, act([](CMacroPageModel& m) { m.PressChange(); }));
    OnClick(kRecord, [this] {
        model_->PressRecord();
        ShowModel();
        // Keys typed while recording must not reach a list (its type-ahead would change the
        // selection and so end the recording).
        if (model_->Recording()) SetFocus(Hwnd());
    });
    OnClick(kNoDelay, act([](CMacroPageModel& m) { m.SetNoDelay(!m.NoDelay()); }));
    OnClick(kKeyOption, act([](CMacroPageModel& m) { m.ChooseKeyOption(); }));
    OnClick(kDelayOption, act([](CMacroPageModel& m) { m.ChooseDelayOption(); }));
    OnClick(kKeyOk, act([](CMacroPageModel& m) { m.PressKeyOk(); }));
    OnClick(kDelayOk, act([](CMacroPageModel& m) { m.PressDelayOk(); }));

    const std::pair<int, MacroPad> pads[] = {{kLeftPad, MacroPad::Left}, {kMiddlePad, MacroPad::Middle}, {kRightPad, MacroPad::Right}};
    for (const auto& [id, pad] : pads)
        Button(id).onPress = [this, pad](bool down) { model_->OnPad(pad, down); };

    List(kMacroListId).onSelChange = [this](int index) {
        model_->SelectMacro(index);
        ShowModel();
    };
    List(kMacroListId).onRenamed = [this](int index) {
        model_->RenameMacro(index, List(kMacroListId).GetText(index));
        ShowModel();
    };
    List(kEventListId).onSelChange = [this](int index) {
        model_->SelectEvent(index);
        ShowModel();
    };

    Edit(kRepeatField).onChange = [this] {
        // Ignores the change while ShowModel or SetEditText writes the field; otherwise each
        // redraw would feed the text back and call ShowModel again.
        if (showing_) return;
        model_->SetRepeatText(Edit(kRepeatField).Text());
        ShowModel();
    };
    Edit(kDelayField).onChange = [this] {
        // No ShowModel here, so the delay field being typed into is not rewritten from the model
        // mid-edit.
        if (!showing_) model_->SetDelayText(Edit(kDelayField).Text());
    };
}

// True without a model; otherwise the model's answer, given after the page shows the checked
// field.
bool CDlgMacro::CheckRepeatCount() {
    if (!model_) return true;
    const bool unchanged = model_->CheckRepeatField();
    ShowModel();
    return unchanged;
}

void CDlgMacro::CloseCategoryMenu() { CloseMenuEx(); }

void CDlgMacro::SaveMacros() {
    // The pending save timer is killed first so a save done now is not repeated when it fires;
    // Hwnd is checked because this also runs from the destructor.
    if (Hwnd()) KillTimer(Hwnd(), kSaveTimer);
    if (library_) library_->SaveIfChanged();
}

void CDlgMacro::EndRecording() {
    if (!model_) return;
    model_->StopRecording();
    ShowModel();
}

void CDlgMacro::FillList(int category) {
    if (!model_) return;
    model_->FillCategory(category);
    ShowModel();
    // Selections are remembered only after ShowModel has shown the refilled category.
    model_->RememberSelections();
}

void CDlgMacro::OpenCategoryMenu() {
    RECT button;
    GetWindowRect(Item(kCategoryButton), &button);
    std::vector<MenuExItem> items;
    // Item ids are the category numbers 1 to kGameCategoryCount; the chosen one comes back as
    // lParam of msg::MenuItemChosen.
    for (int c = 1; c <= kGameCategoryCount; ++c)
        items.push_back(MakeMenuExItem(static_cast<uint32_t>(c), GameCategoryMenuText(c)));
    // Opens just below the category button, one pixel in from its bottom-left corner.
    OpenMenuEx(Hwnd(), POINT{button.left + 1, button.bottom + 1}, installDir_, items);
}

void CDlgMacro::ShowModel() {
    if (!model_ || !Hwnd()) return;
    showing_ = true;
    const CMacroPageModel& m = *model_;
    SetCaption(Button(kCategoryButton), m.CategoryButtonText());

    const bool recording = m.Recording();
    CGDIBitmapBtn& record = Button(kRecord);
    if (SetCaption(record, RecordCaption(recording)))
        record.SetTextColours(recording ? kRecordingText : kRecordText, 0x00FFFFFF, 0x00FFFFFF);
    SetHint(kRecord, recording ? kRecordingHint : kRecordHint);
    for (int id : kEditButtons) EnableWindow(Item(id), m.EditButtonsEnabled());
    Button(kNoDelay).SetCheck(m.NoDelay());

    ShowLists();
    ShowEditor();
    SetEditText(kRepeatField, m.RepeatText());

    // The model's focus request is applied only after every field and list has been filled.
    switch (model_->TakeFocus()) {
    case MacroFocus::KeyField: SetFocus(Item(kKeyField)); break;
    case MacroFocus::DelayField: SetFocus(Item(kDelayField)); break;
    case MacroFocus::KeyOk: SetFocus(Item(kKeyOk)); break;
    case MacroFocus::DelayOk: SetFocus(Item(kDelayOk)); break;
    case MacroFocus::None: break;
    }
    showing_ = false;
}

void CDlgMacro::ShowLists() {
    const CMacroPageModel& m = *model_;
    CListBoxEx& macros = List(kMacroListId);
    // Rebuilt only when the revision moved, so repeated ShowModel calls keep the list and its
    // scroll position.
    if (shownMacroRevision_ != m.MacroListRevision()) {
        shownMacroRevision_ = m.MacroListRevision();
        // Drawing is off during the refill; the invalidate after it paints the list once.
        SendMessageW(macros.Hwnd(), WM_SETREDRAW, FALSE, 0);
        macros.ResetContent();
        for (const MacroListEntry& e : m.Macros()) macros.AddItem(0, e.name, e.id);
        SendMessageW(macros.Hwnd(), WM_SETREDRAW, TRUE, 0);
        InvalidateRect(macros.Hwnd(), nullptr, TRUE);
    }
    // Selection is set only when it differs from the model's.
    if (macros.GetCurSel() != m.MacroSelection()) macros.SetCurSel(m.MacroSelection());

    CListBoxEx& events = List(kEventListId);
    if (shownEventRevision_ != m.EventListRevision()) {
        shownEventRevision_ = m.EventListRevision();
        SendMessageW(events.Hwnd(), WM_SETREDRAW, FALSE, 0);
        events.ResetContent();
        for (const MacroItem& item : m.Events())
            events.AddItem(static_cast<uint32_t>(EventListKind(item)), EventListText(item), item.value);
        SendMessageW(events.Hwnd(), WM_SETREDRAW, TRUE, 0);
        InvalidateRect(events.Hwnd(), nullptr, TRUE);
    }
    if (events.GetCurSel() != m.EventSelection()) events.SetCurSel(m.EventSelection());
}

void CDlgMacro::ShowEditor() {
    const MacroEditorView& e = model_->Editor();
    // The widget's own visible flag: IsWindowVisible also answers false for every widget while
    // the page itself is hidden, which would leave a widget shown that the model hides.
    auto show = [this](int id, bool on) {
        HWND w = Item(id);
        // SW_SHOWNA shows without activating, so focus stays where it was.
        if (w && OwnVisible(w) != on) ShowWindow(w, on ? SW_SHOWNA : SW_HIDE);
    };
    show(kKeyOption, e.keyOptionShown);
    show(kKeyField, e.keyFieldShown);
    show(kKeyOk, e.keyOkShown);
    show(kDelayOption, e.delayOptionShown);
    show(kDelayField, e.delayFieldShown);
    show(kDelayOk, e.delayOkShown);
    Button(kKeyOption).SetCheck(e.keyOptionTicked);
    Button(kDelayOption).SetCheck(e.delayOptionTicked);
    SetEditText(kKeyField, e.keyFieldText);
    SetEditText(kDelayField, e.delayFieldText);
}

void CDlgMacro::SetEditText(int id, const std::u16string& text) {
    CBitmapEdit& edit = Edit(id);
    // Unchanged text is not set again, so the caret does not jump while the user types.
    if (edit.Text() == text) return;
    const bool wasShowing = showing_;
    // showing_ is saved and restored because this runs both inside ShowModel, where it is already
    // true, and on its own.
    showing_ = true;
    edit.SetText(text);
    // The caret after the text, where the user goes on typing.
    SendMessageW(edit.Hwnd(), EM_SETSEL, text.size(), text.size());
    showing_ = wasShowing;
}

void CDlgMacro::PaintOver(HDC dc) {
    // For each hidden editor widget, its layout place grown by one pixel is filled with the box
    // colour, clipped to the box.
    const RECT box = ToRect(SheetsChinese() ? kEditorBoxZh : kEditorBoxEn);
    CBrushHandle fill(CreateSolidBrush(kEditorBoxColour));
    for (const ControlRow& row : kControls) {
        if (std::find(std::begin(kEditorWidgets), std::end(kEditorWidgets), row.id) == std::end(kEditorWidgets))
            continue;
        HWND w = Item(row.id);
        if (w && OwnVisible(w)) continue;
        const Rect place = LayoutRect(row, SheetsChinese());
        RECT r = ToRect(place);
        InflateRect(&r, 1, 1);  // the looks' anti-aliased edges
        // IntersectRect clips the fill to the box; a place wholly outside it is not filled.
        if (IntersectRect(&r, &r, &box)) FillRect(dc, &r, fill.Get());
    }
}

LRESULT CDlgMacro::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case msg::CaptureEvent:
        if (model_) {
            // The two message words go to the model as two 32-bit values.
            model_->OnKeyEvent(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
            ShowModel();
        }
        return 0;
    case msg::MenuItemChosen:
        // The menu is closed before the chosen category is applied.
        CloseMenuEx();
        if (model_) {
            model_->ChooseCategory(static_cast<int>(lParam));
            ShowModel();
        }
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer) {
            CheckRepeatCount();
            return 0;
        }
        if (wParam == kSaveTimer) {
            SaveMacros();
            return 0;
        }
        // Timers other than these two fall through to CPage.
        break;
    case WM_LBUTTONDOWN:
        // A click anywhere on the page closes an open category menu.
        CloseMenuEx();
        break;
    case WM_SHOWWINDOW:
        // A language switch while the page was hidden: take the new layout before it shows.
        if (wParam && model_ && SheetsChinese() != UiChinese()) ReapplyLanguage();
        break;
    case WM_DESTROY:
        // Both steps are repeated in the destructor, where they do nothing more: the timer is gone
        // and SaveMacros saves only if something changed.
        KillShownTimer(kRepeatTimer);
        SaveMacros();
        break;
    default:
        break;
    }
    // Each message that breaks out of the switch, handled or not, also reaches CPage.
    return CPage::OnMessage(message, wParam, lParam);
}

} // namespace n640::win
