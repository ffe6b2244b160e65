/*
 * Two cooperating scroll-bar windows. CSkinScrollBar is a child window holding its own
 * ScrollState, which it receives through SBM_SETSCROLLINFO. It hit-tests and paints from a
 * ScrollGeometry recomputed for every event, and reports presses, repeats and thumb drags to its
 * parent as WM_VSCROLL or WM_HSCROLL. CSkinScrollWnd creates a frame at a window's place, moves
 * the window into a clipping "LIMIT" child of that frame, subclasses it, and places a vertical and
 * a horizontal bar beside LIMIT. Scroll information flows from the wrapped window into the bars
 * through Refresh, and bar notices flow from the frame back to the wrapped window; the kWrapProp
 * window property ties the two directions together.
 */
#include "ui/controls/win/SkinScrollBar.h"

#include <algorithm>

#include "platform/Messages.h"
#include "ui/controls/win/SkinImage.h"

namespace n640::win {
namespace {

// Timer ids on the bar and the frame: one repeats arrow and page steps while a part is held, the
// other polls the wrapped window for scroll changes.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT_PTR kRefreshTimer = 2;
constexpr UINT kRefreshMs = 500;
constexpr UINT kDropWrapping = msg::ScrollBarDropWrapping;
constexpr UINT kRelayout = msg::ScrollBarRelayout;
// Window property on the wrapped window that holds its CSkinScrollWnd. WrappedProc uses it to find
// the object, and Wrap uses it to refuse a window that is already wrapped.
constexpr wchar_t kWrapProp[] = L"N640.SkinScrollWnd";
constexpr int kHorizontalBarId = 100;
constexpr int kVerticalBarId = 101;
constexpr int kLimitId = 200;

} // namespace

// vertical_ is set before the window exists, so that SetBitmap, Cell and the first paint already
// use the right axis.
bool CSkinScrollBar::Create(DWORD style, const RECT& rect, HWND parent, int id) {
    vertical_ = (style & SBS_VERT) != 0;
    return CWindow::Create(0, L"", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, id);
}

void CSkinScrollBar::SetBitmap(HBITMAP strip) {
    strip_ = strip;
    const SIZE size = BitmapSize(strip);
    // A strip smaller than 9 x 3 pixels keeps the previous cell size (18 x 18 at first). A 162 x
    // 54 strip gives 18 x 18 cells.
    if (size.cx >= 9 && size.cy >= 3) {
        cellW_ = size.cx / 9;
        cellH_ = size.cy / 3;
    }
    if (Hwnd()) {
        RECT r;
        GetWindowRect(Hwnd(), &r);
        SetWindowPos(Hwnd(), nullptr, 0, 0, vertical_ ? cellW_ : r.right - r.left, vertical_ ? r.bottom - r.top : cellW_,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Invalidate();
    }
}

int CSkinScrollBar::Length() const {
    RECT c;
    GetClientRect(Hwnd(), &c);
    return vertical_ ? c.bottom : c.right;
}

// The cast to short keeps negative coordinates, which arrive while the mouse is captured and the
// pointer is left of or above the bar.
int CSkinScrollBar::Along(LPARAM lParam) const {
    return vertical_ ? static_cast<short>(HIWORD(lParam)) : static_cast<short>(LOWORD(lParam));
}

// Used where the message carries no coordinates (timer ticks, capture loss), so the cursor is read
// directly and mapped into client space.
int CSkinScrollBar::PointerAlong() const {
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(Hwnd(), &pt);
    return vertical_ ? pt.y : pt.x;
}

ScrollGeometry CSkinScrollBar::Geometry() const { return ComputeScrollGeometry(Length(), Cell(), state_); }

// Packs the notice in the standard layout: the code in the low word and the position, cut to 16
// bits, in the high word. For example, code 5 at pos 300 gives 0x012C0005. lParam names this bar
// so the receiver can tell the bars apart.
void CSkinScrollBar::Send(int code, int pos) {
    const WPARAM w = (static_cast<WPARAM>(static_cast<unsigned>(pos) & 0xFFFF) << 16) | static_cast<unsigned>(code);
    SendMessageW(GetParent(Hwnd()), vertical_ ? WM_VSCROLL : WM_HSCROLL, w, reinterpret_cast<LPARAM>(Hwnd()));
}

LRESULT CSkinScrollBar::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT painted = 0; PaintMessage(message, painted, [&](HDC dc) { Paint(dc); })) return painted;
    switch (message) {
    // Only the fields named in fMask are copied, without clamping. A nonzero wParam asks for a
    // redraw, and the stored position is returned.
    case SBM_SETSCROLLINFO: {
        const auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!si) return 0;
        if (si->fMask & SIF_RANGE) {
            state_.min = si->nMin;
            state_.max = si->nMax;
        }
        if (si->fMask & SIF_PAGE) state_.page = static_cast<int>(si->nPage);
        if (si->fMask & SIF_POS) state_.pos = si->nPos;
        if (wParam) Invalidate();
        return state_.pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!si) return FALSE;
        if (si->fMask & SIF_RANGE) {
            si->nMin = state_.min;
            si->nMax = state_.max;
        }
        if (si->fMask & SIF_PAGE) si->nPage = static_cast<UINT>(state_.page);
        if (si->fMask & SIF_POS) si->nPos = state_.pos;
        // trackPos is -1 when no drag is under way, and then the plain position is reported.
        if (si->fMask & SIF_TRACKPOS) si->nTrackPos = state_.trackPos >= 0 ? state_.trackPos : state_.pos;
        return TRUE;
    }
    case WM_ENABLE:
        Invalidate();
        return 0;
    case WM_LBUTTONDBLCLK:
        return 0;  // double clicks are ignored
    // Capture keeps moves and the release coming even after the pointer leaves the bar. A thumb
    // press starts a drag: trackPos >= 0 is the drag flag that Dragging and Refresh read. Any
    // other part sends one notice at once and starts the repeat timer with its longer first delay.
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(Hwnd())) return 0;
        SetCapture(Hwnd());
        const int at = Along(lParam);
        const int part = Geometry().HitTest(at);
        if (part == kScrollThumb) {
            dragFrom_ = at;
            dragStartPos_ = state_.pos;
            state_.trackPos = state_.pos;
            pressed_ = kScrollThumb;
        } else if (part != kScrollNone) {
            pressed_ = part;
            Send(part, state_.pos);
            repeatFirst_ = true;
            SetTimer(Hwnd(), kRepeatTimer, kScrollRepeatFirstMs, nullptr);
        }
        Invalidate();
        return 0;
    }
    // The first tick shortens the interval. ScrollRepeatStep then decides, from the held part, the
    // state and where the pointer is now, whether to send again, wait, or stop.
    case WM_TIMER:
        if (wParam != kRepeatTimer) return 0;
        if (repeatFirst_) {
            repeatFirst_ = false;
            SetTimer(Hwnd(), kRepeatTimer, kScrollRepeatNextMs, nullptr);
        }
        switch (ScrollRepeatStep(pressed_, state_, Geometry(), PointerAlong())) {
        case RepeatStep::Send:
            Send(pressed_, state_.pos);
            break;
        case RepeatStep::Pause:
            break;
        case RepeatStep::Stop:
            KillTimer(Hwnd(), kRepeatTimer);
            break;
        }
        return 0;
    case WM_MOUSEMOVE: {
        // TrackMouseEvent is requested once per entry so that WM_MOUSELEAVE arrives; the flag is
        // cleared again on leave.
        if (!trackingLeave_) {
            TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, Hwnd(), 0};
            trackingLeave_ = TrackMouseEvent(&tme) != FALSE;
        }
        const int at = Along(lParam);
        // While dragging, the new position comes from the position at the press plus the pointer's
        // travel. Only trackPos changes and a notice goes out only on change; state_.pos keeps its
        // old value until release.
        if (state_.trackPos >= 0) {
            const ScrollGeometry g = Geometry();
            const int pos = ScrollDragPosition(state_, dragStartPos_, at - dragFrom_, Length(), Cell(), g.thumb);
            if (pos != state_.trackPos) {
                state_.trackPos = pos;
                Invalidate();
                Send(kScrollThumb, pos);
            }
            return 0;
        }
        const int part = Geometry().HitTest(at);
        if (part != hover_) {
            hover_ = part;
            Invalidate();
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        trackingLeave_ = false;
        if (hover_ != kScrollNone) {
            hover_ = kScrollNone;
            Invalidate();
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        // A capture change to this same window is no loss and is ignored. Any other capture change
        // ends the press just as a release does.
        if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) == Hwnd()) return 0;
        KillTimer(Hwnd(), kRepeatTimer);
        if (state_.trackPos >= 0) {
            const int final = state_.trackPos;
            state_.trackPos = -1;
            state_.pos = final;
            Send(kScrollThumbEnd, final);
        }
        pressed_ = kScrollNone;
        // On WM_CAPTURECHANGED the capture is already gone, so it is released only on a button-up.
        if (message == WM_LBUTTONUP) ReleaseCapture();
        // Hover is taken from the real cursor because the pointer may have moved off the part
        // during the press.
        hover_ = Geometry().HitTest(PointerAlong());
        Invalidate();
        return 0;
    default:
        return Default(message, wParam, lParam);
    }
}

