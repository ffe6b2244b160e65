#pragma once
// What the apply worker's answer sets going: the automatic switch's end and its tooltip, the
// profile saved, a failure told, the mouse's presence brought up to date and the next due
// switch; and, when the session ends, the bounded wait for that answer.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/SwitchSaver.h"
#include "config/AppProfiles.h"

namespace n640::win {

class CServices;
class CProfileSwitching;
class CMouseWatch;

class CApplyAnswers {
public:
    // redrawOk: the OK button shows it may be pressed again.
    CApplyAnswers(CServices& services, CProfileSwitching& switching, CMouseWatch& mouse, const bool& closing,
                  std::function<void()> redrawOk);

    // Once the window exists: an automatic switch's save goes to the saver's thread from then on,
    // and every other write of the profile files waits for it.
    void Start(HWND window);
    // At shut-down: what the saver took is written.
    void Stop();

    void OnSucceeded();
    void OnFailed(LPARAM code);
    // Waits up to limitMs for the answer of the apply in progress, answering only the messages
    // the run sends to this thread; success is handled as always, a failure is not shown.
    void WaitFor(HWND window, uint32_t limitMs);
    // The saver told of a failure: it goes to the tray icon's tooltip, never into a box.
    void OnSaveFailed();

private:
    // The worker is idle and the services follow the apply's end.
    void EndApply();
    void AfterApply(const AppApplyEnd& end);
    CServices& services_;
    CProfileSwitching& switching_;
    CMouseWatch& mouse_;
    const bool& closing_;
    std::function<void()> redrawOk_;
    std::unique_ptr<CSwitchSaver> saver_;
};

} // namespace n640::win
