/*
 * Sends a profile to the mouse and can record what a run sent. CRun walks the inputs to fill the
 * key matrix and download macros. It then sends the matrix, lighting, DPI table, pointer values
 * and report interval in that order, posting progress to the dialog and the result to the main
 * window. CApplyWorker snapshots the profile on Request and wakes its thread through a
 * manual-reset event; the thread performs one run per wake until the run flag is cleared.
 * CApplyTrace takes the poster and pointer ports and interleaves its lines with the link log, so
 * TraceApply can return a readable transcript.
 */
#include "device/ApplyWorker.h"

#include <cstdio>

#include <array>

#include "device/ReportSet.h"
#include "functions/FunctionModel.h"
#include "platform/Text.h"

namespace n640 {

namespace {

// The texts of the failures, by their codes.
constexpr std::u16string_view kApplyFailureTexts[kApplyFailureCount] = {
    u"write mousekey metix fail.\n",
    u"Write mouse LED color failed.\n",
    u"Write mouse effect failed.\n",
    u"Write LED color123 failed.\n",
    u"Write mouse touch failed.\n",
};

} // namespace

// The code arrives as a posted lParam. Anything outside [0, kApplyFailureCount), such as -1 or
// kApplyFailureCount itself, gives nullopt.
std::optional<ApplyFailure> ApplyFailureOfCode(intptr_t code) {
    if (code < 0 || code >= kApplyFailureCount) return std::nullopt;
    return static_cast<ApplyFailure>(code);
}

// The table is indexed by enum value. A value past its end gives an empty view rather than reading
// out of bounds.
std::u16string_view ApplyFailureText(ApplyFailure failure) {
    const auto code = static_cast<size_t>(failure);
    return code < std::size(kApplyFailureTexts) ? kApplyFailureTexts[code] : std::u16string_view();
}

namespace {

// One apply run. It keeps references to the data and ports, so both must outlive it. reported_
// only ever goes from false to true.
class CRun {
public:
    CRun(const ApplyData& data, const ApplyPorts& ports, const std::atomic<bool>* runFlag, ApplyPacing pacing)
        : data_(data), ports_(ports), runFlag_(runFlag), pacing_(pacing) {}

    ApplyOutcome Run();

private:
    // A fixed wait of the run; false when the run flag went to 0 meanwhile. Without the progress
    // dialog the waits before the first report pace nothing and are skipped.
    bool Wait(uint32_t ms) {
        // For example, with any pacing other than Progress, the start wait and the waits of inputs
        // before the first macro download take no time. Every wait after Reporting sleeps in full.
        if (pacing_ == ApplyPacing::Progress || reported_) ports_.clock.Sleep(ms);
        // The flag is checked even when no sleep was made. A null runFlag means the run cannot be
        // stopped, as in TraceApply.
        return runFlag_ == nullptr || runFlag_->load(std::memory_order_acquire);
    }
    // Called right before each command that sends reports: the pacing of the progress ends here.
    void Reporting() { reported_ = true; }
    void Progress(int value) { ports_.poster.Post(ports_.progressDialog, msg::ApplyProgress, static_cast<uintptr_t>(value), 0); }
    // The failure's code travels as lParam, which ApplyFailureOfCode turns back into the enum.
    ApplyOutcome Fail(ApplyFailure failure) {
        Progress(kApplyProgressDone);  // lets the progress dialog close itself
        ports_.poster.Post(ports_.mainWindow, msg::ApplyFailed, 0, static_cast<intptr_t>(failure));
        return ApplyOutcome{ApplyOutcome::Kind::Failed, failure};
    }
    static ApplyOutcome Stopped() { return ApplyOutcome{ApplyOutcome::Kind::Stopped, std::nullopt}; }

