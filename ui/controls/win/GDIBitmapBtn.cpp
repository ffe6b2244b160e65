/*
 * Draws a skinned button from looks cut out of page sheets and tracks the pointer with mouse
 * capture to show hover and pressed looks. A click is posted to the parent as WM_COMMAND with
 * BN_CLICKED, and presses can also be posted as msg::PadButton when notifyPress is on. When those
 * messages come back through OnReflected, they become onClick and onPress calls. The shared
 * BitmapBtnState is changed by PressBitmapBtn on a press and by SetBtnCheck, and
 * ChooseBitmapBtnLook reads it at paint time to pick the look and the caption colour.
 */
#include "ui/controls/win/GDIBitmapBtn.h"

#include "platform/Poster.h"
#include "ui/controls/win/SkinImage.h"

namespace n640::win {

CGDIBitmapBtn::~CGDIBitmapBtn() = default;

// Stores the id and caption before the window exists, because Paint and the posted click use them.
// The rectangle is turned into a size, and WS_CHILD is always added.
bool CGDIBitmapBtn::Create(const std::u16string& caption, DWORD style, const RECT& rect, HWND parent, int id) {
    id_ = id;
    caption_ = caption;
    return CWindow::Create(0, W(caption), style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, id);
}

// Behaviour flags and callbacks are copied before the window is created, so the first messages
// already see them. The tooltip waits until the handle exists, since it is bound to it.
bool CGDIBitmapBtn::Create(HWND parent, const BitmapBtnArgs& a) {
    state_.checkMode = a.checkMode;
    state_.toggleOnPress = a.toggleOnPress;
    state_.hoverLooks = a.hoverLooks;
    notifyPress_ = a.notifyPress;
    bigFont_ = a.bigFont;
    onClick = a.onClick;
    onPress = a.onPress;
    if (!Create(a.caption, a.style, ToRect(a.rect), parent, a.id)) {
        return false;
    }
    if (!a.tooltipKey.empty()) SetTooltipKey(a.tooltipKey);
    return true;
}

void CGDIBitmapBtn::SetSkin(const Rect& r, const SkinSheets& s) {
    SetSkin(r.left, r.top, r.right, r.bottom, s.normal, s.hover, s.pressed, s.disabled, s.altNormal, s.altPressed);
}

// The BN_CLICKED posted from WM_LBUTTONUP lands here. For msg::PadButton, wParam holds
// WM_LBUTTONDOWN or WM_LBUTTONUP, so down is true only for the press. Anything unhandled returns
// false for default processing.
bool CGDIBitmapBtn::OnReflected(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && onClick) {
        onClick();
        result = 0;
        return true;
    }
    if (message == msg::PadButton && onPress) {
        onPress(wParam == WM_LBUTTONDOWN);
        result = 0;
        return true;
    }
    return false;
}

void CGDIBitmapBtn::SetSkin(int left, int top, int right, int bottom, HBITMAP normal, HBITMAP hover,
                            HBITMAP pressed, HBITMAP disabled, HBITMAP altNormal, HBITMAP altPressed) {
    // A look of the same sheet as another (the disabled look is often the normal one) shares its cut-out.
    looks_.Cut({normal, hover, pressed, disabled, altNormal, altPressed}, left, top, right, bottom);
    // Before the window exists, only the looks are stored. Once it exists, border, tab stop and
    // edge styles are stripped so nothing frames the picture.
    if (Hwnd()) {
        LONG style = GetWindowLongW(Hwnd(), GWL_STYLE) & ~(WS_BORDER | WS_TABSTOP);
        SetWindowLongW(Hwnd(), GWL_STYLE, style);
        LONG ex = GetWindowLongW(Hwnd(), GWL_EXSTYLE) & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE);
        SetWindowLongW(Hwnd(), GWL_EXSTYLE, ex);
        Invalidate();
    }
}

