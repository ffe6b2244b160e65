/*
 * Shows a skinned modal message box with OK alone or with OK and Cancel, optionally counting down
 * on the OK button. Run loads the skin pictures and places the window on the owner's monitor:
 * centred, or in a corner for a countdown. It then creates the buttons and a hidden text control,
 * runs the modal loop and destroys the window. Enter and OK give kInfoOk. Escape, Cancel, the
 * close button, WM_CLOSE and the end of the countdown all end in kInfoCancel.
 */
#include "ui/controls/win/DlgInfo.h"

#include "i18n/UiLanguage.h"
#include "ui/controls/Placement.h"
#include "ui/controls/win/SkinImage.h"

namespace n640::win {
namespace {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kCloseId = 3;
constexpr COLORREF kTextColour = RGB(83, 97, 103);

} // namespace

// An owner handle that no longer names a window becomes null, so placement and the modal loop use
// no owner.
CDlgInfo::CDlgInfo(std::u16string text, int mode, bool countdown, HWND owner)
    : text_(std::move(text)), mode_(mode), countdown_(countdown), chinese_(UiChinese()),
      owner_(owner && IsWindow(owner) ? owner : nullptr) {}

int CDlgInfo::Run() {
    const InfoSkinIds ids = InfoSkinFor(mode_ != 0);
    normal_ = SharedResourceBitmap(ids.normal);
    hover_ = SharedResourceBitmap(ids.hover);
    pressed_ = SharedResourceBitmap(ids.pressed);
    SIZE size = BitmapSize(normal_);
    // A missing or empty skin picture falls back to a 330 x 170 window.
    if (size.cx == 0) size = {330, 170};
    // On the monitor of the window it belongs to.
    const Rect area = WorkAreaOf(owner_);
    const Point at = countdown_ ? CornerIn(area, size.cx, size.cy) : CentredIn(area, size.cx, size.cy);
    if (!Create(0, W(std::u16string(kInfoWindowTitle)), WS_POPUP | WS_CLIPCHILDREN, at.x, at.y, size.cx, size.cy,
                owner_)) {
        // When the window cannot be created, the box reports Cancel, the same as a dismissal.
        return kInfoCancel;
    }
    // Every button gets the same skin pictures, cut at its own rectangle; normal_ also serves as
    // the fourth picture.
    auto skin = [&](CGDIBitmapBtn& b, const Rect& r, const std::u16string& caption, int id) {
        b.Create(caption, WS_VISIBLE, ToRect(r), Hwnd(), id);
        b.SetSkin(r.left, r.top, r.right, r.bottom, normal_, hover_, pressed_, normal_);
    };
    // The message as an invisible static control too, so screen readers and tests can read it.
    CreateWindowExW(0, L"STATIC", W(text_), WS_CHILD | SS_NOPREFIX, kInfoMessageRect.left, kInfoMessageRect.top,
                    kInfoMessageRect.Width(), kInfoMessageRect.Height(), Hwnd(),
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInfoMessageControl)), GetModuleHandleW(nullptr),
                    nullptr);
    skin(close_, kInfoCloseRect, u"", kCloseId);
    if (mode_ != 0) {
        skin(ok_, kInfoOkRectTwo, InfoOkText(chinese_), kOkId);
        skin(cancel_, kInfoCancelRect, InfoCancelText(chinese_), kCancelId);
    } else {
        skin(ok_, kInfoOkRectOne, InfoOkText(chinese_), kOkId);
    }
    if (countdown_) {
        timer_.Start();
        // The OK caption shows the remaining count at once instead of waiting for the first tick.
        ok_.SetText(InfoCountdownText(chinese_, timer_.Remaining()));
        SetTimer(Hwnd(), kInfoCountdownTimer, kInfoCountdownPeriodMs, nullptr);
    }
    ShowWindow(Hwnd(), SW_SHOW);
    SetForegroundWindow(Hwnd());
    const int result = static_cast<int>(RunModal(owner_, false));
    Destroy();
    // Any modal result other than kInfoOk is reported as Cancel.
    return result == kInfoOk ? kInfoOk : kInfoCancel;
}

bool CDlgInfo::PreTranslate(MSG& msg) {
    // Enter and Escape end the box here, before the message reaches a button.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
        EndModal(msg.wParam == VK_RETURN ? kInfoOk : kInfoCancel);
        return true;
    }
    return false;
}

LRESULT CDlgInfo::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT painted = 0; PaintMessage(message, painted, [&](HDC dc) { Paint(dc); }))
        return painted;
    switch (message) {
    case WM_LBUTTONDOWN: {
        // The caption drag takes the press in screen coordinates.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(Hwnd(), &pt);
        // Posting WM_NCLBUTTONDOWN with HTCAPTION lets the system drag the caption-less popup as
        // if its title bar were pressed.
        PostMessageW(Hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_TIMER:
        if (wParam == kInfoCountdownTimer) {
            const CInfoCountdown::Tick t = timer_.OnTick();
            if (t.close) {
                // The timer is killed before WM_CLOSE is posted, so no further tick arrives.
                // WM_CLOSE then ends the box with Cancel.
                KillTimer(Hwnd(), kInfoCountdownTimer);
                PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
            }
            ok_.SetText(InfoCountdownText(chinese_, t.shown));
        }
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == kOkId) {
            // Every way out kills the countdown timer first, so no tick comes after EndModal.
            KillTimer(Hwnd(), kInfoCountdownTimer);
            EndModal(kInfoOk);
        } else if (id == kCancelId || id == kCloseId) {
            KillTimer(Hwnd(), kInfoCountdownTimer);
            EndModal(kInfoCancel);
        }
        return 0;
    }
    case WM_CLOSE:
        KillTimer(Hwnd(), kInfoCountdownTimer);
        EndModal(kInfoCancel);
        return 0;
    default:
        return Default(message, wParam, lParam);
    }
}

void CDlgInfo::Paint(HDC dc) {
    RECT client;
    GetClientRect(Hwnd(), &client);
    BlitBitmap(dc, 0, 0, client.right, client.bottom, normal_);
    // The font is made for each paint and freed when it goes out of scope, after the old font is
    // selected back.
    CFontHandle font(SkinFont(14, 300));
    HGDIOBJ old = SelectObject(dc, font.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextColour);
    RECT message = ToRect(kInfoMessageRect);
    DrawTextW(dc, W(text_), -1, &message, DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS);
    RECT caption = ToRect(kInfoCaptionRect);
    const std::u16string title = InfoCaption(chinese_);
    DrawTextW(dc, W(title), -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

int ShowInfo(const std::u16string& text, int mode) {
    CDlgInfo box(text, mode, false);
    return box.Run();
}

int ShowInfoCountdown(const std::u16string& text) {
    CDlgInfo box(text, 0, true);
    return box.Run();
}

int CDlgInfoNotifier::ShowInfo(std::u16string_view text, InfoButtons buttons, bool countdown) {
    CDlgInfo box(std::u16string(text), buttons == InfoButtons::OkCancel ? 1 : 0, countdown);
    return box.Run();
}

void CDlgInfoNotifier::ShowSystemInfo(std::u16string_view text, WindowRef owner) {
    ShowSystemMessageBox(text, owner);
}

} // namespace n640::win
