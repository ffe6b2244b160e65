#pragma once
// The software updater beside the program: started once, a few seconds after the mouse was first
// found in this run, when it is installed.

#include <windows.h>

namespace n640::win {

class CServices;

class CUpdaterLaunch {
public:
    explicit CUpdaterLaunch(CServices& services) : services_(services) {}

    // Arms the one-shot timer on the window.
    void Arm(HWND window);
    // The timer's turn: starts the updater; false for another timer.
    bool OnTimer(WPARAM id);
    void Stop();

private:
    CServices& services_;
    HWND window_ = nullptr;
};

} // namespace n640::win
