/*
 * Makes a polygon-shaped button: the window covers the shape's bounding box, and a window region
 * clips it to the polygon. Hover is tracked by holding mouse capture while InsideAt finds the
 * pointer inside the polygon. The click is posted to the parent as WM_COMMAND on the press, and it
 * becomes onClick when reflected back. Looks are cut from whole-page pictures at the box's page
 * position, and ChooseIrrButtonLook picks one from the hover, highlight and latched state.
 */
#include "ui/controls/win/IrrButton.h"

#include <vector>

#include "ui/controls/win/SkinImage.h"

namespace n640::win {

bool CIrrButton::CreateShaped(const std::u16string& caption, DWORD style, const CIrrShape& shape, HWND parent,
                              int id) {
    // The box is in the parent's client coordinates, so the window sits exactly over its part of
    // the page. The polygon is built from corners relative to the box, which is the window's own
    // coordinate system.
    shape_ = shape;
    id_ = id;
    const Rect& box = shape_.Box();
    if (!CWindow::Create(0, W(caption), style | WS_CHILD, box.left, box.top, box.Width(), box.Height(), parent, id)) {
        return false;
    }
    std::vector<POINT> pts;
    for (const Point& p : shape_.RelativeCorners()) pts.push_back({p.x, p.y});
    HRGN region = CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), ALTERNATE);
    SetWindowRgn(Hwnd(), region, TRUE);  // the window owns the region from here on
    return true;
}

// The latched flag and callbacks are set before creation, so the first paint and messages use
// them.
bool CIrrButton::Create(HWND parent, const IrrButtonArgs& a) {
    state_.latched = a.latched;
    onClick = a.onClick;
    onRightClick = a.onRightClick;
    if (!CreateShaped(a.caption, a.style, a.shape, parent, a.id)) return false;
    if (!a.tooltipKey.empty()) SetTooltipKey(a.tooltipKey);
    return true;
}

// Any reflected WM_COMMAND runs onClick. The one posted on a press carries wParam 0, so no
// notification code is checked.
bool CIrrButton::OnReflected(UINT message, WPARAM, LPARAM, LRESULT& result) {
    if (message != WM_COMMAND || !onClick) return false;
    onClick();
    result = 0;
    return true;
}

void CIrrButton::SetBitmaps(CResourcePictures& pictures, int normalId, int pressedId, int hoverId, int disabledId) {
    // The box's page coordinates pick each button's part of the whole-page pictures. The list
    // order (normal, pressed, hover, disabled) matches the indices Paint uses.
    const Rect& box = shape_.Box();
    looks_.Cut({pictures.Get(normalId), pictures.Get(pressedId), pictures.Get(hoverId), pictures.Get(disabledId)},
               box.left, box.top, box.right, box.bottom);
    Invalidate();
}

void CIrrButton::SetHighlight(bool on) {
    if (state_.highlighted != on) {
        state_.highlighted = on;
        Invalidate();
    }
    // Also drops capture and hover, whether or not the highlight changed. The next move inside the
    // shape takes capture again.
    if (capturing_) {
        capturing_ = false;
        state_.hovering = false;
        ReleaseCapture();
        Invalidate();
    }
}

// The test uses the polygon, not the box, so box corners outside the shape count as outside.
bool CIrrButton::InsideAt(POINT local) const {
    return shape_.ContainsRelative({local.x, local.y});
}

