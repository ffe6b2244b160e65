#pragma once
// Follows the window in front for the main window: each change is posted to it as a message
// whose wParam is the id of the process the new window belongs to (0: none). The system calls the
// event procedure from the installing thread's message loop (an out-of-context event hook), so
// nothing here runs on another thread or may be dropped for a slow answer. Also the system's
// answers about process elevation.

#include <windows.h>

#include "app/ElevatedFront.h"

namespace n640::win {

class CForegroundWatch {
public:
    CForegroundWatch() = default;
    ~CForegroundWatch() { Stop(); }
    CForegroundWatch(const CForegroundWatch&) = delete;
    CForegroundWatch& operator=(const CForegroundWatch&) = delete;

    // One watch per process.
    bool Start(HWND notify, UINT message);
    void Stop();

private:
    HWINEVENTHOOK hook_ = nullptr;
};

// OpenProcess and the process token's TokenElevation.
class CWinProcessElevation final : public IProcessElevation {
public:
    bool SelfElevated() override;
    ElevationAnswer ElevationOf(uint32_t processId) override;
};

} // namespace n640::win