// Row 0 is normal, 1 hover, 2 pressed. A disabled bar always uses row 0, and pressed wins over
// hover.
int CSkinScrollBar::RowOf(int part) const {
    if (!IsWindowEnabled(Hwnd())) return 0;
    if (pressed_ == part) return 2;
    if (hover_ == part) return 1;
    return 0;
}

void CSkinScrollBar::DrawCell(HDC dc, int column, int row, const RECT& to) {
    // An empty target or a missing strip draws nothing. The cell is stretched to the target with
    // COLORONCOLOR, so no blending takes place.
    if (!strip_ || to.right <= to.left || to.bottom <= to.top) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, strip_);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, mem, column * cellW_, row * cellH_, cellW_,
               cellH_, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void CSkinScrollBar::Paint(HDC dc) {
    PaintBuffered(dc, [&](HDC mem, const RECT& c) {
        const ScrollGeometry g = Geometry();
        // Columns base+0 and base+1 hold the arrows, base+2 the thumb and base+3 the track; base
        // is 0 for the vertical bar and 4 for the horizontal one.
        const int base = vertical_ ? 0 : 4;
        const int cross = vertical_ ? c.right : c.bottom;
        // A span along the bar as a rectangle.
        auto span = [&](int from, int to) {
            return vertical_ ? RECT{0, from, cross, to} : RECT{from, 0, to, cross};
        };
        // Track, tiled cell by cell.
        for (int y = g.arrow; y < g.length - g.arrow; y += Cell()) {
            DrawCell(mem, base + 3, 0, span(y, std::min(y + Cell(), g.length - g.arrow)));
        }
        DrawCell(mem, base + 0, RowOf(kScrollLineUp), span(0, g.arrow));
        DrawCell(mem, base + 1, RowOf(kScrollLineDown), span(g.length - g.arrow, g.length));
        if (g.thumb > 0 && IsWindowEnabled(Hwnd())) {
            // The thumb: 3-pixel end caps from the cell's ends and its middle piece tiled between them.
            const int row = state_.trackPos >= 0 ? 2 : RowOf(kScrollThumb);
            const int s = g.thumbStart, e = g.thumbStart + g.thumb;
            HDC cell = CreateCompatibleDC(mem);
            HGDIOBJ oldCell = SelectObject(cell, strip_);
            const int sx = (base + 2) * cellW_, sy = row * cellH_;
            // The caps shrink for a short thumb: a 4-pixel thumb gets 2-pixel caps and no middle.
            // A 40-pixel thumb with 18-pixel cells gets 3-pixel caps and a 34-pixel middle, tiled
            // from the cell's 12-pixel centre.
            const int cap = std::min(3, g.thumb / 2);
            SetStretchBltMode(mem, COLORONCOLOR);
            if (vertical_) {
                StretchBlt(mem, 0, s, cross, cap, cell, sx, sy, cellW_, cap, SRCCOPY);
                for (const TileSpan& t : TileSpans(s + cap, e - cap, cellH_ - 2 * cap))
                    StretchBlt(mem, 0, t.start, cross, t.length, cell, sx, sy + cap, cellW_, t.length, SRCCOPY);
                StretchBlt(mem, 0, e - cap, cross, cap, cell, sx, sy + cellH_ - cap, cellW_, cap, SRCCOPY);
            } else {
                StretchBlt(mem, s, 0, cap, cross, cell, sx, sy, cap, cellH_, SRCCOPY);
                for (const TileSpan& t : TileSpans(s + cap, e - cap, cellW_ - 2 * cap))
                    StretchBlt(mem, t.start, 0, t.length, cross, cell, sx + cap, sy, t.length, cellH_, SRCCOPY);
                StretchBlt(mem, e - cap, 0, cap, cross, cell, sx + cellW_ - cap, sy, cap, cellH_, SRCCOPY);
            }
            SelectObject(cell, oldCell);
            DeleteDC(cell);
        }
    });
}