LRESULT CIrrButton::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The point is decoded for every message but is meaningful only for mouse messages.
    const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (LRESULT painted = 0; PaintMessage(message, painted, [&](HDC dc) { Paint(dc); }))
        return painted;
    switch (message) {
    case WM_ENABLE:
        Invalidate();
        return 0;
    case WM_MOUSEMOVE:
        // Capture is taken while the pointer is inside, so leaving the shape is seen. Outside, it
        // is released only if the button is not held, so the WM_LBUTTONUP of a press still
        // arrives.
        if (InsideAt(pt)) {
            if (!capturing_) {
                capturing_ = true;
                SetCapture(Hwnd());
            }
            if (!state_.hovering) {
                state_.hovering = true;
                Invalidate();
            }
        } else if (!pressed_) {
            if (capturing_) {
                capturing_ = false;
                ReleaseCapture();
            }
            if (state_.hovering) {
                state_.hovering = false;
                Invalidate();
            }
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Losing capture to another window clears press and hover. Notices naming this window,
        // from its own repeated SetCapture, are ignored.
        if (reinterpret_cast<HWND>(lParam) != Hwnd()) {
            capturing_ = false;
            pressed_ = false;
            if (state_.hovering) {
                state_.hovering = false;
                Invalidate();
            }
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The click is reported right away with wParam 0, so it carries no id or notification
        // code. Capture is held until the release.
        pressed_ = true;
        Invalidate();
        PostMessageW(GetParent(Hwnd()), WM_COMMAND, 0, reinterpret_cast<LPARAM>(Hwnd()));
        capturing_ = true;
        SetCapture(Hwnd());
        return 0;
    case WM_RBUTTONUP:
        // Only a release inside the polygon counts; the point is converted to screen coordinates
        // for onRightClick.
        if (onRightClick && InsideAt(pt)) {
            POINT screen = pt;
            ClientToScreen(Hwnd(), &screen);
            onRightClick(screen);
        }
        return 0;
    case WM_LBUTTONUP:
        // Nothing is reported on release. Capture is dropped and taken again only if the pointer
        // is still inside, so hover tracking goes on.
        pressed_ = false;
        capturing_ = false;
        ReleaseCapture();
        state_.hovering = InsideAt(pt);
        if (state_.hovering) {
            capturing_ = true;
            SetCapture(Hwnd());
        }
        Invalidate();
        return 0;
    default:
        return Default(message, wParam, lParam);
    }
}

void CIrrButton::Paint(HDC dc) {
    // looks_[0], the normal look, is the default for any choice not matched below.
    const LookChoice choice = ChooseIrrButtonLook(state_, pressed_, IsWindowEnabled(Hwnd()) != 0);
    HBITMAP look = looks_[0];
    switch (choice.look) {
    case BtnLook::Pressed: look = looks_[1]; break;
    case BtnLook::Hover: look = looks_[2]; break;
    case BtnLook::Disabled: look = looks_[3]; break;
    default: break;
    }
    const Rect& box = shape_.Box();
    wchar_t text[128];
    // The caption is read from the window text, at most 127 characters plus the terminator.
    const int len = GetWindowTextW(Hwnd(), text, 128);
    if (len <= 0) {
        BlitBitmap(dc, 0, 0, box.Width(), box.Height(), look);
        return;
    }
    // The caption is drawn over the button's part of the page, then copied.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP buffer = CreateCompatibleBitmap(dc, box.Width(), box.Height());
    HGDIOBJ oldBmp = SelectObject(mem, buffer);
    BlitBitmap(mem, 0, 0, box.Width(), box.Height(), look);
    CFontHandle font(SkinFont(14, 300));
    HGDIOBJ oldFont = SelectObject(mem, font.Get());
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, choice.text);
    SIZE extent{};
    GetTextExtentPoint32W(mem, text, len, &extent);
    const Point at = shape_.CaptionOrigin(extent.cx, extent.cy);
    // CaptionOrigin gives page coordinates, so the box origin is subtracted. For example, box.left
    // 100 and at.x 130 draw the text at x 30 inside the button.
    TextOutW(mem, at.x - box.left, at.y - box.top, text, len);
    SelectObject(mem, oldFont);
    BitBlt(dc, 0, 0, box.Width(), box.Height(), mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBmp);
    DeleteObject(buffer);
    DeleteDC(mem);
}

} // namespace n640::win
