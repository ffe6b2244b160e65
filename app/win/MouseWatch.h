#pragma once
// The mouse's coming and going: the system's device notices for USB devices, sleep and resume,
// the retries after an arrival, and what each of them asks of the link, the hooks and the
// window (the rules are CMousePresence's).

#include <windows.h>

#include <functional>

#include "app/MousePresence.h"

namespace n640::win {

// Messages the main window posts to itself.
namespace own_msg {
// A device-interface notice, handled after the system's sent WM_DEVICECHANGE has returned:
// wParam 1 arrival, 0 removal.
constexpr UINT DeviceNotice = WM_APP + 1;
// The system resumed from sleep: the link is checked once the sent notice has returned.
constexpr UINT Resumed = WM_APP + 2;
} // namespace own_msg

class CServices;

class CMouseWatch {
public:
    struct Calls {
        std::function<void()> readFirmware;    // the link answers: the support page shows its version
        std::function<void()> startWithMouse;  // the first connection of this run
    };
    // closing: the window's flag; once set nothing is carried out any more.
    CMouseWatch(CServices& services, const bool& closing, Calls calls);

    void Register(HWND window);
    void Unregister();

    // At start, after the device search.
    void StartMissing();
    void StartFound();

    // The system's sent messages: only the notice is read, the work is posted to the window.
    void OnDeviceChange(WPARAM event, LPARAM data);
    void OnPowerBroadcast(WPARAM event);
    // The posted halves.
    void OnDeviceNotice(bool arrival);
    void OnResumed();
    // An apply has answered.
    void OnApplyEnded();
    // The retry timer's turn; false for another timer.
    bool OnTimer(WPARAM id);
    void StopTimer();

private:
    // Carries out what the mouse's coming and going asks for.
    void Perform(const CMousePresence::Actions& actions);

    CServices& services_;
    const bool& closing_;
    Calls calls_;
    HWND window_ = nullptr;
    HDEVNOTIFY notify_ = nullptr;
    CMousePresence presence_;
};

} // namespace n640::win
