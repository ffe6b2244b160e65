/*
 * Tells whether a process's token is elevated. Each failure becomes AccessDenied when the system
 * refused access and Unknown otherwise. Refusal reads the last error, so it is called right after
 * the call that failed. Handles opened here are closed on every path after they open.
 */
#include "app/win/ProcessElevation.h"

namespace n640::win {
namespace {

ElevationAnswer Refusal() {
    return GetLastError() == ERROR_ACCESS_DENIED ? ElevationAnswer::AccessDenied : ElevationAnswer::Unknown;
}

ElevationAnswer TokenElevationOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return Refusal();
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // The token stays open until its answer is known, then it is closed whether the read worked or
    // not.
    const bool read = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != FALSE;
    const ElevationAnswer answer = !read ? Refusal()
                                  : elevation.TokenIsElevated ? ElevationAnswer::Elevated
                                                              : ElevationAnswer::NotElevated;
    CloseHandle(token);
    return answer;
}

} // namespace

bool CWinProcessElevation::SelfElevated() { return TokenElevationOf(GetCurrentProcess()) == ElevationAnswer::Elevated; }

ElevationAnswer CWinProcessElevation::ElevationOf(uint32_t processId) {
    // Limited query rights are enough to open the token for TOKEN_QUERY.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return Refusal();
    const ElevationAnswer answer = TokenElevationOf(process);
    CloseHandle(process);
    return answer;
}

} // namespace n640::win
