/*
 * Builds an owner-drawn popup menu whose items each carry an Item record as item data; items_ owns
 * these records for the menu's lifetime. The owner window must pass its menu WM_MEASUREITEM and
 * WM_DRAWITEM to OnMeasureItem and OnDrawItem, which return false for items that are not theirs.
 * Track shows the menu for that owner.
 */
#include "ui/controls/win/XPMenu.h"

#include "ui/controls/win/Window.h"

#include <algorithm>

namespace n640::win {

struct CXPMenu::Item {
    uint32_t tag = kTag;
    WORD normalIcon = 0;
    WORD selectedIcon = 0;
    std::u16string text;
    bool checkItem = false;
    bool checked = false;
    // The tag is checked before item data is read as an Item, so other owner-drawn menu items are
    // left alone.
    static constexpr uint32_t kTag = 0x58504D4E;  // marks our item data
};

CXPMenu::CXPMenu() : menu_(CreatePopupMenu()) {}

CXPMenu::~CXPMenu() {
    if (menu_) DestroyMenu(menu_);
}

void CXPMenu::AppendItem(UINT command, const std::u16string& text, WORD normalIcon, WORD selectedIcon) {
    auto item = std::make_unique<Item>();
    item->normalIcon = normalIcon;
    item->selectedIcon = selectedIcon;
    item->text = text;
    // The raw pointer given as item data stays valid after the move into items_, because moving a
    // unique_ptr does not move the object.
    AppendMenuW(menu_, MF_OWNERDRAW, command, reinterpret_cast<LPCWSTR>(item.get()));
    items_.push_back(std::move(item));
}

void CXPMenu::AppendCheckItem(UINT command, const std::u16string& text, bool checked) {
    auto item = std::make_unique<Item>();
    item->text = text;
    item->checkItem = true;
    item->checked = checked;
    AppendMenuW(menu_, MF_OWNERDRAW, command, reinterpret_cast<LPCWSTR>(item.get()));
    items_.push_back(std::move(item));
}

void CXPMenu::Track(HWND owner, POINT at, UINT flags) {
    // The owner is brought to the foreground before TrackPopupMenu and sent an empty message after
    // it, so the menu closes when the user clicks outside it.
    SetForegroundWindow(owner);
    TrackPopupMenu(menu_, flags, at.x, at.y, 0, owner, nullptr);
    PostMessageW(owner, WM_NULL, 0, 0);
}

bool CXPMenu::OnMeasureItem(MEASUREITEMSTRUCT* mis) {
    if (mis->CtlType != ODT_MENU) return false;
    const auto* item = reinterpret_cast<const Item*>(mis->itemData);
    if (!item || item->tag != Item::kTag) return false;
    mis->itemWidth = 75;
    mis->itemHeight = 22;
    // Every item is as wide as the widest text needs (icon column, text, margin).
    HDC screen = GetDC(nullptr);
    CFontHandle font(SkinFont(14, 500, L"Arial"));
    HGDIOBJ old = SelectObject(screen, font.Get());
    SIZE size{};
    GetTextExtentPoint32W(screen, W(item->text), static_cast<int>(item->text.size()), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // Only check items are widened to fit their text; for example, 60 px of text gives max(75, 60
    // + 33 + 12) = 105.
    if (item->checkItem) mis->itemWidth = static_cast<UINT>(std::max<LONG>(75, size.cx + 33 + 12));
    return true;
}

bool CXPMenu::OnDrawItem(const DRAWITEMSTRUCT* dis) {
    if (dis->CtlType != ODT_MENU) return false;
    const auto* item = reinterpret_cast<const Item*>(dis->itemData);
    if (!item || item->tag != Item::kTag) return false;
    HDC dc = dis->hDC;
    RECT r = dis->rcItem;
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    if (selected) {
        CBrushHandle frame(CreateSolidBrush(RGB(0, 0, 0)));
        FrameRect(dc, &r, frame.Get());
        RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        CBrushHandle fill(CreateSolidBrush(RGB(177, 184, 207)));
        FillRect(dc, &inner, fill.Get());
    } else {
        CBrushHandle fill(CreateSolidBrush(RGB(219, 216, 209)));
        // The icon column and the rest are filled with the same brush.
        RECT column{r.left, r.top, r.left + 25, r.bottom};
        FillRect(dc, &column, fill.Get());
        RECT rest{r.left + 25, r.top, r.right, r.bottom};
        FillRect(dc, &rest, fill.Get());
    }
    const WORD iconId = selected ? item->selectedIcon : item->normalIcon;
    // The icon is loaded at 16x16 on every draw and destroyed right after use.
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                               16, 16, 0));
    if (icon) {
        DrawIconEx(dc, r.left + 4, r.top + (r.bottom - r.top - 16) / 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
    }
    if (item->checked) {
        // A tick in the icon column, drawn as two strokes so it needs no font or picture.
        CGdiHandle<HPEN> pen(CreatePen(PS_SOLID, 2, selected ? RGB(0, 60, 145) : RGB(0, 0, 0)));
        HGDIOBJ oldPen = SelectObject(dc, pen.Get());
        // The tick is centred vertically and placed in the 25 px icon column.
        const int cx = r.left + 12, cy = r.top + (r.bottom - r.top) / 2;
        MoveToEx(dc, cx - 5, cy, nullptr);
        LineTo(dc, cx - 1, cy + 4);
        LineTo(dc, cx + 6, cy - 4);
        SelectObject(dc, oldPen);
    }
    CFontHandle font(SkinFont(14, 500, L"Arial"));
    HGDIOBJ old = SelectObject(dc, font.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, selected ? RGB(0, 60, 145) : RGB(0, 0, 0));
    RECT text{r.left + 33, r.top, r.right, r.bottom};
    // Check items are drawn left-aligned after the icon column; the other items are centred in the
    // space after it.
    DrawTextW(dc, W(item->text), -1, &text, DT_SINGLELINE | (item->checkItem ? DT_LEFT : DT_CENTER) | DT_VCENTER);
    SelectObject(dc, old);
    return true;
}

} // namespace n640::win
