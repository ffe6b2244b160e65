#pragma once
// The driver's icon in the notification area: added at start, put back when the shell restarts
// (its "TaskbarCreated" broadcast), its tooltip, its warning balloon and its right-click menu.

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace n640::win {

// The tray menu's third item: the profile follows the program in front.
inline constexpr UINT kTrayFollowCommand = 0x6002;

class CTrayIcon {
public:
    // Adds the icon with its start-up balloon. When the notification area does not exist yet
    // (started before the shell), the icon comes with the shell's "TaskbarCreated" broadcast; when
    // the shell is there but too busy to answer (a log-on with many programs starting), the icon
    // is added again every few seconds for a while.
    void Add(HWND owner, HICON icon);
    // The retry timer's turn; false for another timer.
    bool OnTimer(WPARAM id);
    // The shell's broadcast that it (re)started.
    bool IsTaskbarCreated(UINT message) const { return taskbarCreated_ != 0 && message == taskbarCreated_; }
    void OnTaskbarCreated();
    bool Added() const { return added_; }
    // The tooltip, kept for a re-add (and for the first add when the icon is not there yet).
    void SetTip(const std::u16string& text);
    // A warning balloon over the icon (nothing while the icon is not there).
    void ShowWarning(const std::u16string& title, const std::u16string& text);
    // Config, Exit and the follow switch, at the pointer; the choice comes as WM_COMMAND.
    void ShowMenu(bool following);
    void Remove();

private:
    // Adds the icon without the balloon (or finds it added already).
    void AddAgain();

    NOTIFYICONDATAW data_{};
    int retries_ = 0;
    bool added_ = false;
    UINT taskbarCreated_ = 0;
};

} // namespace n640::win