    const ApplyData& data_;
    const ApplyPorts& ports_;
    const std::atomic<bool>* runFlag_;
    ApplyPacing pacing_;
    bool reported_ = false;
};

ApplyOutcome CRun::Run() {
    if (!Wait(kApplyStartWait)) return Stopped();

    // Matrix slots that no input writes are sent as 0.
    uint32_t matrix[kKeyMatrixSlots] = {};
    // Macro slots count from 1 and go, in input order, only to macros actually downloaded. For
    // example, macros on inputs 2 and 5 get slots 1 and 2.
    int nextMacroSlot = 1;
    // Every input adds one step, skipped ones included, so the dialog advances evenly.
    int progress = 0;

    for (int i = 0; i < kInputCount; ++i) {
        const InputInfo& input = kInputs[i];
        const ButtonRecord& button = data_.profile.buttons[i];
        // Off the intercept list unless it carries a software function. A software function's
        // event stays on the list throughout, so it is never let through in the middle of a run.
        if (button.type != kTypeSoftware) ports_.hook.SetIntercept(input.nativeEvent, true);
        Progress(progress);

        uint32_t code = 0;
        if (button.type == kTypeMacro) {
            const MacroRecord* macro =
                data_.inputMacros ? &(*data_.inputMacros)[i] : data_.macros.Find(data_.assignments[i]);
            if (macro != nullptr && macro->size != 0) {
                Reporting();
                // The entry count the device reports back becomes part of the input's code.
                const uint32_t entries = ports_.link.DownloadMacro(nextMacroSlot, *macro);
                if (!Wait(kApplyMacroWait)) return Stopped();
                code = DeviceCodeOf(i, button, nextMacroSlot, entries);
                ++nextMacroSlot;
            } else {
                // No macro to download: the input keeps its own function rather than whatever
                // code an earlier input left behind.
                code = input.defaultCode;
            }
        } else if (button.type == kTypeSoftware) {
            ports_.hook.SetIntercept(input.nativeEvent, false);
            code = DeviceCodeOf(i, button);
        } else if (IsValidType(button.type)) {
            code = DeviceCodeOf(i, button);
        } else {
            // Not a function: the slot stays 0 and no wait is spent on it.
            progress += kApplyProgressStep;
            continue;
        }

        matrix[input.matrixSlot] = code;
        if (!Wait(kApplyInputWait)) return Stopped();
        progress += kApplyProgressStep;
    }
    // Slot 3 is set after the loop, so it overrides any input mapped to it.
    matrix[3] = kKeyMatrixSlot3;

    const ProfileSettingsTail& s = data_.profile.settings;

    const auto matrixData = KeyMatrixData(matrix);
    Reporting();
    // The matrix is sent first, and if it fails the lighting is never touched.
    if (!ports_.link.SetKeyMatrix(matrixData.data(), matrixData.size())) return Fail(ApplyFailure::KeyMatrix);
    Progress(kApplyProgressMatrix);

    if (!ports_.link.SetLedColour(s.colours[3])) return Fail(ApplyFailure::LedColour);
    const LightEffect effect = LightEffectOf(s.lightMode, s.brightness, s.breathSpeed, s.cycleSpeed, s.ownColours);
    if (!ports_.link.SetLightEffect(effect)) return Fail(ApplyFailure::Effect);
    // Cycle colours are sent only for light mode 5 with own colours set. colours[0..2] are those
    // colours, while colours[3] went out above as the LED colour.
    if (s.lightMode == 5 && s.ownColours == 1) {
        const uint32_t own[3] = {s.colours[0], s.colours[1], s.colours[2]};
        const auto colourData = CycleColoursData(own);
        if (!ports_.link.SetCycleColours(colourData.data(), colourData.size())) return Fail(ApplyFailure::CycleColours);
    }
    Progress(kApplyProgressLighting);

    const DpiGroup group = MakeDpiGroup(s.dpiLevels);
    const auto dpiData = DpiTableData(group);
    if (!ports_.link.SetDpiTable(dpiData.data(), dpiData.size())) return Fail(ApplyFailure::DpiTable);
    ports_.link.SetDpiLevelValue(DpiLevelValueOf(group));  // not checked
    Progress(kApplyProgressDpi);

    // Applied to the system's pointer settings; it returns no result to check.
    ports_.pointer.Apply(PointerValuesOf(s));
    Progress(kApplyProgressPointer);

    ports_.link.SetReportInterval(s.reportInterval);  // not checked
    Progress(kApplyProgressDone);
    // A stop during this last wait returns Stopped without the success message, even though
    // everything has already been sent.
    if (!Wait(kApplySuccessWait)) return Stopped();
    ports_.poster.Post(ports_.mainWindow, msg::ApplySucceeded, 0, 0);
    return ApplyOutcome{ApplyOutcome::Kind::Succeeded, std::nullopt};
}

} // namespace

ApplyOutcome RunApply(const ApplyData& data, const ApplyPorts& ports, const std::atomic<bool>* runFlag,
                      ApplyPacing pacing) {
    // The CRun is a temporary, so its references only need to live for this call.
    return CRun(data, ports, runFlag, pacing).Run();
}

// ---- CApplyWorker ---------------------------------------------------------------------------

CApplyWorker::CApplyWorker(const ApplyData& data, const ApplyPorts& ports, CManualResetEvent& applyEvent)
    : data_(data), ports_(ports), event_(applyEvent) {}

CApplyWorker::~CApplyWorker() { Stop(); }

void CApplyWorker::Start() {
    // A second Start while the thread object is joinable does nothing. ended_ is set only after
    // ThreadMain returns.
    if (thread_.joinable()) return;
    thread_ = std::thread([this] {
        ThreadMain();
        ended_.store(true, std::memory_order_release);
    });
}

// Only macro-type inputs with a macro found in the library are filled. The rest stay
// value-initialised with size 0, which CRun treats as no macro and so uses the input's default
// code.
InputMacros CopyInputMacros(const ProfileImage& profile, const MacroAssignments& assignments,
                            const CMacroLibrary& macros) {
    InputMacros copies{};
    for (int i = 0; i < kInputCount; ++i) {
        if (profile.buttons[i].type != kTypeMacro) continue;
        if (const MacroRecord* macro = macros.Find(assignments[i])) copies[i] = *macro;
    }
    return copies;
}

bool CApplyWorker::Request(ApplyPacing pacing) {
    bool idle = true;
    // The exchange succeeds only when applyIdle_ is true and sets it to false. Any further Request
    // before it is true again returns false and leaves the pending snapshot as it is.
    if (!applyIdle_.compare_exchange_strong(idle, false, std::memory_order_acq_rel)) return false;
    {
        // The profile as it is now: the window goes on changing its own copy during the run.
        std::lock_guard<std::mutex> lock(requestMutex_);
        // The macros are copied too, so changes to the library during the run do not reach it.
        requested_ = Snapshot{data_.profile, data_.assignments,
                              CopyInputMacros(data_.profile, data_.assignments, data_.macros), pacing};
    }
    // The event is set only after the snapshot is written under the lock, so the thread never
    // reads half a request.
    event_.Set();
    if (startOnRequest_) Start();
    return true;
}

// The flag is cleared before the event is set, so the woken thread sees the stop and returns. A
// run in progress sees it at its next Wait and returns Stopped.
void CApplyWorker::RequestStop() {
    runFlag_.store(false, std::memory_order_release);
    event_.Set();
}

void CApplyWorker::Join() {
    if (thread_.joinable()) thread_.join();
}

void CApplyWorker::ThreadMain() {
    for (;;) {
        // The event wakes the thread for requests and for stops alike; the flag is read first, so
        // a stop wins. Resetting before the snapshot is copied means a Request arriving during the
        // run sets the event again and causes one more run.
        event_.Wait();
        if (!runFlag_.load(std::memory_order_acquire)) return;
        event_.Reset();
        applyIdle_.store(false, std::memory_order_release);
        Snapshot run;
        {
            std::lock_guard<std::mutex> lock(requestMutex_);
            run = requested_;
        }
        // Passing &run.macros makes CRun use the copies rather than the live library.
        RunApply(ApplyData{run.profile, run.assignments, data_.macros, &run.macros}, ports_, &runFlag_,
                 run.pacing);
        if (!runFlag_.load(std::memory_order_acquire)) return;
    }
}

// ---- CApplyTrace ----------------------------------------------------------------------------

void CApplyTrace::Add(std::string text) {
    // The position is the count of link events so far. Lines prints this item before the event
    // that has that index.
    const size_t position = log_.Events().size();
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(Item{position, std::move(text)});
}

bool CApplyTrace::Post(WindowRef target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case msg::ApplyProgress: Add("progress " + std::to_string(wParam)); break;
    case msg::ApplySucceeded: Add("result ok"); break;
    case msg::ApplyFailed: Add("result fail " + std::to_string(lParam)); break;
    default:
        Add("post " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
        break;
    }
    // With no inner poster, the post counts as delivered.
    return innerPoster_ == nullptr || innerPoster_->Post(target, message, wParam, lParam);
}

void CApplyTrace::Apply(const PointerValues& values) {
    Add(std::string("pointer precision=") + (values.enhancePrecision ? "1" : "0") + " speed=" +
        std::to_string(values.pointerSpeed) + " wheel=" + std::to_string(values.wheelLines));
    if (innerPointer_ != nullptr) innerPointer_->Apply(values);
}

// Example: a feature report with bytes {id, 01..08} gives "feature 01 02 03 04 05 06 07 08". Bytes
// missing from the event print as 00. A wait returns early and is never marked as failed.
std::string CApplyTrace::TraceLine(const LinkEvent& event) {
    // Reports without their id byte: a feature report's 8 parameter bytes, an output report's
    // 32 data bytes; a read is shown without its answer.
    size_t count = 0;
    std::string text;
    switch (event.kind) {
    case LinkEvent::Kind::Feature: text = "feature"; count = 8; break;
    case LinkEvent::Kind::Output: text = "output"; count = 32; break;
    case LinkEvent::Kind::Read: text = "read"; break;
    case LinkEvent::Kind::Wait: return "wait " + std::to_string(event.ms);
    case LinkEvent::Kind::PendingWait: text = "pending " + std::to_string(event.ms); break;
    }
    for (size_t i = 1; i <= count; ++i) {
        char hex[4];
        // Four characters hold the space, two hex digits and the terminating NUL.
        std::snprintf(hex, sizeof hex, " %02X", i < event.bytes.size() ? event.bytes[i] : 0);
        text += hex;
    }
    if (!event.ok) text += " failed";
    return text;
}

std::vector<std::string> CApplyTrace::Lines() const {
    const std::vector<LinkEvent> events = log_.Events();
    std::vector<Item> items;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        items = items_;
    }
    std::vector<std::string> lines;
    size_t next = 0;
    // The loop runs to events.size() inclusive, so items logged after the last event still come
    // out. For example, items at positions 0 and 2 with events A and B give item, A, B, item.
    for (size_t e = 0; e <= events.size(); ++e) {
        while (next < items.size() && items[next].position <= e) lines.push_back(items[next++].text);
        if (e < events.size()) lines.push_back(TraceLine(events[e]));
    }
    // Items are copied after the events are read, so an item can record a position beyond them;
    // those are appended at the end.
    for (; next < items.size(); ++next) lines.push_back(items[next].text);
    return lines;
}