// Unwrap hands the window back and destroys the frame with its bars and LIMIT.
CSkinScrollWnd::~CSkinScrollWnd() { Unwrap(); }

// Null when Wrap refuses the window, so a caller never holds a half-made wrapping.
std::unique_ptr<CSkinScrollWnd> SkinWndScroll(HWND window, HBITMAP strip, int bars) {
    auto wrap = std::make_unique<CSkinScrollWnd>();
    if (!wrap->Wrap(window, strip, bars)) return nullptr;
    return wrap;
}

bool CSkinScrollWnd::Wrap(HWND window, HBITMAP strip, int bars) {
    // Refuses a null window, an object that already wraps one, and a window that another wrapping
    // holds.
    if (!window || wrapped_ || GetPropW(window, kWrapProp)) return false;
    HWND parent = GetParent(window);
    RECT r;
    GetWindowRect(window, &r);
    // Mapping from screen coordinates into the parent's client area gives the rectangle that the
    // frame will occupy.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG ex = GetWindowLongW(window, GWL_EXSTYLE);
    // A window hides its own bar while it has nothing to scroll (an empty list does), so the
    // caller may name the bars it was created with.
    hasV_ = bars >= 0 ? (bars & kSkinVertical) != 0 : (style & WS_VSCROLL) != 0;
    hasH_ = bars >= 0 ? (bars & kSkinHorizontal) != 0 : (style & WS_HSCROLL) != 0;
    // The frame takes over the window's plain border and client edge.
    const DWORD frameStyle = WS_CHILD | WS_CLIPCHILDREN | (style & WS_VISIBLE) | (style & WS_BORDER);
    const DWORD frameEx = ex & WS_EX_CLIENTEDGE;
    if (!Create(frameEx, L"SkinScrollBarFrame", frameStyle, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                0)) {
        return false;
    }
    // The border and client edge are removed from the window once the frame has taken them; Unwrap
    // adds back only what the frame kept.
    SetWindowLongW(window, GWL_STYLE, style & ~WS_BORDER);
    SetWindowLongW(window, GWL_EXSTYLE, ex & ~WS_EX_CLIENTEDGE);
    original_ = r;
    originalParent_ = parent;
    limit_.Create(0, L"LIMIT", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1, 1, Hwnd(), kLimitId);
    const bool left = (ex & WS_EX_LEFTSCROLLBAR) != 0;
    // The corner square is drawn only when both bars exist: 1 means bottom left for a left-side
    // bar, 2 means bottom right.
    corner_ = hasV_ && hasH_ ? (left ? 1 : 2) : 0;
    // The 18 x 18 size is a placeholder; SetBitmap and Layout give the bars their real size.
    vbar_.Create(SBS_VERT | (hasV_ ? WS_VISIBLE : 0), RECT{0, 0, 18, 18}, Hwnd(), kVerticalBarId);
    hbar_.Create(SBS_HORZ | (hasH_ ? WS_VISIBLE : 0), RECT{0, 0, 18, 18}, Hwnd(), kHorizontalBarId);
    vbar_.SetBitmap(strip);
    hbar_.SetBitmap(strip);
    strip_ = strip;
    wrapped_ = window;
    SetParent(window, limit_.Hwnd());
    // The property is set before the subclass so that WrappedProc finds the object from the very
    // first message.
    SetPropW(window, kWrapProp, this);
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSkinScrollWnd::WrappedProc)));
    // SWP_FRAMECHANGED makes the window recompute its non-client area now that its border and edge
    // are gone.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Layout();
    Refresh();
    SetShownTimer(kRefreshTimer, kRefreshMs);
    return true;
}