// The window text is kept equal to caption_, but Paint draws from caption_.
void CGDIBitmapBtn::SetText(const std::u16string& text) {
    caption_ = text;
    if (Hwnd()) {
        SetWindowTextW(Hwnd(), W(caption_));
        Invalidate();
    }
}

void CGDIBitmapBtn::SetTextColours(Colour normal, Colour hover, Colour pressed) {
    state_.normalText = normal;
    state_.hoverText = hover;
    state_.pressedText = pressed;
    Invalidate();
}

void CGDIBitmapBtn::SetCheckMode(bool checkMode, bool toggleOnPress) {
    state_.checkMode = checkMode;
    state_.toggleOnPress = toggleOnPress;
}

// SetBtnCheck reports whether the checked state changed, so an unchanged value costs no repaint.
void CGDIBitmapBtn::SetCheck(bool checked) {
    if (SetBtnCheck(state_, checked)) Invalidate();
}

void CGDIBitmapBtn::UseAltLooks(bool normal, bool pressed) {
    state_.useAltNormal = normal;
    state_.useAltPressed = pressed;
    Invalidate();
}

// WindowFromPoint is used rather than the client rectangle, so a window lying over the button
// counts as outside.
bool CGDIBitmapBtn::PointerInside() const {
    POINT pt;
    GetCursorPos(&pt);
    return WindowFromPoint(pt) == Hwnd();
}

// The first move without the left button held takes capture, so later moves outside still arrive
// and hover can be cleared. Once outside, capture is kept while the button is held so the release
// is still seen. The pressed look drops anyway, because Paint needs hovering for it.
void CGDIBitmapBtn::OnMouseMove(WPARAM keys, POINT pt) {
    if (!tracking_ && !(keys & MK_LBUTTON)) {
        tracking_ = true;
        SetCapture(Hwnd());
        state_.hovering = true;
        Invalidate();
    } else if (!PointerInside()) {
        if (state_.hovering) {
            state_.hovering = false;
            Invalidate();
        }
        if (!(keys & MK_LBUTTON)) {
            tracking_ = false;
            ReleaseCapture();
        }
    } else if (!state_.hovering) {
        state_.hovering = true;
        Invalidate();
    }
    // Every move is also posted to the parent, in screen coordinates or in the parent's client
    // coordinates depending on PostMovesInScreenCoordinates.
    HWND parent = GetParent(Hwnd());
    if (parent) {
        POINT p = pt;
        if (PostMovesInScreenCoordinates()) {
            ClientToScreen(Hwnd(), &p);
        } else {
            MapWindowPoints(Hwnd(), parent, &p, 1);
        }
        PostMessageW(parent, WM_MOUSEMOVE, keys, MAKELPARAM(p.x, p.y));
    }
}

