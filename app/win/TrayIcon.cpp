#include "app/win/TrayIcon.h"

#include "app/MainWindowModel.h"
#include "app/ProfileMenuModel.h"
#include "app/TrayTexts.h"
#include "i18n/UiLanguage.h"
#include "i18n/LanguageTable.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "ui/controls/win/Window.h"
#include "ui/controls/win/XPMenu.h"

namespace n640::win {
namespace {

constexpr UINT_PTR kTrayRetryTimer = 7;
constexpr UINT kTrayRetryMs = 3000;
constexpr int kTrayRetries = 20;

} // namespace

void CTrayIcon::Add(HWND owner, HICON icon) {
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    // Run elevated, the window still hears the shell's restart and the tray icon's messages (the
    // shell and a second copy run without elevation; the system drops their messages otherwise).
    ChangeWindowMessageFilterEx(owner, taskbarCreated_, MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(owner, msg::TrayEvent, MSGFLT_ALLOW, nullptr);
    data_.cbSize = sizeof data_;
    data_.hWnd = owner;
    data_.uID = 0;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
    data_.uCallbackMessage = msg::TrayEvent;
    data_.hIcon = icon;
    // A tooltip set before the icon was added stays.
    if (data_.szTip[0] == L'\0') lstrcpynW(data_.szTip, W(std::u16string(kMainWindowTitle)), ARRAYSIZE(data_.szTip));
    // Once, at start: that the driver runs, and what its icon offers.
    const BalloonText balloon = RunningBalloon(UiChinese());
    lstrcpynW(data_.szInfoTitle, W(balloon.title), ARRAYSIZE(data_.szInfoTitle));
    lstrcpynW(data_.szInfo, W(balloon.body), ARRAYSIZE(data_.szInfo));
    data_.dwInfoFlags = NIIF_INFO;
    data_.uTimeout = 5000;
    added_ = Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
    if (!added_ && GetShellWindow()) SetTimer(owner, kTrayRetryTimer, kTrayRetryMs, nullptr);
}

void CTrayIcon::OnTaskbarCreated() {
    // The shell (re)started: its notification area has no icon of ours any more. The balloon was
    // shown once already.
    AddAgain();
}

void CTrayIcon::AddAgain() {
    NOTIFYICONDATAW again = data_;
    again.uFlags &= ~static_cast<UINT>(NIF_INFO);
    // A busy shell may have added the icon after all while the call timed out.
    added_ = Shell_NotifyIconW(NIM_ADD, &again) != FALSE || Shell_NotifyIconW(NIM_MODIFY, &again) != FALSE;
    if (added_) KillTimer(data_.hWnd, kTrayRetryTimer);
}

bool CTrayIcon::OnTimer(WPARAM id) {
    if (id != kTrayRetryTimer) return false;
    AddAgain();
    if (!added_ && ++retries_ >= kTrayRetries) KillTimer(data_.hWnd, kTrayRetryTimer);
    return true;
}

void CTrayIcon::SetTip(const std::u16string& text) {
    lstrcpynW(data_.szTip, W(text), ARRAYSIZE(data_.szTip));
    if (!added_) return;
    NOTIFYICONDATAW tip = data_;
    tip.uFlags = NIF_TIP;
    Shell_NotifyIconW(NIM_MODIFY, &tip);
}

void CTrayIcon::ShowWarning(const std::u16string& title, const std::u16string& text) {
    if (!added_) return;
    NOTIFYICONDATAW balloon = data_;
    balloon.uFlags = NIF_INFO;
    lstrcpynW(balloon.szInfo, W(text), ARRAYSIZE(balloon.szInfo));
    lstrcpynW(balloon.szInfoTitle, W(title), ARRAYSIZE(balloon.szInfoTitle));
    balloon.dwInfoFlags = NIIF_WARNING;
    Shell_NotifyIconW(NIM_MODIFY, &balloon);
}

void CTrayIcon::ShowMenu(bool following) {
    CXPMenu menu;
    menu.AppendItem(kTrayConfigCommand, u"Config", kConfigIcon, kConfigIcon);
    menu.AppendItem(kTrayExitCommand, u"Exit", kExitIcon, kExitIcon);
    // Last, so that Config and Exit keep their places.
    menu.AppendCheckItem(kTrayFollowCommand, LangText(kFollowProgramKey), following);
    POINT pt;
    GetCursorPos(&pt);
    menu.Track(data_.hWnd, pt, TPM_RIGHTBUTTON);
}

void CTrayIcon::Remove() {
    KillTimer(data_.hWnd, kTrayRetryTimer);
    if (!added_) return;
    Shell_NotifyIconW(NIM_DELETE, &data_);
    added_ = false;
}

} // namespace n640::win
