#include "app/win/WindowShowing.h"

#include <vector>

#include "app/MainWindowModel.h"
#include "app/win/MainFace.h"
#include "app/win/PageSet.h"
#include "app/win/Services.h"

namespace n640::win {
namespace {

// Collects the thread's top-level windows with their owners.
BOOL CALLBACK ListOwned(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<OwnedWindow>*>(list)->push_back({window, GetWindow(window, GW_OWNER)});
    return TRUE;
}

} // namespace

void CWindowShowing::Minimise() {
    ShowWindow(window_, SW_MINIMIZE);
    OnAway();
}

void CWindowShowing::Hide() {
    ShowWindow(window_, SW_HIDE);
    // They are decoded again when the window comes back.
    pages_.GoToTray();
    face_.LetGoBackground();
    OnAway();
}

void CWindowShowing::ShowFromTray() {
    if (closing_) return;
    face_.ReloadBackground();
    pages_.BackFromTray();
    ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window_);
    services_.Hooks().CheckSoon();
}

void CWindowShowing::OnAway() {
    // A recording stops and is stored as when the page is left, and a capture ends, so no page
    // goes on saying it records.
    pages_.StoreMacros();
    services_.Hooks().ResetCapture();
}

void CWindowShowing::Retire() {
    if (!window_) return;
    ShowWindow(window_, SW_HIDE);
    EnableWindow(window_, FALSE);
    std::vector<OwnedWindow> windows;
    EnumThreadWindows(GetCurrentThreadId(), ListOwned, reinterpret_cast<LPARAM>(&windows));
    for (WindowRef w : ShutDownCloseOrder(windows, window_)) PostMessageW(static_cast<HWND>(w), WM_CLOSE, 0, 0);
}

} // namespace n640::win
