/*
 * Arms a timer through Arm; when it fires, OnTimer starts the updater from the install folder if
 * that file exists, and Stop cancels a timer that has not fired yet.
 */
#include "app/win/UpdaterLaunch.h"

#include <filesystem>

#include "app/MainWindowModel.h"
#include "app/win/Services.h"
#include "functions/SoftwareFunctions.h"
#include "platform/Text.h"

namespace n640::win {
namespace {

constexpr UINT_PTR kUpdaterTimer = 4;
constexpr UINT kUpdaterDelayMs = 3000;

} // namespace

void CUpdaterLaunch::Arm(HWND window) {
    window_ = window;
    SetTimer(window_, kUpdaterTimer, kUpdaterDelayMs, nullptr);
}

bool CUpdaterLaunch::OnTimer(WPARAM id) {
    if (id != kUpdaterTimer) return false;
    // Win32 timers repeat, so killing it here makes the launch happen once.
    KillTimer(window_, kUpdaterTimer);
    const std::filesystem::path updater = UpdaterPath(services_.InstallDir());
    if (std::filesystem::exists(updater)) services_.Shell().Open(PathText(updater));
    return true;
}

void CUpdaterLaunch::Stop() {
    // Before Arm there is no window and no timer to kill.
    if (window_) KillTimer(window_, kUpdaterTimer);
}

} // namespace n640::win
