#pragma once
// The profile that follows the program in front: the per-application rules (AppProfiles.ini),
// the automatic switch with its tray tooltip, the profile buttons' menu with its file dialog, and
// the one-time notice about an elevated window in front (it shares the watch of the window in
// front with the switch).

#include <windows.h>

#include <functional>
#include <optional>

#include "app/ElevatedFront.h"
#include "app/ProfileMenuModel.h"
#include "app/win/ProcessElevation.h"
#include "config/AppProfiles.h"

namespace n640::win {

class CServices;
class CTrayIcon;

class CProfileSwitching {
public:
    // showSlot: a switch made the slot (0..4) the chosen one; the window shows it.
    CProfileSwitching(CServices& services, CTrayIcon& tray, const bool& closing, std::function<void(int)> showSlot);

    void SetWindow(HWND window) { window_ = window; }
    // (Re)reads the rules; a target that waited under the old ones is dropped.
    void LoadRules();
    bool Following() const { return switcher_.Rules().Following(); }
    void ToggleFollowing();

    // The hooks' thread reports the window in front (lParam an owned ForegroundNote).
    void OnForegroundChanged(LPARAM note);
    // Runs the switch that is due now, or sets its timer.
    void RunDueSwitch();
    // An apply ended: what to do about it (save the profile, show a failure).
    AppApplyEnd OnApplyEnded(bool ok);
    // Tells a switch's end in the tray icon's tooltip.
    void ShowSwitchTip(const AppApplyEnd& end);
    // Tells in the tooltip that a switch's file could not be saved.
    void ShowSaveFailure(const std::filesystem::path& file);
    // The switch timer's turn; false for another timer.
    bool OnTimer(WPARAM id);
    void StopTimer();

    // A profile button's right-click menu, and the choice made in it.
    void OpenMenu(int slot, POINT at);
    void OnMenuChoice(LPARAM id);

private:
    void WatchForeground();
    void OnForeground(DWORD process);
    // A read-modify-write of AppProfiles.ini; false after a message.
    bool EditRules(const std::function<bool(CAppProfiles&)>& change);

    CServices& services_;
    CTrayIcon& tray_;
    const bool& closing_;
    std::function<void(int)> showSlot_;
    HWND window_ = nullptr;
    CWinProcessElevation elevation_;
    CElevatedFrontNotice elevatedFront_{elevation_, GetCurrentProcessId()};
    CAppSwitcher switcher_{CAppProfiles()};
    std::optional<CProfileMenuModel> profileMenu_;
};

} // namespace n640::win
