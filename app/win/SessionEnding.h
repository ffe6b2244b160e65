#pragma once
// The system's end of the session as the main window meets it: asked whether the session may end,
// the pages store what they keep and an apply writing to the mouse holds the end; once it ends, an
// apply in progress is waited for (bounded) and the program closes as on a normal exit. The rules
// are CSessionEndGuard's.

#include <windows.h>

#include <functional>

namespace n640::win {

class CServices;
class CPageSet;
class CApplyAnswers;

class CSessionEnding {
public:
    // close: the window's own close, as on the tray's "Exit".
    CSessionEnding(CServices& services, CPageSet& pages, CApplyAnswers& answers, std::function<void()> close)
        : services_(services), pages_(pages), answers_(answers), close_(std::move(close)) {}

    // WM_QUERYENDSESSION's answer.
    LRESULT OnQuery();
    // WM_ENDSESSION: the session ends (ending) or goes on after all.
    void OnEnd(HWND window, bool ending);

private:
    CServices& services_;
    CPageSet& pages_;
    CApplyAnswers& answers_;
    std::function<void()> close_;
};

} // namespace n640::win
