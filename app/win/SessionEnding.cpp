#include "app/win/SessionEnding.h"

#include "app/SessionEnd.h"
#include "app/win/ApplyAnswers.h"
#include "app/win/PageSet.h"
#include "app/win/Services.h"

namespace n640::win {

LRESULT CSessionEnding::OnQuery() {
    pages_.SaveKept();
    // While an apply writes to the mouse the session's end is held (the system shows why).
    return services_.SessionEnd().MayEnd(services_.ApplyRunning()) ? TRUE : FALSE;
}

void CSessionEnding::OnEnd(HWND window, bool ending) {
    const CSessionEndGuard::EndPlan plan = services_.SessionEnd().OnEnd(ending, services_.ApplyRunning());
    if (plan.waitForApply) answers_.WaitFor(window, plan.waitMs);
    if (!plan.closeProgram) return;
    // The system ends the process once this returns: close as on a normal exit (the pages save
    // what they keep; the worker has answered, or stops after its current command).
    close_();
    services_.SessionEnd().Follow(false, u"");
}

} // namespace n640::win
