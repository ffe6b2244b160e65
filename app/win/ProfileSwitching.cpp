#include "app/win/ProfileSwitching.h"

#include <memory>
#include <vector>

#include "app/MainWindowModel.h"
#include "app/win/Services.h"
#include "app/win/TrayIcon.h"
#include "config/ProfileStore.h"
#include "device/ApplyWorker.h"
#include "functions/HookState.h"
#include "functions/win/Hooks.h"
#include "functions/win/SoftwareFunctions.h"
#include "i18n/LanguageTable.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "ui/controls/win/DlgProgress.h"
#include "ui/controls/win/MenuExLibrary.h"
#include "ui/controls/win/OpenFileDialog.h"

namespace n640::win {
namespace {

constexpr UINT_PTR kSwitchTimer = 6;

} // namespace

CProfileSwitching::CProfileSwitching(CServices& services, CTrayIcon& tray, const bool& closing,
                                     std::function<void(int)> showSlot)
    : services_(services), tray_(tray), closing_(closing), showSlot_(std::move(showSlot)) {}

void CProfileSwitching::LoadRules() {
    CAppProfiles rules;
    CAppProfiles::Load(services_.Files(), CAppProfiles::PathIn(services_.DataDir()), rules);
    // A target that waited under the old rules is dropped: the watch reports the window in front
    // again for the new ones.
    switcher_ = CAppSwitcher(std::move(rules));
    KillTimer(window_, kSwitchTimer);
    WatchForeground();
    if (switcher_.Follows()) services_.Hooks().ReportForegroundAgain();
}

void CProfileSwitching::WatchForeground() {
    // One watch on the hooks' thread serves both readers of the window in front: the profile
    // switch (only with a rule or a default, and not paused) and the elevated-front notice (until
    // it has been said, and only while the hooks are in, as the watch is).
    services_.Hooks().SetForegroundWatch(switcher_.Follows() || elevatedFront_.Watching());
}

void CProfileSwitching::OnForegroundChanged(LPARAM lParam) {
    std::unique_ptr<ForegroundNote> note(reinterpret_cast<ForegroundNote*>(lParam));
    if (closing_ || !note) return;
    OnForeground(note->process);
    switcher_.OnForeground(note->window, note->tickMs);
    RunDueSwitch();
}

void CProfileSwitching::OnForeground(DWORD process) {
    const bool ready = services_.Hooks().Installed() && UsesSoftwareFunctions(services_.Store().Profile());
    if (elevatedFront_.OnForeground(process, ready)) {
        std::u16string text = LangText(kElevatedFrontKey);
        if (text.empty()) text = kElevatedFrontDefault;
        tray_.ShowWarning(std::u16string(kMainWindowTitle), text);
    }
    // Said once, or never to be said: the notice needs the window in front no more.
    if (!elevatedFront_.Watching()) WatchForeground();
}

void CProfileSwitching::RunDueSwitch() {
    CApplyWorker* worker = services_.ApplyWorker();
    if (closing_ || !worker || !services_.MouseConnected() || !services_.SessionEnd().MayStartApply()) return;
    const uint64_t now = services_.Clock().TickMs();
    AppSwitchHold hold;
    hold.applyRunning = !worker->Idle();
    hold.progressShown = services_.Progress().IsModalRunning();
    // A box, or a dialog of the window (the chooser, an Open dialog), holds the switch: the dialog
    // edits the chosen profile, which a switch would replace under it. Both disable the window.
    hold.openBoxes = services_.Boxes().OpenBoxes() + (IsWindowEnabled(window_) ? 0 : 1);
    const AppSwitchAction action = switcher_.Run(now, hold, services_.Store().ActiveSlot() + 1);
    if (action.kind == AppSwitchAction::WaitUntil) {
        SetTimer(window_, kSwitchTimer, action.atMs > now ? static_cast<UINT>(action.atMs - now) : USER_TIMER_MINIMUM,
                 nullptr);
        return;
    }
    if (action.kind != AppSwitchAction::Switch) return;
    // The slot becomes the active one and its profile goes to the mouse by the normal apply, with
    // no progress dialog and no focus taken: the program in front keeps it. Without the dialog the
    // run skips the progress pacing before its first report.
    if (!services_.Store().SelectProfile(action.slot - 1)) {
        ShowSwitchTip(switcher_.OnApplyEnded(false, services_.Store().ActiveSlot() + 1));
        return;
    }
    showSlot_(action.slot - 1);
    const bool started = worker->Request(ApplyPacing::Automatic);
    services_.FollowApply();
    if (!started) ShowSwitchTip(switcher_.OnApplyEnded(false, services_.Store().ActiveSlot() + 1));
}

AppApplyEnd CProfileSwitching::OnApplyEnded(bool ok) {
    return switcher_.OnApplyEnded(ok, services_.Store().ActiveSlot() + 1);
}

void CProfileSwitching::ShowSwitchTip(const AppApplyEnd& end) {
    if (end.tip == AppApplyEnd::NoTip) return;
    const std::u16string profile = LangText(ProfileNameKey(end.slot));
    tray_.SetTip(FormatSwitchTip(LangText(end.tip == AppApplyEnd::Switched ? kSwitchedTipKey : kSwitchFailedTipKey),
                                 profile, end.program));
}

void CProfileSwitching::ShowSaveFailure(const std::filesystem::path& file) {
    tray_.SetTip(FormatMessageText(LangText(kRulesSaveFailedKey), PathText(file)));
}

bool CProfileSwitching::OnTimer(WPARAM id) {
    if (id != kSwitchTimer) return false;
    KillTimer(window_, kSwitchTimer);
    RunDueSwitch();
    return true;
}

void CProfileSwitching::StopTimer() { KillTimer(window_, kSwitchTimer); }

bool CProfileSwitching::EditRules(const std::function<bool(CAppProfiles&)>& change) {
    CAppProfiles rules;
    const std::filesystem::path file = CAppProfiles::PathIn(services_.DataDir());
    // A file that was not read is never written over (its rules would be lost).
    if (!CAppProfiles::Load(services_.Files(), file, rules).Usable()) {
        services_.Notifier().ShowInfo(FormatMessageText(text::kFailedToOpen, PathText(file)));
        return false;
    }
    if (!change(rules)) return false;
    if (rules.Save(services_.Files(), file) != Failure::None) {
        services_.Notifier().ShowInfo(FormatMessageText(LangText(kRulesSaveFailedKey), PathText(file)));
        return false;
    }
    LoadRules();
    return true;
}

void CProfileSwitching::ToggleFollowing() {
    const bool on = !switcher_.Rules().Following();
    EditRules([on](CAppProfiles& rules) {
        rules.SetFollowing(on);
        return true;
    });
}

void CProfileSwitching::OpenMenu(int slot, POINT at) {
    if (closing_) return;
    CAppProfiles rules;
    CAppProfiles::Load(services_.Files(), CAppProfiles::PathIn(services_.DataDir()), rules);
    profileMenu_.emplace(rules, slot, [](std::string_view key) { return LangText(key); });
    std::vector<MenuExItem> records;
    for (const CProfileMenuModel::Item& item : profileMenu_->Items()) records.push_back(MakeMenuExItem(item.id, item.text));
    OpenMenuEx(window_, at, services_.InstallDir(), records.data(), static_cast<int>(records.size()));
}

void CProfileSwitching::OnMenuChoice(LPARAM id) {
    if (closing_ || !profileMenu_) return;
    const CProfileMenuModel menu = *profileMenu_;
    profileMenu_.reset();
    EditRules([&](CAppProfiles& rules) {
        switch (menu.Choose(static_cast<uint32_t>(id), rules)) {
        case CProfileMenuModel::Outcome::None: return false;
        case CProfileMenuModel::Outcome::Changed: return true;
        case CProfileMenuModel::Outcome::AskProgram: break;
        }
        std::u16string filter = LangText(kProgramsFilterKey);
        filter += u" (*.exe)";
        filter.push_back(u'\0');
        filter += u"*.exe";
        filter.push_back(u'\0');
        OpenFileRequest request;
        request.owner = window_;
        request.filter = std::move(filter);
        request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
        const std::optional<std::u16string> file = ChooseFileToOpen(request);
        return file && menu.LinkProgram(rules, *file);
    });
}

} // namespace n640::win
