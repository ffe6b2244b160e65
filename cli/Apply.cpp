// The two commands that run an apply: `apply` against the mouse, and `reports`, which records what
// an apply sends, without a device, against a fresh simulated mouse.

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string_view>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Session.h"
#include "device/ApplyWorker.h"
#include "device/sim/SimulatedMouse.h"
#include "functions/FunctionModel.h"
#include "functions/HookState.h"
#include "functions/PointerSettings.h"

namespace n640::cli {

namespace fs = std::filesystem;

namespace {

// The terminal's width changed (SIGWINCH): the progress line asks for it again before its next draw.
std::atomic<bool> gWidthChanged{true};
extern "C" void OnWindowSize(int) { gWidthChanged.store(true, std::memory_order_release); }

// The columns of the terminal on standard output; 0 when it does not tell.
int TerminalColumns() {
    winsize size{};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// The progress line's text for a terminal of columns (0: unknown) columns, always narrower than
// that (a line as wide as the terminal wraps on some): the bar shrinks first, then the words go,
// then it is cut.
std::string ProgressLine(int percent, size_t sent, size_t reports, double seconds, int columns) {
    constexpr int kBarWidth = 24;
    constexpr int kBarMin = 8;
    constexpr std::string_view kHead = "writing to the mouse [";
    char tail[96];
    std::snprintf(tail, sizeof tail, "] %3d%%  report %zu of %zu  %.1f s", percent, sent, reports, seconds);
    char shortTail[64];
    std::snprintf(shortTail, sizeof shortTail, "%d%% %zu/%zu %.1f s", percent, sent, reports, seconds);
    const int room = columns > 0 ? columns - 1 : 1 << 16;
    const auto appendBar = [&](std::string& text, int width) {
        const int filled = std::clamp(percent, 0, 100) * width / 100;
        text.append(static_cast<size_t>(filled), '#');
        text.append(static_cast<size_t>(width - filled), ' ');
    };
    std::string text;
    const int fixed = static_cast<int>(kHead.size() + std::strlen(tail));
    if (room - fixed >= kBarMin) {
        text.append(kHead);
        appendBar(text, std::min(kBarWidth, room - fixed));
        text.append(tail);
        return text;
    }
    const int shortBar = room - static_cast<int>(std::strlen(shortTail)) - 3;
    if (shortBar >= kBarMin) {
        text.push_back('[');
        appendBar(text, std::min(kBarWidth, shortBar));
        text.append("] ");
    }
    text.append(shortTail);
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<size_t>(std::max(room, 0)));
    return text;
}

// Progress of a run. On a terminal one line, redrawn in place after every report and step,
// fitted to the terminal's width (and again when it changes):
//   writing to the mouse [########                ]  21%  report 3 of 14  0.4 s
// Otherwise a plain line per step ("progress 21"), flushed, so that a script reading the
// output sees each step when it happens.
class CProgressPrinter final : public IPoster {
public:
    CProgressPrinter(std::ostream& out, bool terminal, size_t reports)
        : out_(out), terminal_(terminal), reports_(reports), start_(std::chrono::steady_clock::now()) {
        if (!terminal_) return;
        struct sigaction action {};
        action.sa_handler = OnWindowSize;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        gWidthChanged.store(true, std::memory_order_release);
        resizeInstalled_ = sigaction(SIGWINCH, &action, &previousResize_) == 0;
    }
    ~CProgressPrinter() {
        if (resizeInstalled_) sigaction(SIGWINCH, &previousResize_, nullptr);
    }
    CProgressPrinter(const CProgressPrinter&) = delete;
    CProgressPrinter& operator=(const CProgressPrinter&) = delete;

    bool Post(WindowRef, uint32_t message, uintptr_t wParam, intptr_t) override {
        if (message != msg::ApplyProgress) return true;
        percent_ = static_cast<int>(wParam);
        if (terminal_) Draw();
        else out_ << "progress " << percent_ << "\n" << std::flush;
        return true;
    }
    void ReportSent() {
        ++sent_;
        if (terminal_) Draw();
    }
    // Ends the line on a terminal.
    void Finish() {
        if (drawn_) out_ << "\n" << std::flush;
        drawn_ = false;
    }
    int Percent() const { return percent_; }
    size_t Sent() const { return sent_; }
    size_t Reports() const { return reports_; }

private:
    void Draw() {
        if (gWidthChanged.exchange(false, std::memory_order_acq_rel)) columns_ = TerminalColumns();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        // Back to the start of the line and clear it, so a shorter line leaves nothing behind.
        out_ << "\r\033[K" << ProgressLine(percent_, sent_, reports_, seconds, columns_) << std::flush;
        drawn_ = true;
    }

