#include "app/win/Services.h"

#include <cstdio>
#include <cstdlib>

#include "config/ProfileStore.h"
#include "device/ApplyWorker.h"
#include "device/HidWrappers.h"
#include "device/PlatformHid.h"
#include "device/USBDriver.h"
#include "device/sim/SimulatedMouse.h"
#include "functions/HookState.h"
#include "functions/PointerSettings.h"
#include "functions/win/SoftwareFunctions.h"
#include "i18n/LanguageTable.h"
#include "i18n/UiLanguage.h"
#include "macro/MacroLibrary.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Poster.h"
#include "platform/Text.h"
#include "stats/DistanceSampler.h"
#include "ui/controls/win/DlgInfo.h"
#include "ui/controls/win/DlgProgress.h"

namespace n640::win {
namespace {

class CWinPoster final : public IPoster {
public:
    bool Post(WindowRef target, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        return PostMessageW(static_cast<HWND>(target), message, wParam, lParam) != FALSE;
    }
};

// Demo mode with N640_REPORT_TRACE=FILE: every report sent to the simulated mouse appends
// "report TICK" (GetTickCount64) to FILE, for the profile-switch benchmark.
class CReportTrace final : public CForwardingEnumerator {
public:
    CReportTrace(std::unique_ptr<IHidEnumerator> inner, FILE* file) : CForwardingEnumerator(std::move(inner)), file_(file) {}
    ~CReportTrace() override { fclose(file_); }
    std::unique_ptr<IHidHandle> Open(const std::string& path, HidAccess access) override {
        auto handle = inner_->Open(path, access);
        if (!handle) return handle;
        FILE* file = file_;
        return std::make_unique<CReportCallbacks>(std::move(handle), [file] {
            fprintf(file, "report %llu\n", static_cast<unsigned long long>(GetTickCount64()));
            fflush(file);
        }, nullptr);
    }

private:
    FILE* file_;
};

// How often the shut-down looks at the worker while it answers the worker's sent messages.
constexpr DWORD kStopPollMs = 20;

// The system's hold on the end of the session, shown with its reason for the main window.
class CWinSessionEndHold final : public ISessionEndHold {
public:
    explicit CWinSessionEndHold(const HWND& window) : window_(window) {}
    bool Hold(std::u16string_view reason) override {
        return window_ && ShutdownBlockReasonCreate(window_, W(std::u16string(reason))) != FALSE;
    }
    void Release() override {
        if (window_) ShutdownBlockReasonDestroy(window_);
    }

private:
    const HWND& window_;
};

// The pointer's position for the distance sampler, in physical pixels: the program is not DPI-aware,
// and GetCursorPos would give it positions scaled down by the display's scaling (a distance 1.5
// times too short at 150 %).
class CCursorPosition final : public IPointerPosition {
public:
    bool ReadPointer(Point& where) override {
        POINT p;
        if (!GetPhysicalCursorPos(&p)) return false;
        where = {p.x, p.y};
        return true;
    }
};

} // namespace

int COwnedNotifier::ShowInfo(std::u16string_view text, InfoButtons buttons, bool countdown) {
    CDlgInfo box(std::u16string(text), buttons == InfoButtons::OkCancel ? 1 : 0, countdown, owner_);
    ++open_;
    const int result = box.Run();
    --open_;
    return result;
}

void COwnedNotifier::ShowSystemInfo(std::u16string_view text, WindowRef owner) {
    ShowSystemMessageBox(text, owner ? owner : static_cast<WindowRef>(owner_));
}

CServices::CServices(const ProcessSetup& setup, CManualResetEvent& applyEvent, CManualResetEvent& updateCheckEvent,
                     CDlgProgress& progress, IInputHooks& hooks)
    : setup_(setup), applyEvent_(applyEvent), updateCheckEvent_(updateCheckEvent), progress_(progress), hooks_(hooks),
      files_(std::make_unique<CSystemFiles>()), poster_(std::make_unique<CWinPoster>()), shell_(MakeShellWorker()),
      pointer_(std::make_unique<CSystemPointerSettings>(nullptr)),
      sessionHold_(std::make_unique<CWinSessionEndHold>(mainWindow_)),
      sessionEnd_(std::make_unique<CSessionEndGuard>(*sessionHold_)), cursor_(std::make_unique<CCursorPosition>()),
      distance_(std::make_unique<CDistanceSampler>(*cursor_)) {
    // The sampler reads while the hooks are in place, on their thread: one thread fewer, and none
    // woken while the pointer rests.
    hooks_.SetPointerReader(distance_.get());
    const TextLookup lookup = Lookup();
    store_ = std::make_unique<CProfileStore>(setup_.dataDir, *files_, notifier_, lookup);
    macros_ = std::make_unique<CMacroLibrary>(setup_.dataDir, *files_, notifier_, lookup, CSystemClock::Instance());
    if (setup_.demo.simulated) {
        sim_ = std::make_unique<CSimulatedMouse>();
        if (!setup_.demo.stateFile) {
            setup_.demo.stateFile = PathText(setup_.dataDir / L"SimulatedMouse.bin");
        }
        sim_->LoadFile(std::filesystem::path(W(*setup_.demo.stateFile)));
        if (setup_.demo.failCommand) sim_->FailCommand(*setup_.demo.failCommand);
        hid_ = std::make_unique<CSimHidEnumerator>(*sim_);
        if (const wchar_t* trace = _wgetenv(L"N640_REPORT_TRACE"); trace && *trace) {
            if (FILE* file = _wfopen(trace, L"a")) hid_ = std::make_unique<CReportTrace>(std::move(hid_), file);
        }
        loader_ = std::make_unique<CSimLoaderSearch>(*sim_);
    } else {
        hid_ = MakePlatformHidEnumerator();
        loader_ = MakePlatformLoaderSearch();
    }
    link_ = std::make_unique<CUSBDriver>(*hid_, linkClock_);
}

CServices::~CServices() {
    closing_ = true;
    hooks_.SetPointerReader(nullptr);
    StopWorkers();
    CloseLink();
}

IFiles& CServices::Files() { return *files_; }
IClock& CServices::Clock() { return CSystemClock::Instance(); }
IPointerSettings& CServices::Pointer() { return *pointer_; }
CLanguageTable& CServices::Language() { return LanguageTable(); }
TextLookup CServices::Lookup() const {
    return [](std::string_view key) { return LangText(key); };
}

void CServices::AttachMainWindow(HWND window) {
    mainWindow_ = window;
    notifier_.SetOwner(window);
    pointer_->SetMainWindow(window);
}

bool CServices::StartApplyWorker() {
    if (applyWorker_ || closing_ || !mainWindow_) return applyWorker_ != nullptr;
    applyWorker_ = std::make_unique<CApplyWorker>(
        ApplyData{store_->Profile(), store_->Assignments(), *macros_},
        ApplyPorts{*link_, CHookState::Instance(), *pointer_, CSystemClock::Instance(), *poster_, progress_.Hwnd(),
                   mainWindow_},
        applyEvent_);
    // The thread comes with the first apply: in the tray until then, the driver holds none for it.
    applyWorker_->StartWithFirstRequest();
    return true;
}

bool CServices::ApplyRunning() const { return applyWorker_ && !applyWorker_->Idle(); }

void CServices::FollowApply() { sessionEnd_->Follow(ApplyRunning(), LangText(kSessionApplyKey)); }

bool CServices::RequestApply() {
    switch (AdmitApply(closing_ || !sessionEnd_->MayStartApply(), applyWorker_ != nullptr && mouseConnected_,
                       progress_.IsModalRunning())) {
    case ApplyAdmission::Refused:
        return false;
    case ApplyAdmission::NoMouse:
        notifier_.ShowInfo(MouseMissingText(UiChinese()));
        return false;
    case ApplyAdmission::Run:
        break;
    }
    if (!applyWorker_->Request()) return false;
    FollowApply();
    progress_.Show(mainWindow_);
    return true;
}

void CServices::StopWorkers() {
    if (!applyWorker_) return;
    applyWorker_->RequestStop();
    // A run may be sending the pointer-settings notice to this thread: answer sent messages (and
    // only those, so no handler of ours runs again) until the thread has returned.
    while (!applyWorker_->Ended()) {
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kStopPollMs, QS_SENDMESSAGE);
    }
    applyWorker_->Join();
}

void CServices::CloseLink() {
    // The update-check worker belongs to the support page, which has stopped it when it was
    // destroyed; the signal only wakes a worker that is still waiting.
    updateCheckEvent_.Set();
    if (link_) link_->Close();
    SaveSimulatedMouse();
}

void CServices::SimulatePlug(bool plugged) {
    if (sim_) sim_->SetPlugged(plugged);
}

void CServices::SaveSimulatedMouse() {
    if (sim_ && setup_.demo.stateFile) sim_->SaveFile(std::filesystem::path(W(*setup_.demo.stateFile)));
}

} // namespace n640::win
