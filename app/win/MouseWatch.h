#pragma once
// The mouse's coming and going: the system's device notices for USB devices, sleep and resume,
// the retries after an arrival, and what each of them asks of the link, the hooks and the
// window (the rules are CMousePresence's).

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/MousePresence.h"
#include "device/FirmwareQuery.h"

namespace n640::win {

class CServices;

class CMouseWatch {
public:
    struct Calls {
        std::function<void(std::optional<int>)> showFirmware;  // the version the link answered (or none)
        std::function<void()> startWithMouse;  // the first connection of this run
    };
    // closing: the window's flag; once set nothing is carried out any more.
    CMouseWatch(CServices& services, const bool& closing, Calls calls);

    void Register(HWND window);
    // At shut-down, before the link closes: the notices go, the retries and the firmware
    // question end.
    void Stop();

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
    // The firmware question's answer (msg::FirmwareVersion).
    void OnFirmwareAnswer(WPARAM purpose, LPARAM version);
    // The retry timer's turn; false for another timer.
    bool OnTimer(WPARAM id);

private:
    // Carries out what the mouse's coming and going asks for.
    void Perform(const CMousePresence::Actions& actions);

    CServices& services_;
    const bool& closing_;
    Calls calls_;
    HWND window_ = nullptr;
    HDEVNOTIFY notify_ = nullptr;
    HPOWERNOTIFY power_ = nullptr;
    CMousePresence presence_;
    std::unique_ptr<CFirmwareQuery> firmware_;  // asks the link off the window's thread
};

} // namespace n640::win
