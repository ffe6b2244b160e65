// MenuEx.dll: a skinned popup menu opened at a screen point. Choosing an item posts msg::MenuItemChosen with the
// item's id to the owner window and closes the menu; a click elsewhere, Escape or DestroyMenuEx
// close it without a choice. One menu at a time; the caller's message loop drives it.

#include <windows.h>

#include <string>
#include <vector>

#include "menuex/MenuExApi.h"

namespace {

// Registered once by RegisterOnce; CreateWindowExW finds the menu's window procedure by this name.
constexpr wchar_t kClassName[] = L"N640MenuEx";
// kMinWidth is the narrowest a menu gets, even with short texts; the two paddings are added to the
// widest text when the width is chosen.
constexpr int kMinWidth = 140;
constexpr int kTextLeft = 14;
constexpr int kTextRight = 14;

// Set on process attach; used as the instance of both the window class and each menu window.
HINSTANCE g_module = nullptr;

struct Menu {
    HWND window = nullptr;
    HWND owner = nullptr;
    COLORREF background = 0;
    COLORREF text = 0;
    COLORREF highlight = 0;
    // Indexed in the order of CreateMenuEx's path parameters; Paint only ever draws entries 0 to
    // 2.
    HBITMAP pictures[n640::kMenuExPictureCount] = {};
    struct Item {
        uint32_t id;
        std::wstring text;
    };
    std::vector<Item> items;
    n640::MenuExLayout layout;
    HFONT font = nullptr;
    // Item indexes, -1 for none; pressed is set on the button press and checked on the release, so
    // a choice needs both on one item.
    int hover = -1;
    int pressed = -1;
    // Set together with clearing g_menu, so messages sent while the window is destroyed cannot
    // close the same menu a second time.
    bool closing = false;
};

// MenuProc finds menu state only through this pointer; messages for any other window of the class
// go to DefWindowProcW.
Menu* g_menu = nullptr;  // the open menu

// A null or empty path, or a file that fails to load, gives no picture, and Paint then falls back
// to plain fills.
HBITMAP LoadPicture(const wchar_t* path) {
    if (!path || !*path) return nullptr;
    return static_cast<HBITMAP>(LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

// Frees only the GDI objects and the record; the window has to be destroyed first, which CloseMenu
// does.
void FreeMenu(Menu* m) {
    for (HBITMAP& b : m->pictures) {
        if (b) DeleteObject(b);
        b = nullptr;
    }
    if (m->font) DeleteObject(m->font);
    delete m;
}

// g_menu is cleared before DestroyWindow, so a WM_CAPTURECHANGED sent during destruction reaches
// DefWindowProcW rather than this menu.
void CloseMenu() {
    Menu* m = g_menu;
    if (!m || m->closing) return;
    m->closing = true;
    g_menu = nullptr;
    if (m->window && IsWindow(m->window)) DestroyWindow(m->window);
    FreeMenu(m);
}

// Draws a picture stretched over a rectangle; false without the picture.
bool DrawPicture(HDC dc, HBITMAP picture, const RECT& r) {
    if (!picture) return false;
    BITMAP bm{};
    if (!GetObjectW(picture, sizeof bm, &bm)) return false;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, picture);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    // The picture is selected out before DeleteDC so that FreeMenu can still delete it.
    SelectObject(mem, old);
    DeleteDC(mem);
    return true;
}

void Paint(Menu& m, HDC dc) {
    RECT c;
    GetClientRect(m.window, &c);
    // Drawn into an off-screen bitmap and copied with one BitBlt; together with WM_ERASEBKGND
    // returning 1 this keeps hover changes from flickering.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP buffer = CreateCompatibleBitmap(dc, c.right, c.bottom);
    HGDIOBJ oldBmp = SelectObject(mem, buffer);
    HBRUSH back = CreateSolidBrush(m.background);
    FillRect(mem, &c, back);
    DeleteObject(back);
    HBRUSH frame = CreateSolidBrush(m.highlight);
    FrameRect(mem, &c, frame);
    DeleteObject(frame);
    HGDIOBJ oldFont = SelectObject(mem, m.font);
    SetBkMode(mem, TRANSPARENT);
    for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
        // Rows start below the 1-pixel frame: with itemHeight 24, item 2 spans y 49 to 72, the
        // same rows MenuExLayout::ItemAt reports.
        RECT r{1, 1 + i * m.layout.itemHeight, c.right - 1, 1 + (i + 1) * m.layout.itemHeight};
        // Pictures: 0 normal, 1 over, 2 down (items without a submenu).
        const int look = i == m.pressed ? 2 : (i == m.hover ? 1 : 0);
        // Without a picture a normal row keeps the background, while a hovered or pressed row is
        // filled with the highlight colour.
        if (!DrawPicture(mem, m.pictures[look], r) && look != 0) {
            HBRUSH hl = CreateSolidBrush(m.highlight);
            FillRect(mem, &r, hl);
            DeleteObject(hl);
        }
        SetTextColor(mem, m.text);
        RECT tr{r.left + kTextLeft, r.top, r.right - kTextRight, r.bottom};
        DrawTextW(mem, m.items[i].text.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    }
    SelectObject(mem, oldFont);
    BitBlt(dc, 0, 0, c.right, c.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBmp);
    DeleteObject(buffer);
    DeleteDC(mem);
}

LRESULT CALLBACK MenuProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages arriving during CreateWindowExW, before m->window is assigned, fall through to
    // DefWindowProcW.
    Menu* m = g_menu && g_menu->window == hwnd ? g_menu : nullptr;
    if (!m) return DefWindowProcW(hwnd, message, wParam, lParam);
    // Kept signed: while the menu holds the capture, presses left of or above it arrive as
    // negative client coordinates.
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(*m, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_MOUSEACTIVATE:
        // Clicks do not activate the menu, so the owner window keeps activation while the menu is
        // open.
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
        const int at = m->layout.ItemAt(x, y);
        if (at != m->hover) {
            m->hover = at;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        RECT c;
        GetClientRect(hwnd, &c);
        if (x < 0 || y < 0 || x >= c.right || y >= c.bottom) {
            // A press outside while the menu holds the capture: close without a choice.
            CloseMenu();
            return 0;
        }
        // A press on the frame gives -1, so releasing there chooses nothing.
        m->pressed = m->layout.ItemAt(x, y);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONUP: {
        const int at = m->layout.ItemAt(x, y);
        // Pressing item 1 and releasing on item 2 clears pressed and posts nothing.
        if (at >= 0 && at == m->pressed) {
            // Posted, not sent, so the owner handles the choice after the menu is gone; m is freed
            // by CloseMenu and is not touched after it.
            PostMessageW(m->owner, n640::kMenuExChosen, 0, static_cast<LPARAM>(m->items[at].id));
            CloseMenu();
            return 0;
        }
        m->pressed = -1;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_RBUTTONDOWN:
        // Only a right press left of or above the menu closes it; any other right press is
        // ignored.
        if (x < 0 || y < 0) CloseMenu();
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the menu has lost its click-away watch.
        if (reinterpret_cast<HWND>(lParam) != hwnd) CloseMenu();
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) CloseMenu();
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool RegisterOnce() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_DROPSHADOW gives the popup a shadow.
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = MenuProc;
    wc.hInstance = g_module;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    // A class already registered in the process also counts as success.
    registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

__declspec(dllexport) int __cdecl CreateMenuEx(HWND owner, int itemHeight, const POINT* at, COLORREF background,
                                               COLORREF text, COLORREF highlight, const wchar_t* normalLeft,
                                               const wchar_t* overLeft, const wchar_t* downLeft,
                                               const wchar_t* disabledLeft, const wchar_t* normalSub,
                                               const wchar_t* overSub, const wchar_t* downSub,
                                               const wchar_t* disabledSub, const n640::MenuExItem* items, int count) {
    // An open menu is closed first, even when the new arguments are then rejected.
    CloseMenu();
    if (!at || !items || count <= 0 || itemHeight <= 0 || !RegisterOnce()) return 0;
    auto* m = new Menu;
    m->owner = owner;
    m->background = background;
    m->text = text;
    m->highlight = highlight;
    // This order has to match the picture indexes Paint uses.
    const wchar_t* paths[n640::kMenuExPictureCount] = {normalLeft, overLeft, downLeft, disabledLeft,
                                                       normalSub, overSub, downSub, disabledSub};
    for (size_t i = 0; i < n640::kMenuExPictureCount; ++i) m->pictures[i] = LoadPicture(paths[i]);
    m->font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
    // Widest text decides the width.
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, m->font);
    int width = kMinWidth;
    for (int i = 0; i < count; ++i) {
        Menu::Item item{items[i].id, {}};
        // Copies up to the first 0, and at most 40 units when a record has no terminator.
        for (size_t k = 0; k < n640::kMenuExTextUnits && items[i].text[k]; ++k) {
            item.text.push_back(static_cast<wchar_t>(items[i].text[k]));
        }
        SIZE size{};
        GetTextExtentPoint32W(screen, item.text.c_str(), static_cast<int>(item.text.size()), &size);
        // Width is the widest text plus both paddings and 2 frame pixels: text 150 pixels wide
        // gives 150 + 14 + 14 + 2 = 180.
        if (size.cx + kTextLeft + kTextRight + 2 > width) width = size.cx + kTextLeft + kTextRight + 2;
        m->items.push_back(std::move(item));
    }
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    m->layout = n640::MenuExLayout{width, itemHeight, count};
    // Keep the menu on the screen.
    int x = at->x, y = at->y;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Clamped against the primary screen's size: at x 1900 on a 1920-wide screen, a 180-wide menu
    // moves to x 1740.
    if (x + width > sw) x = sw - width;
    if (y + m->layout.Height() > sh) y = sh - m->layout.Height();
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // Set before the window exists so that MenuProc accepts its messages once m->window is
    // assigned.
    g_menu = m;
    m->window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName, L"MenuEx", WS_POPUP, x,
                                y, width, m->layout.Height(), owner, nullptr, g_module, nullptr);
    if (!m->window) {
        g_menu = nullptr;
        FreeMenu(m);
        return 0;
    }
    ShowWindow(m->window, SW_SHOWNOACTIVATE);
    UpdateWindow(m->window);
    // The capture tells the menu of presses anywhere, so a click away can close it.
    SetCapture(m->window);
    return 1;
}

__declspec(dllexport) void __cdecl DestroyMenuEx() { CloseMenu(); }

// Returns TRUE only when it consumed an Escape press.
__declspec(dllexport) BOOL __cdecl DllPreTranslateMessage(MSG* msg) {
    // Escape closes an open menu; nothing else is taken from the caller's loop.
    if (g_menu && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        CloseMenu();
        return TRUE;
    }
    return FALSE;
}

} // extern "C"
