#include "app/SessionEnd.h"

namespace n640 {

// Keeps the system's hold on the session end in step with the apply, and plans what happens when
// the session ends.
void CSessionEndGuard::Follow(bool applyRunning, std::u16string_view reason) {
    if (applyRunning && !holding_) {
        // holding_ takes Hold's result, so a refused hold is never released and the next run asks
        // again.
        holding_ = hold_.Hold(reason.empty() ? std::u16string_view(kSessionApplyDefault) : reason);
    } else if (!applyRunning && holding_) {
        hold_.Release();
        holding_ = false;
    }
}

CSessionEndGuard::EndPlan CSessionEndGuard::OnEnd(bool ending, bool applyRunning) {
    EndPlan plan;
    if (!ending) return plan;
    // This stays set, and MayStartApply answers false from then on.
    ended_ = true;
    plan.waitForApply = applyRunning;
    plan.waitMs = applyRunning ? kEndWaitMs : 0;
    plan.closeProgram = true;
    return plan;
}

} // namespace n640
