#pragma once
// The main window: the one top-level window of the driver and its message hub. It draws its face,
// forwards its buttons and the system's notices to the services and the pages, and holds no rule
// of its own (those are in MainWindowModel).

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/MainWindowModel.h"
#include "app/MousePresence.h"
#include "app/ProfileMenuModel.h"
#include "config/AppProfiles.h"
#include "app/win/ProcessElevation.h"
#include "app/win/Services.h"
#include "lighting/win/DlgLEDSet.h"
#include "macro/win/DlgMacro.h"
#include "stats/win/DlgSts.h"
#include "ui/controls/win/GDIBitmapBtn.h"
#include "ui/controls/win/IrrButton.h"
#include "ui/controls/win/LanguageMenu.h"
#include "ui/controls/win/SkinImage.h"
#include "ui/controls/win/Window.h"
#include "ui/pages/win/DlgMainSet.h"
#include "update/win/DlgSupport.h"

namespace n640::win {

// Messages the window posts to itself.
namespace own_msg {
// A device-interface notice, handled after the system's sent WM_DEVICECHANGE has returned:
// wParam 1 arrival, 0 removal.
constexpr UINT DeviceNotice = WM_APP + 1;
// The system resumed from sleep: the link is checked once the sent notice has returned.
constexpr UINT Resumed = WM_APP + 2;
} // namespace own_msg

class CMainWindow : public CWindow {
public:
    explicit CMainWindow(CServices& services);
    ~CMainWindow() override;
    // Creates the window, initialises it and runs it modally until it closes.
    void Run();

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslate(MSG& msg) override;

private:
    bool Initialise();             // false: the window is closing
    void CreateControls();
    void CreatePages();
    void AddTrayIcon();
    void RegisterDeviceNotices();
    bool SearchDevice();           // false: the window is closing
    void ApplyLanguageLooks();
    void SetFlag(uint32_t picture);
    void PostClose();

    // One handler per message.
    void Paint(HDC dc);
    void OnLeftButtonDown(LPARAM lParam);
    void OnMouseMove(LPARAM lParam);
    void OnCommand(WPARAM wParam, LPARAM lParam);
    void OnApplySucceeded();
    void OnApplyFailed(LPARAM code);
    void OnHint(LPARAM id);
    void OnRestoreDefaults();
    void OnDeviceChange(WPARAM event, LPARAM data);
    void OnDeviceNotice(bool arrival);
    void OnTimer(WPARAM id);
    void OnTaskbarCreated();
    // The session ends (or the end was called off): an apply in progress is waited for, bounded.
    void OnEndSession(bool ending);
    void WaitForApplyAnswer(uint32_t limitMs);
    void OnClose();

    void OnIrrButton(int index);
    void Minimise();
    void OnOk();
    void OpenLanguageMenu();
    void SwitchPage(int page);
    void SelectProfileButton(int slot);
    void OnTray(LPARAM event);
    void ShowFromTray();
    void Hide();
    // Hidden or minimised: a recording is stored and every capture ends.
    void OnWindowAway();
    void OnArrivalAttempt();
    void OnResumed();
    // Says once per run when the window in front runs as administrator.
    void OnForeground(DWORD process);
    // Carries out what the mouse's coming and going asks for.
    void Perform(const CMousePresence::Actions& actions);
    void ReadFirmwareVersion();
    void OnLanguageSwitch(WPARAM wParam, LPARAM lParam);
    void ShutDown();

    // The profile that follows the program in front.
    void LoadAppRules();
    void OnForegroundChanged(LPARAM note);
    // The hooks' thread follows the window in front while the switch or the notice needs it.
    void WatchForeground();
    void RunDueSwitch();
    void ShowSwitchTip(const AppApplyEnd& end);
    void SetTrayTip(const std::u16string& text);
    void ToggleFollowing();
    void OpenProfileMenu(int slot, POINT at);
    void OnProfileMenuChoice(LPARAM id);
    // A read-modify-write of AppProfiles.ini; false after a message.
    bool EditAppRules(const std::function<bool(CAppProfiles&)>& change);

    CServices& services_;
    bool closing_ = false;
    bool shutDown_ = false;
    bool linkCreated_ = false;

    SkinImage normal_;  // the window's background
    std::array<CIrrButton, kIrrButtonCount> irr_;
    CGDIBitmapBtn minimise_, hide_, language_;
    HWND flag_ = nullptr;
    CDlgMainSet mainSet_;
    CDlgLEDSet lighting_;
    CDlgMacro macro_;
    CDlgSts stats_;
    CDlgSupport support_;
    std::u16string hint_;
    CFontHandle hintFont_;
    CBitmapHandle profilesCaption_;  // the profile buttons' caption, cut from the language's picture
    NOTIFYICONDATAW tray_{};
    bool trayAdded_ = false;
    UINT taskbarCreated_ = 0;
    HDEVNOTIFY deviceNotify_ = nullptr;
    CMousePresence presence_;
    CWinProcessElevation elevation_;
    CElevatedFrontNotice elevatedFront_{elevation_, GetCurrentProcessId()};
    CLanguageMenu languageMenu_;
    CMenuButtonToggle languageToggle_;
    HICON iconBig_ = nullptr;
    HICON iconSmall_ = nullptr;
    CAppSwitcher switcher_{CAppProfiles()};
    std::optional<CProfileMenuModel> profileMenu_;
};

} // namespace n640::win
