#include "app/win/ApplyAnswers.h"

#include "app/MainWindowModel.h"
#include "app/win/MouseWatch.h"
#include "app/win/ProfileSwitching.h"
#include "app/win/Services.h"
#include "config/ProfileStore.h"
#include "device/ApplyWorker.h"
#include "platform/Messages.h"
#include "ui/controls/win/DlgProgress.h"

namespace n640::win {

CApplyAnswers::CApplyAnswers(CServices& services, CProfileSwitching& switching, CMouseWatch& mouse,
                             const bool& closing, std::function<void()> redrawOk)
    : services_(services), switching_(switching), mouse_(mouse), closing_(closing), redrawOk_(std::move(redrawOk)) {}

void CApplyAnswers::Start(HWND window) {
    saver_ = std::make_unique<CSwitchSaver>(services_.Files(), services_.Poster(), window);
    services_.Store().SetBeforeWrite([saver = saver_.get()] { saver->Wait(); });
}

void CApplyAnswers::Stop() {
    if (saver_) saver_->Stop();
}

void CApplyAnswers::OnSucceeded() {
    const AppApplyEnd end = switching_.OnApplyEnded(true);
    if (!closing_ && end.save) {
        // An automatic switch happens while the user is in a game: its files are written off this
        // thread and a failure is told in the tooltip. The OK button's save stays here, with its box.
        if (end.tip == AppApplyEnd::Switched && saver_) {
            saver_->Save(services_.Store().TakeSave());
        } else {
            services_.Store().SaveActiveProfile();
        }
    }
    EndApply();
    services_.SaveSimulatedMouse();
    AfterApply(end);
}

void CApplyAnswers::OnFailed(LPARAM code) {
    // The progress dialog must not stay over the window after a failure.
    services_.Progress().Close();
    services_.SaveSimulatedMouse();
    const AppApplyEnd end = switching_.OnApplyEnded(false);
    if (!closing_ && end.showFailure) services_.Notifier().ShowInfo(ApplyFailureMessage(static_cast<int>(code)));
    EndApply();
    redrawOk_();
    AfterApply(end);
}

void CApplyAnswers::EndApply() {
    if (CApplyWorker* worker = services_.ApplyWorker()) worker->SetIdle();
    services_.FollowApply();
}

void CApplyAnswers::AfterApply(const AppApplyEnd& end) {
    // Then what waited for the apply: the switch's tip, the mouse's notices, a due switch.
    switching_.ShowSwitchTip(end);
    mouse_.OnApplyEnded();
    switching_.RunDueSwitch();
}

void CApplyAnswers::OnSaveFailed() {
    if (!saver_) return;
    if (const std::optional<ProfileSaveFailure> failure = saver_->TakeFailure()) switching_.ShowSaveFailure(failure->file);
}

void CApplyAnswers::WaitFor(HWND window, uint32_t limitMs) {
    const ULONGLONG until = GetTickCount64() + limitMs;
    while (services_.ApplyRunning()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_SENDMESSAGE | QS_POSTMESSAGE);
        // The run may send its pointer-settings notice to this thread: answer sent messages only.
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        // Its answer: success saves the profile as always; a failure is not shown any more.
        if (PeekMessageW(&m, window, msg::ApplySucceeded, msg::ApplySucceeded, PM_REMOVE)) {
            OnSucceeded();
        } else if (PeekMessageW(&m, window, msg::ApplyFailed, msg::ApplyFailed, PM_REMOVE)) {
            if (CApplyWorker* worker = services_.ApplyWorker()) worker->SetIdle();
            services_.FollowApply();
        }
    }
}

} // namespace n640::win