std::string CApplyTrace::Text() const {
    std::string text;
    for (const std::string& line : Lines()) text += line + "\n";
    return text;
}

// Only plain waits count; pending waits are left out of the total.
uint64_t CApplyTrace::TotalWaitMs(const std::vector<LinkEvent>& events) {
    uint64_t total = 0;
    for (const LinkEvent& e : events)
        if (e.kind == LinkEvent::Kind::Wait) total += e.ms;
    return total;
}

ApplyTraceResult TraceApply(IHidEnumerator& hid, const ApplyData& data, CHookState& hook, IPointerSettings& pointer,
                            bool realTime) {
    CLinkLog log;
    CRecordingHid recordingHid(hid, log);
    CRecordingClock clock(log, realTime ? &CSystemClock::Instance() : nullptr);
    CUSBDriver link(recordingHid, clock);
    ApplyTraceResult result;
    if (!link.Create() || !link.Open()) return result;
    result.opened = true;
    log.Clear();  // discovery is not part of the run

    CApplyTrace trace(log, nullptr, &pointer);
    // The trace serves as both poster and pointer, and no run flag is passed, so the run cannot be
    // stopped.
    ApplyPorts ports{link, hook, trace, clock, trace};
    result.outcome = RunApply(data, ports);
    link.Close();
    result.lines = trace.Lines();
    result.totalWaitMs = CApplyTrace::TotalWaitMs(log.Events());
    return result;
}

} // namespace n640
