/*
 * Installs an out-of-context WinEvent hook for foreground changes. Its callback posts the new
 * window's process id to the window and message that Start keeps in two file-level globals, which
 * is why there is one watch per process. The elevation helpers open a process, read its token's
 * TokenElevation flag, and turn failures into AccessDenied or Unknown through the last error.
 */
#include "app/win/ForegroundWatch.h"

namespace n640::win {
namespace {

HWND g_notify = nullptr;
UINT g_message = 0;

void CALLBACK OnForegroundEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG, DWORD, DWORD) {
    // Stop clears g_notify, so an event that arrives after it posts nothing.
    if (event != EVENT_SYSTEM_FOREGROUND || g_notify == nullptr) return;
    DWORD process = 0;
    // A null window leaves the id at 0, which the receiver reads as no window.
    if (window != nullptr) GetWindowThreadProcessId(window, &process);
    PostMessageW(g_notify, g_message, process, 0);
}

ElevationAnswer Refusal() {
    // This must run straight after the failing call, before another call can overwrite the
    // thread's last error.
    return GetLastError() == ERROR_ACCESS_DENIED ? ElevationAnswer::AccessDenied : ElevationAnswer::Unknown;
}

ElevationAnswer TokenElevationOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return Refusal();
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool read = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != FALSE;
    const ElevationAnswer answer = !read ? Refusal()
                                  : elevation.TokenIsElevated ? ElevationAnswer::Elevated
                                                              : ElevationAnswer::NotElevated;
    CloseHandle(token);
    return answer;
}

} // namespace

bool CForegroundWatch::Start(HWND notify, UINT message) {
    // Stopping first means a second Start unhooks the earlier hook rather than holding two.
    Stop();
    g_notify = notify;
    g_message = message;
    // The driver's own windows coming to the front say nothing about other programs.
    hook_ = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, OnForegroundEvent, 0, 0,
                            WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    return hook_ != nullptr;
}

void CForegroundWatch::Stop() {
    if (hook_ != nullptr) UnhookWinEvent(hook_);
    hook_ = nullptr;
    g_notify = nullptr;
}

bool CWinProcessElevation::SelfElevated() { return TokenElevationOf(GetCurrentProcess()) == ElevationAnswer::Elevated; }

ElevationAnswer CWinProcessElevation::ElevationOf(uint32_t processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return Refusal();
    const ElevationAnswer answer = TokenElevationOf(process);
    CloseHandle(process);
    return answer;
}

} // namespace n640::win