// The vertical bar takes a column one cell wide and the horizontal bar a row one cell high; LIMIT
// takes the rest. With a 200 x 100 client, 18-pixel cells, both bars and right-side placement,
// LIMIT is 182 x 82, the vertical bar sits at x 182 and the horizontal bar at y 82. The frame
// paints the 18 x 18 corner.
void CSkinScrollWnd::Layout() {
    if (!wrapped_ || !Hwnd()) return;
    RECT c;
    GetClientRect(Hwnd(), &c);
    const int cell = vbar_.Cell();
    const bool left = corner_ == 1 || (hasV_ && (GetWindowLongW(wrapped_, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR));
    const int vw = hasV_ ? cell : 0, hh = hasH_ ? cell : 0;
    const int innerW = std::max(0, static_cast<int>(c.right) - vw);
    const int innerH = std::max(0, static_cast<int>(c.bottom) - hh);
    const int limitX = left ? vw : 0;
    SetWindowPos(limit_.Hwnd(), nullptr, limitX, 0, innerW, innerH, SWP_NOZORDER | SWP_NOACTIVATE);
    if (hasV_) {
        SetWindowPos(vbar_.Hwnd(), nullptr, left ? 0 : innerW, 0, cell, innerH, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (hasH_) SetWindowPos(hbar_.Hwnd(), nullptr, limitX, innerH, innerW, cell, SWP_NOZORDER | SWP_NOACTIVATE);
    // The window's own bars, while it shows them, lie just outside "LIMIT", so only the skin bars
    // are seen and its client area is the visible part.
    const LONG style = GetWindowLongW(wrapped_, GWL_STYLE);
    ownVShown_ = (style & WS_VSCROLL) != 0;
    ownHShown_ = (style & WS_HSCROLL) != 0;
    // Where the window shows its own bars, the rectangle is enlarged by the system bar sizes so
    // that those bars fall outside LIMIT's clip.
    const Rect w = WrappedWindowRect(innerW, innerH, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL),
                                     ownVShown_, ownHShown_, left);
    SetWindowPos(wrapped_, nullptr, w.left, w.top, w.Width(), w.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
}

// A bar under drag is skipped so that the window's updates do not move the thumb under the
// pointer. A failed GetScrollInfo counts as all zeros, which disables the bar.
void CSkinScrollWnd::Refresh() {
    if (!wrapped_) return;
    const struct {
        CSkinScrollBar& bar;
        int which;
        bool has;
    } bars[] = {{vbar_, SB_VERT, hasV_}, {hbar_, SB_HORZ, hasH_}};
    for (const auto& b : bars) {
        if (!b.has || !b.bar.Hwnd() || b.bar.Dragging()) continue;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        const bool ok = GetScrollInfo(wrapped_, b.which, &si) != FALSE;
        if (!ok) si = SCROLLINFO{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        const ScrollState& now = b.bar.State();
        // SBM_SETSCROLLINFO is sent only on a change, so polling causes no repaint when nothing
        // moved.
        if (now.min != si.nMin || now.max != si.nMax || now.page != static_cast<int>(si.nPage) || now.pos != si.nPos) {
            si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            SendMessageW(b.bar.Hwnd(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
        }
        // Enabled only while there is something to scroll.
        const bool enable = ok && si.nMax >= static_cast<int>(si.nPage) && si.nMax > si.nMin;
        if ((IsWindowEnabled(b.bar.Hwnd()) != FALSE) != enable) EnableWindow(b.bar.Hwnd(), enable);
    }
}

// Without the property the object is gone, and default handling is all that is left. The previous
// procedure is copied before any forwarding.
LRESULT CALLBACK CSkinScrollWnd::WrappedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CSkinScrollWnd*>(GetPropW(hwnd, kWrapProp));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    const WNDPROC previous = self->previous_;
    if (message == WM_NCDESTROY) {
        // The window goes first: undo the subclass and let the frame go after it.
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(hwnd, kWrapProp);
        self->wrapped_ = nullptr;
        // The message is posted so that the frame destroys itself only after the window has
        // finished its own destruction.
        if (self->Hwnd()) PostMessageW(self->Hwnd(), kDropWrapping, 0, 0);
        return CallWindowProcW(previous, hwnd, message, wParam, lParam);
    }
    // The frame may be covered by the wrapped window and not paint itself: the wrapped window's
    // painting says that the two are visible again.
    if (message == WM_PAINT) self->ResumeShownTimers();
    const LRESULT result = CallWindowProcW(previous, hwnd, message, wParam, lParam);
    // wrapped_ is checked again because the forwarded message may have unwrapped or destroyed the
    // window.
    if (self->wrapped_ == hwnd) {
        // A list shows or hides its own bar as entries come and go: the window is placed again.
        const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
        // Placed from the frame's queue, not from inside the list's own bar change.
        if ((((style & WS_VSCROLL) != 0) != self->ownVShown_ || ((style & WS_HSCROLL) != 0) != self->ownHShown_) &&
            !self->relayoutPosted_ && self->Hwnd()) {
            // relayoutPosted_ keeps at most one relayout pending; the kRelayout handler clears it.
            self->relayoutPosted_ = PostMessageW(self->Hwnd(), kRelayout, 0, 0) != FALSE;
        }
        // While a bar's notice is being forwarded, Refresh is left to the frame's
        // WM_VSCROLL/WM_HSCROLL handling, which runs after the forward.
        if (!self->scrolling_) self->Refresh();
    }
    return result;
}

// Nothing is restored when the window is already gone. Border and client edge go back only if the
// frame still carries them; then the original parent and rectangle are restored.
void CSkinScrollWnd::Unwrap() {
    if (wrapped_ && IsWindow(wrapped_)) {
        SetWindowLongPtrW(wrapped_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        RemovePropW(wrapped_, kWrapProp);
        SetParent(wrapped_, originalParent_);
        LONG style = GetWindowLongW(wrapped_, GWL_STYLE);
        if (Hwnd() && (GetWindowLongW(Hwnd(), GWL_STYLE) & WS_BORDER)) style |= WS_BORDER;
        SetWindowLongW(wrapped_, GWL_STYLE, style);
        if (Hwnd() && (GetWindowLongW(Hwnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) {
            SetWindowLongW(wrapped_, GWL_EXSTYLE, GetWindowLongW(wrapped_, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
        }
        SetWindowPos(wrapped_, nullptr, original_.left, original_.top, original_.right - original_.left,
                     original_.bottom - original_.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    wrapped_ = nullptr;
    Destroy();
}

LRESULT CSkinScrollWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const auto paint = [&](HDC dc) {
        RECT c;
        GetClientRect(Hwnd(), &c);
        // Black shows only where no child covers the frame.
        FillRect(dc, &c, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (corner_ != 0 && strip_) {
            // The corner square where the two bars meet.
            const int cell = vbar_.Cell();
            const int x = corner_ == 1 ? 0 : c.right - cell;
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, strip_);
            const SIZE size = BitmapSize(strip_);
            // The corner comes from column 8, row 1 for bottom left and row 0 for bottom right.
            // With a 162 x 54 strip the source is x 144, at y 18 or 0.
            BitBlt(dc, x, c.bottom - cell, cell, cell, mem, 8 * (size.cx / 9), (corner_ == 1 ? 1 : 0) * (size.cy / 3),
                   SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
    };
    if (LRESULT painted = 0; PaintMessage(message, painted, paint)) return painted;
    switch (message) {
    case WM_VSCROLL:
    case WM_HSCROLL: {
        if (!wrapped_) return 0;
        // A skin bar's notice goes to the wrapped window as if from its own bar.
        scrolling_ = true;
        // lParam 0 makes the notice look like it comes from the window's own standard bar. During
        // a drag, Refresh is skipped because the dragged bar keeps its own position.
        SendMessageW(wrapped_, message, wParam, 0);
        scrolling_ = false;
        if (LOWORD(wParam) != kScrollThumb) Refresh();
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRefreshTimer) Refresh();
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case kDropWrapping:
        // The frame is destroyed only if no window was wrapped again after the post.
        if (!wrapped_) Destroy();
        return 0;
    case kRelayout:
        // The flag is cleared first so that a bar change during this Layout can post again.
        relayoutPosted_ = false;
        Layout();
        return 0;
    default:
        return Default(message, wParam, lParam);
    }
}

} // namespace n640::win