    std::ostream& out_;
    bool terminal_;
    size_t reports_;
    size_t sent_ = 0;
    int percent_ = 0;
    bool drawn_ = false;
    int columns_ = 0;
    std::chrono::steady_clock::time_point start_;
    struct sigaction previousResize_ {};
    bool resizeInstalled_ = false;
};

// Ctrl+C during an apply: the run stops at its next pause between reports. A second Ctrl+C ends
// the program at once (the handler is reset after the first).
std::atomic<bool> gApplyRunning{true};
static_assert(std::atomic<bool>::is_always_lock_free);
extern "C" void OnApplyInterrupt(int) { gApplyRunning.store(false, std::memory_order_release); }

class CInterruptGuard {
public:
    CInterruptGuard() {
        gApplyRunning.store(true, std::memory_order_release);
        struct sigaction action {};
        action.sa_handler = OnApplyInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        installed_ = sigaction(SIGINT, &action, &previous_) == 0;
    }
    ~CInterruptGuard() {
        if (installed_) sigaction(SIGINT, &previous_, nullptr);
    }
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;

private:
    struct sigaction previous_ {};
    bool installed_ = false;
};

// Pointer settings of a recorded run go only into the trace.
class CNoPointerSettings final : public IPointerSettings {
public:
    void Apply(const PointerValues&) override {}
};

// The apply's inputs: the active profile of the data directory with its slot's assignments, or a
// profile file with each macro input's own macro id.
struct ApplySource {
    std::unique_ptr<ProfileImage> fileProfile;
    MacroAssignments fileAssignments{};
    bool fromStore = false;
};

// The exit status: kExitOk when the source is loaded.
int LoadSource(CSession& s, ApplySource& source, bool writes) {
    const auto& w = s.args().words;
    if (w.size() == 1) {
        if (!s.EnsureDataDir()) return kExitFailure;
        // An apply saves the active profile and the slot table when the mouse took them: it holds
        // the lock from reading them to that save, so no change made meanwhile is written over.
        if (!writes) s.SetReadOnly();
        if (writes && !s.LockDataDir()) return kExitFailure;
        s.Store();
        source.fromStore = true;
        return kExitOk;
    }
    int status = kExitOk;
    const auto file = ProfilePath(s, w[1], status);
    if (!file) return status;
    source.fileProfile = std::make_unique<ProfileImage>();
    if (!ReadProfileFile(s, *file, *source.fileProfile)) return kExitFailure;
    source.fileAssignments = CProfileStore::OwnAssignments(*source.fileProfile);
    return kExitOk;
}

} // namespace

namespace {

// The reports an apply of the data sends: the feature and output reports of its trace.
size_t CountApplyReports(const ApplyData& data) {
    CSimulatedMouse mouse;
    CSimHidEnumerator hid(mouse);
    CHookState hook;
    CNoPointerSettings pointer;
    const ApplyTraceResult trace = TraceApply(hid, data, hook, pointer, false);
    return static_cast<size_t>(std::count_if(trace.lines.begin(), trace.lines.end(), [](const std::string& line) {
        return line.rfind("feature ", 0) == 0 || line.rfind("output ", 0) == 0;
    }));
}

} // namespace

int CmdApply(CSession& s) {
    ApplySource source;
    if (const int status = LoadSource(s, source, true); status != kExitOk) return status;
    CMacroLibrary* library = s.Library();
    if (library == nullptr) return kExitFailure;

    const ProfileImage& profile = source.fromStore ? s.Store().Profile() : *source.fileProfile;
    const MacroAssignments& assignments = source.fromStore ? s.Store().Assignments() : source.fileAssignments;
    const ApplyData data{profile, assignments, *library};
    CProgressPrinter progress(s.out(), isatty(STDOUT_FILENO) != 0, CountApplyReports(data));
    s.SetWritesMouse();
    // Ctrl+C is looked for before every report: the reports sent by then are the ones it came after.
    std::optional<size_t> interruptedAfter;
    const auto noteInterrupt = [&] {
        if (!interruptedAfter && !gApplyRunning.load(std::memory_order_acquire)) interruptedAfter = progress.Sent();
    };
    // An unknown device is a usage error, as for every command that takes the mouse.
    if (!s.ObserveReports([&progress] { progress.ReportSent(); }, noteInterrupt))
        return s.HidStatus() == kExitUsage ? kExitUsage : kExitFailure;
    CUSBDriver* link = s.OpenMouse();
    if (link == nullptr) return kExitFailure;

    CHookState hook;
    // Its notice waits until the progress line has ended.
    std::ostringstream pointerNotice;
    CSystemPointerSettings pointer(nullptr, &pointerNotice);
    const ApplyPorts ports{*link, hook, pointer, s.clock(), progress};
    ApplyOutcome outcome;
    {
        const CInterruptGuard interrupt;
        outcome = RunApply(data, ports, &gApplyRunning);
    }
    progress.Finish();
    s.err() << pointerNotice.str();
    link->Close();
    const bool simSaved = s.SaveSimulated();

    // Stopped in the pause after the last report: the mouse holds the whole profile.
    const bool allSent = outcome.kind == ApplyOutcome::Kind::Stopped && progress.Percent() >= kApplyProgressDone;
    if (outcome.kind == ApplyOutcome::Kind::Stopped && !allSent) {
        // Every stop before the end falls in the pauses of the inputs, before the key matrix.
        s.err() << "stopped (Ctrl+C) after report " << progress.Sent() << " of " << progress.Reports()
                << ", before the buttons were written: the mouse still holds its earlier buttons, lighting, DPI "
                   "levels and report rate";
        if (progress.Sent() > 0) s.err() << " (the macros sent so far sit in its macro slots, used by no button)";
        s.err() << ". Nothing was saved; run apply again to write the profile.\n";
        return kExitFailure;
    }
    if (outcome.kind == ApplyOutcome::Kind::Failed) {
        if (outcome.failure) s.err() << ApplyFailureLine(*outcome.failure);
        PrintLinkError(s, *link);
        return kExitFailure;
    }
    // As the driver does after the mouse took the profile: the profile file and ConfigInfo.cfg.
    if (source.fromStore && !s.SaveActiveProfile()) {
        s.err() << WriteFailureText(s, s.Store().FailedFile(), s.Store().FailedStatus()) << "\n";
        return kExitFailure;
    }
    if (allSent) {
        // The buttons, lighting, DPI levels and report rate go out one after another without a
        // pause to stop in: a Ctrl+C among them is noticed only after the last.
        if (interruptedAfter && *interruptedAfter < progress.Reports()) {
            s.err() << "Ctrl+C came after report " << *interruptedAfter << " of " << progress.Reports()
                    << ", while the buttons, lighting, DPI levels and report rate were written, which an apply does not "
                       "stop between: all "
                    << progress.Sent() << " reports were sent and the mouse holds the whole profile\n";
        } else {
            s.err() << "Ctrl+C came after the last report: the mouse holds the whole profile\n";
        }
    }
    s.out() << "the mouse took the profile\n";
    return simSaved ? kExitOk : kExitFailure;
}

int CmdReports(CSession& s) {
    ApplySource source;
    if (const int status = LoadSource(s, source, false); status != kExitOk) return status;
    CMacroLibrary* library = s.Library();
    if (library == nullptr) return kExitFailure;
    const ProfileImage& profile = source.fromStore ? s.Store().Profile() : *source.fileProfile;
    const MacroAssignments& assignments = source.fromStore ? s.Store().Assignments() : source.fileAssignments;

    CSimulatedMouse mouse;
    CSimHidEnumerator hid(mouse);
    CHookState hook;
    CNoPointerSettings pointer;
    const ApplyTraceResult trace = TraceApply(hid, ApplyData{profile, assignments, *library}, hook, pointer, false);
    if (!trace.opened) {
        s.err() << "the simulated mouse could not be opened\n";
        return kExitFailure;
    }
    for (const auto& line : trace.lines) s.out() << line << "\n";
    return kExitOk;
}

} // namespace n640::cli