LRESULT CGDIBitmapBtn::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const auto paint = [&](HDC dc) {
        RECT client;
        GetClientRect(Hwnd(), &client);
        Paint(dc, client);
    };
    if (LRESULT painted = 0; PaintMessage(message, painted, paint)) return painted;
    switch (message) {
    case WM_ENABLE:
        Invalidate();
        return 0;
    case WM_MOUSEMOVE:
        // The short casts keep negative coordinates, which arrive while the pointer is captured
        // and left of or above the button.
        OnMouseMove(wParam, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_CAPTURECHANGED:
        // Losing capture to another window resets pressing, tracking and hover, so the button is
        // not left looking pressed. Notices naming this window, which come from its own repeated
        // SetCapture, are ignored.
        if (reinterpret_cast<HWND>(lParam) != Hwnd()) {
            tracking_ = false;
            pressed_ = false;
            state_.hovering = false;
            Invalidate();
        }
        return 0;
    case WM_KILLFOCUS:
        state_.hovering = false;
        Invalidate();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The top-level window is activated first if needed. PressBitmapBtn may flip the checked
        // state when toggleOnPress is set. A double click counts as a press, so a fast second
        // click still works.
        HWND top = GetAncestor(Hwnd(), GA_ROOT);
        if (top && GetActiveWindow() != top) SetActiveWindow(top);
        if (PressBitmapBtn(state_)) Invalidate();
        if (notifyPress_) {
            PostMessageW(GetParent(Hwnd()), msg::PadButton, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(Hwnd()));
        }
        pressed_ = true;
        tracking_ = true;
        SetCapture(Hwnd());
        Invalidate();
        return 0;
    }
    case WM_LBUTTONUP: {
        if (notifyPress_) {
            PostMessageW(GetParent(Hwnd()), msg::PadButton, WM_LBUTTONUP, reinterpret_cast<LPARAM>(Hwnd()));
        }
        // A click is posted only if the press began on this button, the pointer is still over it
        // and it is enabled. If the pointer is inside, capture is kept so hover tracking goes on.
        const bool wasPressed = pressed_;
        pressed_ = false;
        const bool inside = PointerInside();
        state_.hovering = inside;
        if (!inside) {
            tracking_ = false;
            ReleaseCapture();
        }
        Invalidate();
        if (wasPressed && inside && IsWindowEnabled(Hwnd())) {
            PostMessageW(GetParent(Hwnd()), WM_COMMAND, MAKEWPARAM(id_, BN_CLICKED),
                         reinterpret_cast<LPARAM>(Hwnd()));
        }
        return 0;
    }
    default:
        return Default(message, wParam, lParam);
    }
}

void CGDIBitmapBtn::Paint(HDC dc, const RECT& client) {
    // The pressed look needs both the press and the pointer over the button, so dragging out shows
    // the normal or hover look. A null chosen look falls back to the normal one.
    const bool systemPressed = pressed_ && state_.hovering;
    const LookChoice choice = ChooseBitmapBtnLook(state_, systemPressed, IsWindowEnabled(Hwnd()) != 0);
    HBITMAP look = looks_[static_cast<size_t>(choice.look)];
    if (!look) look = looks_[static_cast<size_t>(BtnLook::Normal)];
    const int w = client.right, h = client.bottom;
    // Without a caption, the look is copied straight to the screen. With one, look and text are
    // composed in a memory bitmap and copied in one step; black fills it when there is no look at
    // all.
    if (caption_.empty()) {
        BlitBitmap(dc, 0, 0, w, h, look);
        return;
    }
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP buffer = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBmp = SelectObject(mem, buffer);
    if (look) {
        BlitBitmap(mem, 0, 0, w, h, look);
    } else {
        FillRect(mem, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    // The text area is inset 8 pixels on the left and 5 on the right.
    RECT text{client.left + 8, client.top, client.right - 5, client.bottom};
    // A caption too long for the button is drawn a little smaller before it is cut.
    const int preferred = bigFont_ ? 20 : 14;
    // The lambda returns the caption's pixel width at a trial font height. The heights passed are
    // 20 and 17 with bigFont, otherwise 14 and 11. DT_END_ELLIPSIS cuts whatever still does not
    // fit.
    const int height = FittingCaptionHeight(preferred, preferred - 3, text.right - text.left, [&](int h) {
        CFontHandle trial(SkinFont(h, 300));
        HGDIOBJ old = SelectObject(mem, trial.Get());
        SIZE size{};
        GetTextExtentPoint32W(mem, W(caption_), static_cast<int>(caption_.size()), &size);
        SelectObject(mem, old);
        return static_cast<int>(size.cx);
    });
    CFontHandle font(SkinFont(height, 300));
    HGDIOBJ oldFont = SelectObject(mem, font.Get());
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, choice.text);
    DrawTextW(mem, W(caption_), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    SelectObject(mem, oldFont);
    BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    // The original bitmap is selected back before the buffer is deleted, because a bitmap still
    // selected into a DC cannot be deleted.
    SelectObject(mem, oldBmp);
    DeleteObject(buffer);
    DeleteDC(mem);
}

} // namespace n640::win
