/*
 * Owns a page's three skin sheets (normal, over, down) and the controls made from a ControlRow
 * table, each kept in an Entry holding the one control object its kind needs. The sheets are
 * either given by the caller or decoded from args_.skinDir as CLazySheets steps say: showing the
 * page decodes them, hiding it or going to the tray releases them, and after each layout the over
 * and down sheets are dropped again until Sheets() reloads them. Relayout places every control for
 * the current language and re-skins buttons and sliders.
 */
#include "ui/controls/win/Page.h"

#include <cassert>

#include "i18n/UiLanguage.h"
#include "platform/Poster.h"
#include "ui/controls/win/ListBoxEx.h"
#include "ui/controls/win/PngHSlider.h"

namespace n640::win {

// CreateOne sets at most one of the four pointers; Area rows get none and so have no window.
struct CPage::Entry {
    ControlRow row;
    std::unique_ptr<CGDIBitmapBtn> button;  // Button, Check, Radio and Colour rows
    std::unique_ptr<CBitmapEdit> edit;
    std::unique_ptr<CPngHSliderBar> slider;
    std::unique_ptr<CListBoxEx> list;

    HWND Window() const {
        if (button) return button->Hwnd();
        if (edit) return edit->Hwnd();
        if (slider) return slider->Hwnd();
        // A list may sit inside a scroll frame, so the outer window is the one that is moved and
        // hit-tested.
        if (list) return list->OuterHwnd();
        return nullptr;
    }
};

CPage::CPage() = default;
CPage::~CPage() {
    // The controls go before the page's window (their destructors destroy their own windows).
    entries_.clear();
    Destroy();
}

bool CPage::CreatePage(HWND parent, const PageArgs& args) {
    // args_ is kept for later sheet reloads, layouts and hints (skinDir, sheet, hintTarget).
    args_ = args;
    return Create(args.exStyle, L"", args.style | WS_CHILD, args.rect.left, args.rect.top, args.rect.Width(),
                  args.rect.Height(), parent, args.id);
}

bool CPage::LoadSheets(const std::filesystem::path& normal, const std::filesystem::path& over,
                       const std::filesystem::path& down) {
    loaded_[0] = LoadSkinImage(normal);
    loaded_[1] = LoadSkinImage(over);
    loaded_[2] = LoadSkinImage(down);
    // sheets_ holds the raw handles owned by loaded_, so clearing a loaded_ slot must also clear
    // the matching sheets_ slot, as Take and LetGoOfCutSheets do.
    for (int i = 0; i < 3; ++i) sheets_[i] = loaded_[i].bitmap.Get();
    Invalidate();
    return loaded_[0] && loaded_[1] && loaded_[2];
}

void CPage::UseSheets(HBITMAP normal, HBITMAP over, HBITMAP down) {
    // These bitmaps stay the caller's: loaded_ is not touched, so the caller must keep them alive
    // while the page paints from them.
    sheets_[0] = normal;
    sheets_[1] = over;
    sheets_[2] = down;
    Invalidate();
}

bool CPage::FollowLanguage() {
    const CLazySheets::Follow f = lazy_.FollowLanguage(UiChinese());
    Take(f.step);
    // The layout is redone after a decode as well as after a language change, then the over and
    // down sheets are let go of again.
    if (f.changed || f.step == CLazySheets::Step::Decode) {
        Relayout();
        LetGoOfCutSheets();
    }
    return f.changed;
}

bool CPage::Take(CLazySheets::Step step) {
    switch (step) {
    case CLazySheets::Step::Decode: {
        // With no language followed yet, value_or(false) takes the non-Chinese files.
        const auto files = SheetFiles(args_.sheet, lazy_.Followed().value_or(false));
        LoadSheets(args_.skinDir / files[0], args_.skinDir / files[1], args_.skinDir / files[2]);
        // Decode is the only step that returns true, so TakeAndCut relays the page out only after
        // fresh sheets.
        return true;
    }
    case CLazySheets::Step::Release:
        for (int i = 0; i < 3; ++i) {
            loaded_[i] = SkinImage{};
            sheets_[i] = nullptr;
        }
        return false;
    case CLazySheets::Step::None:
        break;
    }
    return false;
}

// Going to the tray can only release sheets, so nothing is relaid.
void CPage::GoToTray() { Take(lazy_.ToTray()); }

void CPage::BackFromTray() { TakeAndCut(lazy_.FromTray()); }

void CPage::TakeAndCut(CLazySheets::Step step) {
    // Relayout re-skins the controls from the fresh sheets, and its Sheets() calls may reload the
    // over and down sheets; they are cut only after SheetsDecoded has run with all three present.
    if (!Take(step)) return;
    Relayout();
    SheetsDecoded();
    LetGoOfCutSheets();
}

void CPage::LetGoOfCutSheets() {
    if (!lazy_.Holds()) return;  // sheets given by the caller, or none
    // Index 0 is kept because the page paints from it; the down sheet is also kept when
    // PaintsFromDownSheet is true.
    for (int i = 1; i < 3; ++i) {
        if (i == 2 && PaintsFromDownSheet()) continue;
        loaded_[i] = SkinImage{};
        sheets_[i] = nullptr;
    }
}

SkinSheets CPage::Sheets() {
    // Reloads only the missing over and down sheets, in the language SheetsChinese gives, so
    // buttons are never skinned from null handles; sheets given by the caller are never reloaded.
    if (lazy_.Holds() && (!loaded_[1] || !loaded_[2])) {
        const auto files = SheetFiles(args_.sheet, SheetsChinese());
        for (int i = 1; i < 3; ++i) {
            if (loaded_[i]) continue;
            loaded_[i] = LoadSkinImage(args_.skinDir / files[static_cast<size_t>(i)]);
            sheets_[i] = loaded_[i].bitmap.Get();
        }
    }
    SkinSheets s;
    s.normal = sheets_[0];
    s.hover = sheets_[1];
    s.pressed = sheets_[2];
    // The disabled state reuses the normal sheet.
    s.disabled = sheets_[0];
    return s;
}

void CPage::CreateControls(std::span<const ControlRow> table) {
    for (const ControlRow& row : table) {
        auto e = std::make_unique<Entry>();
        e->row = row;
        // CreateOne's Sheets() call may load the over and down sheets; they stay until the next
        // cut.
        CreateOne(*e);
        entries_.push_back(std::move(e));
    }
}

void CPage::CreateOne(Entry& e) {
    const Rect r = LayoutRect(e.row, UiChinese());
    switch (e.row.kind) {
    case ControlKind::Button:
    case ControlKind::Check:
    case ControlKind::Radio:
    case ControlKind::Colour: {
        BitmapBtnArgs a;
        a.id = e.row.id;
        a.rect = r;
        a.checkMode = e.row.kind == ControlKind::Check || e.row.kind == ControlKind::Radio;
        a.toggleOnPress = e.row.kind == ControlKind::Check;
        a.tooltipKey = e.row.tooltip;
        if (e.row.kind == ControlKind::Colour) {
            e.button = std::make_unique<CColorBtn>();
        } else {
            e.button = std::make_unique<CGDIBitmapBtn>();
        }
        e.button->Create(Hwnd(), a);
        // Colour buttons take no skin from the sheets.
        if (e.row.kind != ControlKind::Colour) e.button->SetSkin(r, Sheets());
        break;
    }
    case ControlKind::Edit: {
        BitmapEditArgs a;
        a.id = e.row.id;
        a.rect = r;
        e.edit = std::make_unique<CBitmapEdit>();
        e.edit->Create(Hwnd(), a);
        break;
    }
    case ControlKind::Slider: {
        SliderArgs a;
        a.id = e.row.id;
        a.rect = r;
        a.thumbPicture = args_.skinDir / L"Slider.png";
        // The slider keeps the normal sheet's handle, so Relayout hands it over again after the
        // sheets change.
        a.background = sheets_[0];
        e.slider = std::make_unique<CPngHSliderBar>();
        e.slider->Create(Hwnd(), a);
        break;
    }
    case ControlKind::List: {
        ListBoxArgs a;
        a.id = e.row.id;
        a.rect = r;
        // ListBoxArgs wants the install folder whose skins folder holds the pictures, one level up
        // from the page's skinDir.
        a.skinDir = args_.skinDir.parent_path();
        e.list = std::make_unique<CListBoxEx>();
        e.list->Create(Hwnd(), a);
        break;
    }
    case ControlKind::Area:
        break;
    }
}

void CPage::Relayout() {
    const bool chinese = UiChinese();
    for (auto& e : entries_) {
        const Rect r = LayoutRect(e->row, chinese);
        // Only rows with a window move; Area rows exist only as table rectangles, which PostHints
        // still uses.
        if (HWND w = e->Window()) {
            SetWindowPos(w, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (e->button && e->row.kind != ControlKind::Colour) e->button->SetSkin(r, Sheets());
        if (e->slider) {
            const RECT rr = ToRect(r);
            e->slider->SetTrackRect(rr);
            e->slider->SetBackground(rr, sheets_[0]);
        }
    }
    Invalidate();
}

CPage::Entry* CPage::Find(int id) {
    for (auto& e : entries_) {
        if (e->row.id == id) return e.get();
    }
    return nullptr;
}

const CPage::Entry* CPage::Find(int id) const {
    for (const auto& e : entries_) {
        if (e->row.id == id) return e.get();
    }
    return nullptr;
}

// A wrong id or kind is a mistake in the page's code (a callback stored on no control): debug builds
// stop at it; release builds hand out a window-less stand-in whose calls do nothing.
CGDIBitmapBtn& CPage::Button(int id) {
    static CGDIBitmapBtn none;
    Entry* e = Find(id);
    assert(e && e->button && "no button, check or radio row with this id");
    return e && e->button ? *e->button : none;
}

CColorBtn& CPage::Colour(int id) {
    static CColorBtn none;
    Entry* e = Find(id);
    // dynamic_cast is needed because Colour rows share the button slot with plain buttons; for any
    // other button it yields null.
    auto* colour = e && e->button ? dynamic_cast<CColorBtn*>(e->button.get()) : nullptr;
    assert(colour && "no colour row with this id");
    return colour ? *colour : none;
}

CBitmapEdit& CPage::Edit(int id) {
    static CBitmapEdit none;
    Entry* e = Find(id);
    assert(e && e->edit && "no edit row with this id");
    return e && e->edit ? *e->edit : none;
}

CPngHSliderBar& CPage::Slider(int id) {
    static CPngHSliderBar none;
    Entry* e = Find(id);
    assert(e && e->slider && "no slider row with this id");
    return e && e->slider ? *e->slider : none;
}

CListBoxEx& CPage::List(int id) {
    static CListBoxEx none;
    Entry* e = Find(id);
    assert(e && e->list && "no list row with this id");
    return e && e->list ? *e->list : none;
}

HWND CPage::Item(int id) const {
    const Entry* e = Find(id);
    return e ? e->Window() : nullptr;
}

void CPage::SetHint(int id, int hint) {
    if (Entry* e = Find(id)) e->row.hint = hint;
}

void CPage::PostHints(Point p) {
    std::vector<HintArea> areas;
    areas.reserve(entries_.size());
    for (const auto& e : entries_) {
        // A hint of 0 marks a row that shows no hint.
        if (e->row.hint == 0) continue;
        Rect r = LayoutRect(e->row, UiChinese());
        // A row with a window uses that window's real rectangle, mapped into page coordinates, in
        // place of its layout rectangle.
        if (HWND w = e->Window()) {
            RECT wr;
            GetWindowRect(w, &wr);
            // Mapping two POINTs maps the RECT's two corners.
            MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&wr), 2);
            r = {wr.left, wr.top, wr.right, wr.bottom};
        }
        areas.push_back({r, e->row.hint});
    }
    // Without a hintTarget the hints go to the root owner window, one post for each hint under p.
    HWND target = args_.hintTarget ? args_.hintTarget : GetAncestor(Hwnd(), GA_ROOTOWNER);
    if (!target) return;
    for (int hint : HintsAt(areas, p)) PostMessageW(target, msg::ShowHint, 0, hint);
}

bool CPage::PreTranslate(MSG& m) {
    // True swallows the message, only when the key filter is on and the key is one the page drops.
    return keyFilter_ && IsDroppedPageKey(m.message, static_cast<uint32_t>(m.wParam));
}

void CPage::Paint(HDC dc) {
    PaintBuffered(dc, [this](HDC mem, const RECT& c) {
        // The normal sheet covers the whole client area, then PaintOver draws on top in the same
        // buffer.
        BlitBitmap(mem, 0, 0, c.right, c.bottom, sheets_[0]);
        PaintOver(mem);
    });
}

LRESULT CPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam 0 means the message comes from a ShowWindow call, not from a parent being minimised
    // or restored.
    if (message == WM_SHOWWINDOW && lParam == 0) {
        // Sent before the page becomes visible: the sheets are there before it first paints.
        if (!wParam) {
            lazy_.Hide();
        } else {
            TakeAndCut(lazy_.Show());
        }
    }
    if (LRESULT painted = 0; PaintMessage(message, painted, [&](HDC dc) { Paint(dc); })) return painted;
    if (message == WM_MOUSEMOVE) {
        // Buttons post their moves here too, some in other coordinates: the pointer itself decides.
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(Hwnd(), &pt);
        PostHints({pt.x, pt.y});
        return 0;
    }
    if (message == WM_LBUTTONDOWN) {
        // A click on the page itself takes the focus, so an open editor on it is left (and commits).
        SetFocus(Hwnd());
        return 0;
    }
    // Every other message gets the window's default handling.
    return Default(message, wParam, lParam);
}

} // namespace n640::win
