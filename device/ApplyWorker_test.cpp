/*
 * Tests RunApply, CApplyTrace, TraceApply and CApplyWorker against a simulated mouse. A recording
 * HID and a recording clock write every report and every wait into one CLinkLog. CApplyTrace then
 * interleaves the run's posts and pointer settings into that log by position, and passes them on
 * to a CPostBox and a CPointerRecorder. Tests check the ordered trace, the mouse's memory and
 * command list, the progress and answer posts, and the summed waits. The worker tests hold a
 * chosen wait with CGateClock so they can edit data, stop the worker or watch the hook while a run
 * is in progress.
 */
#include "device/ApplyWorker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <optional>
#include <algorithm>
#include <mutex>
#include <thread>

#include "config/ProfileStore.h"
#include "device/sim/SimulatedMouse.h"
#include "functions/FunctionModel.h"
#include "platform/File.h"
#include "platform/Notifier.h"
#include "testing/ThreadSafePoster.h"

namespace n640 {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Two distinct window values that CPostBox only compares, to check that progress reaches the
// dialog and answers reach the main window.
WindowRef kDialog = reinterpret_cast<WindowRef>(0xD1A);
WindowRef kMain = reinterpret_cast<WindowRef>(0x3A1);

// The posted messages of an apply: its progress and its answers.
class CPostBox final : public testing::CThreadSafePoster {
public:
    // Collects the wParam of every progress post in posting order. Each one must target kDialog,
    // or the test fails through EXPECT_EQ.
    std::vector<int> Progress() const {
        std::vector<int> values;
        for (const Posted& p : All())
            if (p.message == msg::ApplyProgress) {
                EXPECT_EQ(p.target, kDialog);
                values.push_back(static_cast<int>(p.wParam));
            }
        return values;
    }
    // Answers (1795, 1796) in order, as message * 10 + code (1795 -> 17950, 1796 code 3 -> 17963).
    std::vector<int64_t> Answers() const {
        // Each answer must target kMain; a success adds lParam 0, so it contributes exactly
        // message * 10.
        std::vector<int64_t> out;
        for (const Posted& p : All())
            if (p.message == msg::ApplySucceeded || p.message == msg::ApplyFailed) {
                EXPECT_EQ(p.target, kMain);
                out.push_back(int64_t{p.message} * 10 + p.lParam);
            }
        return out;
    }
    // Blocks for at most 20 seconds until the worker thread has posted count answers in total,
    // success and failure alike; returns false on timeout.
    bool WaitForAnswers(size_t count) {
        return WaitUntil(std::chrono::seconds(20), [&](const std::vector<Posted>& posted) {
            size_t n = 0;
            for (const Posted& p : posted) n += p.message == msg::ApplySucceeded || p.message == msg::ApplyFailed;
            return n >= count;
        });
    }
};

// Keeps every pointer-settings call, so tests can check how many happened and with which values.
class CPointerRecorder final : public IPointerSettings {
public:
    void Apply(const PointerValues& v) override { applied.push_back(v); }
    std::vector<PointerValues> applied;
};

// Notifier callback for the macro library that discards every text.
void Silent(std::u16string_view, std::u16string_view) {}

// Builds a library record: size is the header plus 4 bytes per event, and eventCount and
// repeatCount are filled in to match.
MacroRecord MakeMacro(uint32_t id, std::vector<uint32_t> events, uint32_t repeat = 1) {
    MacroRecord r{};
    r.size = kMacroHeaderSize + 4 * static_cast<uint32_t>(events.size());
    r.magic = kMacroMagic;
    r.id = id;
    r.repeatCount = repeat;
    r.eventCount = static_cast<uint32_t>(events.size());
    std::copy(events.begin(), events.end(), r.events);
    return r;
}

// The ids that SetUp puts into library slots 0, 1 and 2; tests assign them to inputs. An id the
// library does not hold, like 0x15999999 below, stands for a missing macro.
constexpr uint32_t kIdA = 0x15000001, kIdB = 0x15000002, kIdEmpty = 0x15000003;

class ApplyTest : public ::testing::Test {
protected:
    // The link is opened before log.Clear(), so the reports of opening never reach a test's trace
    // or its wait total.
    void SetUp() override {
        BuildDefaultProfile(&profile);
        ASSERT_TRUE(link.Open());
        log.Clear();
        macros.Put(
            0, MakeMacro(kIdA, {MakeEvent(kEventPress, 65), MakeEvent(kEventDelay, 50), MakeEvent(kEventRelease, 65)}));
        macros.Put(1, MakeMacro(kIdB, {MakeEvent(kEventPress, 13), MakeEvent(kEventRelease, 13)}, 3));
        MacroRecord empty = MakeMacro(kIdEmpty, {});
        empty.size = 0;
        empty.magic = kMacroMagic;  // still listed, but holds nothing to send
        macros.Put(2, empty);
    }

    // Runs with the default Progress pacing, no run flag and the fixture's live profile; it needs
    // no copied inputMacros.
    ApplyOutcome Run() { return RunApply(ApplyData{profile, assignments, macros}, ports); }

    void SetType(int input, int type) { profile.buttons[input].type = type; }

    // Reads the key matrix the simulated mouse holds after the last run, one 32-bit code per slot.
    std::array<uint32_t, kKeyMatrixSlots> Matrix() const {
        std::array<uint32_t, kKeyMatrixSlots> m{};
        const SimMemory mem = mouse.Memory();
        std::memcpy(m.data(), mem.keyMatrix, sizeof mem.keyMatrix);
        return m;
    }
    uint64_t TotalWaits() const { return CApplyTrace::TotalWaitMs(log.Events()); }

    // Declaration order matters: link needs hid and clock, which both write into log, and trace
    // needs log, posts and pointer before ports is built.
    CSimulatedMouse mouse;
    CSimHidEnumerator sim{mouse};
    CLinkLog log;
    CRecordingHid hid{sim, log};
    CRecordingClock clock{log};
    CUSBDriver link{hid, clock};

    CSystemClock& libraryClock = CSystemClock::Instance();
    CTextNotifier notifier{Silent};
    CMacroLibrary macros{"unused", CSystemFiles::Instance(), notifier, {}, libraryClock};
    ProfileImage profile{};
    MacroAssignments assignments{};

    CHookState hook;
    CPostBox posts;
    CPointerRecorder pointer;
    CApplyTrace trace{log, &posts, &pointer};
    // trace serves as both the pointer-settings port and the poster, so pointer calls and posts
    // land in the trace beside the link events.
    ApplyPorts ports{link, hook, trace, clock, trace, kDialog, kMain};
};

// The start post 0, seven input steps of 7, then the matrix, lighting, DPI, pointer and done
// values.
const std::vector<int> kFullProgress = {0, 7, 14, 21, 28, 35, 42, 60, 70, 80, 90, 100};

TEST_F(ApplyTest, DefaultProfileWritesTheListedMatrixInOrderWithTheFixedWaits) {
    const ApplyOutcome out = Run();
    EXPECT_EQ(out.kind, ApplyOutcome::Kind::Succeeded);

    EXPECT_THAT(Matrix(), ElementsAre(0x00F00001, 0x00F10001, 0x00F20001, 0x00030007, 0x00F30001, 0x00F40001, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0x00010004, 0x00020004));
    EXPECT_EQ(posts.Progress(), kFullProgress);
    EXPECT_THAT(posts.Answers(), ElementsAre(17950));
    // 1100 = 400 before the first report (start wait plus seven input waits of 50) + 300 around
    // the key matrix + 100 around the DPI table + the 300 before the success answer.
    EXPECT_EQ(TotalWaits(), 1100u);
    EXPECT_THAT(mouse.Commands(), ElementsAre(cmd::KeyMatrix, cmd::LedColour, cmd::LightEffect, cmd::DpiTable,
                                              cmd::DpiLevelValue, cmd::ReportInterval));
    EXPECT_THAT(mouse.ProtocolErrors(), IsEmpty());
    ASSERT_EQ(pointer.applied.size(), 1u);
    EXPECT_EQ(pointer.applied[0].pointerSpeed, profile.settings.pointerSpeed);
    EXPECT_EQ(pointer.applied[0].wheelLines, profile.settings.wheelLines);

    // The order of posts, commands and waits (data reports reduced to "output").
    std::vector<std::string> shape;
    // A feature line starts with "feature " (8 characters), so substr(8, 2) is its first parameter
    // byte in hex, the command. Output lines lose their bytes and pointer lines their values.
    for (const std::string& line : trace.Lines()) {
        if (line.rfind("feature", 0) == 0) shape.push_back("cmd " + line.substr(8, 2));
        else if (line.rfind("output", 0) == 0) shape.push_back("output");
        else if (line.rfind("pointer", 0) == 0) shape.push_back("pointer");
        else shape.push_back(line);
    }
    const std::vector<std::string> expected = {
        "wait 50",
        "progress 0", "wait 50", "progress 7", "wait 50", "progress 14", "wait 50", "progress 21", "wait 50",
        "progress 28", "wait 50", "progress 35", "wait 50", "progress 42", "wait 50",
        "cmd 12", "wait 100", "wait 50", "output", "wait 50", "wait 50", "output", "wait 50", "progress 60",
        "cmd 0C", "cmd 0D", "progress 70",
        "cmd 11", "wait 50", "output", "wait 50", "cmd 0B", "progress 80",
        "pointer", "progress 90", "cmd 01", "progress 100", "wait 300", "result ok"};
    EXPECT_EQ(shape, expected);
}

TEST_F(ApplyTest, MacrosGetSlotsInInputOrderAndTheirEntryCounts) {
    SetType(kInputRight, kTypeMacro);
    SetType(kInputWheelUp, kTypeMacro);
    assignments[kInputRight] = kIdA;
    assignments[kInputWheelUp] = kIdB;

    EXPECT_EQ(Run().kind, ApplyOutcome::Kind::Succeeded);
    const MacroBlock a = EncodeMacroBlock(macros.Record(0));
    const MacroBlock b = EncodeMacroBlock(macros.Record(1));
    const auto m = Matrix();
    // The test builds a macro code as 0x09 plus slot * 0x10000 plus entries * 0x1000000. For kIdA,
    // with slot 1 and 3 entries, that gives 0x03010009.
    EXPECT_EQ(m[1], 0x09u + 1 * 0x10000u + a.entries * 0x1000000u);  // input 2: slot 1
    EXPECT_EQ(m[14], 0x09u + 2 * 0x10000u + b.entries * 0x1000000u); // input 5: slot 2
    EXPECT_EQ(a.entries, 3u);
    const SimMemory mem = mouse.Memory();
    EXPECT_EQ(0, std::memcmp(mem.macros[0], a.bytes.data(), kMacroBlockSize));
    EXPECT_EQ(0, std::memcmp(mem.macros[1], b.bytes.data(), kMacroBlockSize));
    EXPECT_EQ(posts.Progress(), kFullProgress);
    // Each downloaded macro adds 1750 ms of waits to the default run's 1100.
    EXPECT_EQ(TotalWaits(), 1100u + 2 * 1750u);
}

TEST_F(ApplyTest, MacroInputWithoutAMacroKeepsItsOwnFunctionAndUsesNoSlot) {
    SetType(kInputLeft, kTypeMacro);          // names no macro of the library
    assignments[kInputLeft] = 0x15999999;
    SetType(kInputForward, kTypeCombination);
    profile.buttons[kInputForward].comboCode = 0x00060100;  // Ctrl+C
    SetType(kInputBack, kTypeMacro);          // right after the combination, with an empty macro
    assignments[kInputBack] = kIdEmpty;
    SetType(kInputWheelDown, kTypeMacro);     // the first real macro: slot 1
    assignments[kInputWheelDown] = kIdA;

    // The missing macro and the empty macro take no slot, so kIdA on the wheel-down input gets
    // slot 1. Only one download adds 1750.
    EXPECT_EQ(Run().kind, ApplyOutcome::Kind::Succeeded);
    const auto m = Matrix();
    EXPECT_EQ(m[0], 0x00F00001u);
    EXPECT_EQ(m[5], 0x00060100u);
    EXPECT_EQ(m[4], 0x00F30001u);  // not the combination left in the code before it
    EXPECT_EQ(m[15], 0x09u + 0x10000u + 3u * 0x1000000u);
    EXPECT_EQ(TotalWaits(), 1100u + 1750u);
}

TEST_F(ApplyTest, InvalidTypeLeavesItsSlotZeroWithoutAWait) {
    SetType(kInputMiddle, 3);
    EXPECT_EQ(Run().kind, ApplyOutcome::Kind::Succeeded);
    EXPECT_EQ(Matrix()[2], 0u);
    EXPECT_EQ(posts.Progress(), kFullProgress);
    // 1050 is the default 1100 less one input wait: an input with an invalid type gets no code and
    // so no wait after it.
    EXPECT_EQ(TotalWaits(), 1050u);
}

TEST_F(ApplyTest, CycleColoursAreSentAfterTheEffectOnlyForOwnColours) {
    profile.settings.lightMode = 5;
    profile.settings.cycleSpeed = 3;
    profile.settings.colours[0] = 0x000000FF;
    profile.settings.colours[1] = 0x0000FF00;
    profile.settings.colours[2] = 0x00FF0000;

    profile.settings.ownColours = 0;
    // With ownColours 0 and light mode 5, no cycle-colour command is sent and the waits stay at
    // 1100.
    EXPECT_EQ(Run().kind, ApplyOutcome::Kind::Succeeded);
    EXPECT_THAT(mouse.Commands(), ElementsAre(cmd::KeyMatrix, cmd::LedColour, cmd::LightEffect, cmd::DpiTable,
                                              cmd::DpiLevelValue, cmd::ReportInterval));
    EXPECT_EQ(TotalWaits(), 1100u);

    // A fresh mouse starts with an empty command list for the second run. It shares the log
    // (cleared), the clock and the trace.
    CSimulatedMouse fresh;
    CSimHidEnumerator freshSim{fresh};
    CRecordingHid freshHid{freshSim, log};
    CUSBDriver freshLink{freshHid, clock};
    ASSERT_TRUE(freshLink.Open());
    log.Clear();
    ApplyPorts freshPorts{freshLink, hook, trace, clock, trace, kDialog, kMain};
    profile.settings.ownColours = 1;
    EXPECT_EQ(RunApply(ApplyData{profile, assignments, macros}, freshPorts).kind, ApplyOutcome::Kind::Succeeded);
    EXPECT_THAT(fresh.Commands(), ElementsAre(cmd::KeyMatrix, cmd::LedColour, cmd::LightEffect, cmd::CycleColours,
                                              cmd::DpiTable, cmd::DpiLevelValue, cmd::ReportInterval));
    // Sending the cycle colours adds 100 ms, giving 1200.
    EXPECT_EQ(TotalWaits(), 1200u);
    const SimMemory mem = fresh.Memory();
    // Each stored colour takes three bytes with its low byte first, so 0x000000FF becomes FF 00
    // 00.
    EXPECT_THAT(std::vector<uint8_t>(mem.cycleColours, mem.cycleColours + 9),
                ElementsAre(0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF));
    EXPECT_THAT(mem.effect, ElementsAre(5, 3, 1));
}

struct FailureCase {
    uint8_t command;
    ApplyFailure failure;
    std::vector<uint8_t> sent;  // commands the mouse receives, the failing one last
    std::vector<int> progress;
};

TEST(ApplyFailures, EachCheckedCommandEndsTheRunWithItsCodeAndClosesTheDialog) {
    const std::vector<uint8_t> matrix = {cmd::KeyMatrix};
    // In each case the commands stop at the failing one, and 100 follows the last progress
    // reached. A key-matrix failure stops after 42, colour and effect failures after 60, and a DPI
    // failure after 70.
    const std::vector<FailureCase> cases = {
        {cmd::KeyMatrix, ApplyFailure::KeyMatrix, {cmd::KeyMatrix}, {0, 7, 14, 21, 28, 35, 42, 100}},
        {cmd::LedColour, ApplyFailure::LedColour, {cmd::KeyMatrix, cmd::LedColour}, {0, 7, 14, 21, 28, 35, 42, 60, 100}},
        {cmd::LightEffect, ApplyFailure::Effect, {cmd::KeyMatrix, cmd::LedColour, cmd::LightEffect}, {0, 7, 14, 21, 28, 35, 42, 60, 100}},
        {cmd::CycleColours, ApplyFailure::CycleColours, {cmd::KeyMatrix, cmd::LedColour, cmd::LightEffect, cmd::CycleColours},
         {0, 7, 14, 21, 28, 35, 42, 60, 100}},
        {cmd::DpiTable, ApplyFailure::DpiTable, {cmd::KeyMatrix, cmd::LedColour, cmd::LightEffect, cmd::CycleColours, cmd::DpiTable},
         {0, 7, 14, 21, 28, 35, 42, 60, 70, 100}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        CSimulatedMouse mouse;
        CSimHidEnumerator sim{mouse};
        CLinkLog log;
        CRecordingClock clock{log};
        CUSBDriver link{sim, clock};
        ASSERT_TRUE(link.Open());
        mouse.FailCommand(c.command);

        ProfileImage profile{};
        BuildDefaultProfile(&profile);
        // Light mode 5 with own colours makes the run send the cycle-colour command, so that
        // command can be made to fail too.
        profile.settings.lightMode = 5;
        profile.settings.ownColours = 1;
        MacroAssignments assignments{};
        CTextNotifier notifier{Silent};
        CMacroLibrary macros{"unused", CSystemFiles::Instance(), notifier, {}, clock};
        CHookState hook;
        CPostBox posts;
        CPointerRecorder pointer;
        ApplyPorts ports{link, hook, pointer, clock, posts, kDialog, kMain};

        const ApplyOutcome out = RunApply(ApplyData{profile, assignments, macros}, ports);
        EXPECT_EQ(out.kind, ApplyOutcome::Kind::Failed);
        EXPECT_EQ(out.failure, c.failure);
        EXPECT_EQ(mouse.Commands(), c.sent);
        EXPECT_EQ(posts.Progress(), c.progress);
        // 1796 with the code is the last message; no 1795, so the main window saves nothing.
        ASSERT_FALSE(posts.All().empty());
        EXPECT_EQ(posts.All().back().message, msg::ApplyFailed);
        EXPECT_THAT(posts.Answers(), ElementsAre(17960 + static_cast<int>(c.failure)));
        // Pointer settings come after the DPI table, the last checked command, so no failure
        // reaches them.
        EXPECT_THAT(pointer.applied, IsEmpty());
    }
}

TEST(ApplyFailures, TextsOfTheCodes) {
    EXPECT_EQ(ApplyFailureText(ApplyFailure::KeyMatrix), u"write mousekey metix fail.\n");
    EXPECT_EQ(ApplyFailureText(ApplyFailure::LedColour), u"Write mouse LED color failed.\n");
    EXPECT_EQ(ApplyFailureText(ApplyFailure::Effect), u"Write mouse effect failed.\n");
    EXPECT_EQ(ApplyFailureText(ApplyFailure::CycleColours), u"Write LED color123 failed.\n");
    EXPECT_EQ(ApplyFailureText(ApplyFailure::DpiTable), u"Write mouse touch failed.\n");
    // Codes 0..4 map back to failures; 5 and negative codes give nullopt.
    EXPECT_EQ(ApplyFailureOfCode(4), ApplyFailure::DpiTable);
    EXPECT_EQ(ApplyFailureOfCode(5), std::nullopt);
    EXPECT_EQ(ApplyFailureOfCode(-1), std::nullopt);
}

TEST_F(ApplyTest, ClosedLinkFailsAtTheKeyMatrix) {
    // With the link closed, the first checked command, the key matrix, cannot be sent and gives
    // code 0.
    link.Close();
    const ApplyOutcome out = Run();
    EXPECT_EQ(out.failure, ApplyFailure::KeyMatrix);
    EXPECT_THAT(posts.Answers(), ElementsAre(17960));
}

TEST_F(ApplyTest, SoftwareFunctionIsInterceptedUntilTheInputChanges) {
    // The run removes from the intercept list any event that no input's software function uses,
    // including one left from an earlier run.
    hook.SetIntercept(0x207, false);  // left over from an earlier run: the middle button is no longer type 19
    SetType(kInputBack, kTypeSoftware);
    EXPECT_EQ(Run().kind, ApplyOutcome::Kind::Succeeded);
    EXPECT_TRUE(hook.IsIntercepted(0x1020B));
    EXPECT_FALSE(hook.IsIntercepted(0x207));
    // A software function leaves the input's own code in the matrix; only the hook intercepts its
    // event.
    EXPECT_EQ(Matrix()[4], 0x00F30001u);  // the mouse keeps reporting the button itself

    // Applied again unchanged: the event stays on the list at every moment of the run, so a press
    // during the run is never let through.
    class CWatcher final : public IPoster {
    public:
        explicit CWatcher(CHookState& h) : hook(h) {}
        bool Post(WindowRef, uint32_t, uintptr_t, intptr_t) override {
            seen.push_back(hook.IsIntercepted(0x1020B));
            return true;
        }
        CHookState& hook;
        std::vector<bool> seen;
    } watcher(hook);
    ApplyPorts watched{link, hook, pointer, clock, watcher, kDialog, kMain};
    EXPECT_EQ(RunApply(ApplyData{profile, assignments, macros}, watched).kind, ApplyOutcome::Kind::Succeeded);
    // 13 posts are 12 progress values plus the one answer, and the event was intercepted at each
    // of them.
    EXPECT_EQ(watcher.seen, std::vector<bool>(13, true));

    // Changing the input away from a software function removes its event from the list and writes
    // the menu code into its slot.
    SetType(kInputBack, kTypeMenu);
    EXPECT_EQ(Run().kind, ApplyOutcome::Kind::Succeeded);
    EXPECT_FALSE(hook.IsIntercepted(0x1020B));
    EXPECT_EQ(Matrix()[4], 0x00F10001u);
}

TEST_F(ApplyTest, TraceApplyRecordsOneRunOverTheSimulatedMouse) {
    // realTime false: the waits are only recorded, and the totals match the default run's 1100 ms.
    const ApplyTraceResult r = TraceApply(sim, ApplyData{profile, assignments, macros}, hook, pointer, false);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.outcome.kind, ApplyOutcome::Kind::Succeeded);
    EXPECT_EQ(r.totalWaitMs, 1100u);
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], "wait 50");
    EXPECT_EQ(r.lines[1], "progress 0");
    EXPECT_EQ(r.lines.back(), "result ok");
    EXPECT_EQ(pointer.applied.size(), 1u);

    // With the mouse unplugged the link cannot be opened, so TraceApply reports opened false and
    // runs nothing.
    mouse.SetPlugged(false);
    EXPECT_FALSE(TraceApply(sim, ApplyData{profile, assignments, macros}, hook, pointer, false).opened);
}

TEST_F(ApplyTest, TraceShowsTheFailure) {
    mouse.FailCommand(cmd::DpiTable);
    Run();
    const std::vector<std::string> lines = trace.Lines();
    ASSERT_GE(lines.size(), 2u);
    // Even on failure, progress 100 comes right before the failure answer, here code 4 for the DPI
    // table.
    EXPECT_EQ(lines[lines.size() - 2], "progress 100");
    EXPECT_EQ(lines.back(), "result fail 4");
}

// ---- Pacing ---------------------------------------------------------------------------------

// A run over a fresh simulated mouse, traced.
struct CTracedRun {
    // Each run gets its own mouse, log, hook and posts, so two runs can be compared side by side.
    CSimulatedMouse mouse;
    CSimHidEnumerator sim{mouse};
    CLinkLog log;
    CRecordingHid hid{sim, log};
    CRecordingClock clock{log};
    CUSBDriver link{hid, clock};
    CHookState hook;
    CPostBox posts;
    CPointerRecorder pointer;
    CApplyTrace trace{log, &posts, &pointer};
    ApplyOutcome outcome;

    // Opens the link, clears the log so only the run is traced, sets the failing command if any,
    // then runs once with the given pacing.
    CTracedRun(const ApplyData& data, ApplyPacing pacing, std::optional<uint8_t> failing) {
        EXPECT_TRUE(link.Open());
        log.Clear();
        if (failing) mouse.FailCommand(*failing);
        outcome = RunApply(data, ApplyPorts{link, hook, trace, clock, trace, kDialog, kMain}, nullptr, pacing);
    }
};

// A line for a report sent or read on the link, as opposed to a wait, a post or a pointer setting.
bool IsReport(const std::string& line) {
    return line.rfind("feature", 0) == 0 || line.rfind("output", 0) == 0 || line.rfind("read", 0) == 0;
}

// A switch without the progress dialog skips only the waits before its first report: from that
// report on the trace (reports, their bytes, waits, posts and the answer) is the normal apply's,
// before it the same progress posts without any wait.
TEST_F(ApplyTest, AnAutomaticSwitchSendsTheNormalTraceFromItsFirstReport) {
    struct Case {
        const char* name;
        std::function<void(ProfileImage&, MacroAssignments&)> edit;
        std::optional<uint8_t> failing;
        // Each case's value is the start wait of 50 plus 50 for each input that got a code before
        // the first report. With every type invalid, only the start wait is left (50). With one
        // invalid type among the defaults it is 400 - 50 = 350.
        uint32_t skippedMs;  // the waits before the first report of the normal apply
    };
    const auto macroAt = [](int input, uint32_t id) {
        return [=](ProfileImage& p, MacroAssignments& a) {
            p.buttons[input].type = kTypeMacro;
            a[input] = id;
        };
    };
    const std::vector<Case> cases = {
        {"default profile", [](ProfileImage&, MacroAssignments&) {}, std::nullopt, 400},
        {"macro on the first input: it reports at once", macroAt(kInputLeft, kIdA), std::nullopt, 50},
        {"macro on the fourth input", macroAt(kInputForward, kIdB), std::nullopt, 200},
        {"two macros, an empty one and a combination before them",
         [](ProfileImage& p, MacroAssignments& a) {
             p.buttons[kInputRight].type = kTypeMacro;
             a[kInputRight] = kIdEmpty;
             p.buttons[kInputMiddle].type = kTypeCombination;
             p.buttons[kInputMiddle].comboCode = 0x00060100;
             p.buttons[kInputBack].type = kTypeMacro;
             a[kInputBack] = kIdA;
             p.buttons[kInputWheelDown].type = kTypeMacro;
             a[kInputWheelDown] = kIdB;
         },
         std::nullopt, 250},
        {"software function, invalid type, own cycle colours",
         [](ProfileImage& p, MacroAssignments&) {
             p.buttons[kInputBack].type = kTypeSoftware;
             p.buttons[kInputMiddle].type = 3;
             p.settings.lightMode = 5;
             p.settings.ownColours = 1;
         },
         std::nullopt, 350},
        {"no input has a function",
         [](ProfileImage& p, MacroAssignments&) {
             for (ButtonRecord& b : p.buttons) b.type = 3;
         },
         std::nullopt, 50},
        {"the key matrix fails", [](ProfileImage&, MacroAssignments&) {}, cmd::KeyMatrix, 400},
        {"a macro, then the DPI table fails", macroAt(kInputRight, kIdA), cmd::DpiTable, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copies, so no edit leaks into the next case.
        ProfileImage p = profile;
        MacroAssignments a = assignments;
        c.edit(p, a);
        const ApplyData data{p, a, macros};
        CTracedRun normal(data, ApplyPacing::Progress, c.failing);
        CTracedRun automatic(data, ApplyPacing::Automatic, c.failing);
        EXPECT_EQ(automatic.outcome.kind, normal.outcome.kind);
        EXPECT_EQ(automatic.outcome.failure, normal.outcome.failure);

        const std::vector<std::string> n = normal.trace.Lines();
        const std::vector<std::string> s = automatic.trace.Lines();
        const auto nFirst = std::find_if(n.begin(), n.end(), IsReport);
        const auto sFirst = std::find_if(s.begin(), s.end(), IsReport);
        ASSERT_NE(nFirst, n.end());
        ASSERT_NE(sFirst, s.end());
        // From the first report on, the two traces must be identical line for line, failure and
        // answer included.
        EXPECT_EQ(std::vector<std::string>(sFirst, s.end()), std::vector<std::string>(nFirst, n.end()));

        std::vector<std::string> nHead, nWaits;
        // The normal head, with its wait lines removed, must equal the automatic head: the same
        // progress posts, without the waits.
        for (auto it = n.begin(); it != nFirst; ++it) (it->rfind("wait ", 0) == 0 ? nWaits : nHead).push_back(*it);
        EXPECT_EQ(std::vector<std::string>(s.begin(), sFirst), nHead);
        EXPECT_EQ(CApplyTrace::TotalWaitMs(normal.log.Events()) - CApplyTrace::TotalWaitMs(automatic.log.Events()),
                  c.skippedMs);

        // The same bytes reach the mouse and the same settings the system.
        EXPECT_EQ(automatic.mouse.Commands(), normal.mouse.Commands());
        const SimMemory nm = normal.mouse.Memory(), sm = automatic.mouse.Memory();
        // Comparing the whole SimMemory checks the matrix, macros, lighting and DPI bytes at once.
        EXPECT_EQ(0, std::memcmp(&nm, &sm, sizeof nm));
        EXPECT_EQ(automatic.pointer.applied.size(), normal.pointer.applied.size());
        EXPECT_EQ(automatic.hook.Intercepts(), normal.hook.Intercepts());
    }
}

// ---- The worker thread ----------------------------------------------------------------------

// A clock that logs each wait and holds the n-th one until released.
class CGateClock final : public IClock {
public:
    // holdAt counts waits from 1. The holdAt-th Sleep blocks until Release.
    CGateClock(CLinkLog& log, size_t holdAt) : log_(log), holdAt_(holdAt) {}
    void Sleep(uint32_t ms) override {
        // The wait is logged before blocking, so a held wait already shows in the log and the
        // trace.
        log_.Add({LinkEvent::Kind::Wait, {}, ms, true});
        std::unique_lock<std::mutex> lock(mutex_);
        // The counter is only changed under the mutex, so exactly one wait is held even if waits
        // come from several threads.
        if (++count_ == holdAt_) {
            held_ = true;
            cv_.notify_all();
            cv_.wait(lock, [&] { return released_; });
        }
    }
    // Always 0: these tests only use the clock for Sleep.
    uint64_t TickMs() override { return 0; }
    // Lets the test thread continue only once the worker is parked inside the held wait. After 20
    // seconds the test fails instead of hanging.
    void WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        ASSERT_TRUE(cv_.wait_for(lock, std::chrono::seconds(20), [&] { return held_; }));
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }

private:
    CLinkLog& log_;
    size_t holdAt_;
    std::mutex mutex_;
    std::condition_variable cv_;
    size_t count_ = 0;
    bool held_ = false;
    bool released_ = false;
};

class ApplyWorkerTest : public ApplyTest {
protected:
    CManualResetEvent applyEvent;
};

// The request copies the data and sets the event before the thread exists. RequestStop clears the
// run flag first, so the thread, once started, wakes and ends without any report, wait or post.
TEST_F(ApplyWorkerTest, RequestWithRunFlagZeroEndsTheThreadWithoutSending) {
    CApplyWorker worker(ApplyData{profile, assignments, macros}, ports, applyEvent);
    EXPECT_TRUE(worker.Request());
    worker.RequestStop();  // closing before the worker woke up
    worker.Start();
    worker.Join();
    EXPECT_FALSE(worker.RunFlag());
    EXPECT_THAT(log.Events(), IsEmpty());
    EXPECT_THAT(posts.All(), IsEmpty());
}

// Request clears Idle, so the second call is refused until SetIdle, which the main window calls on
// an answer.
TEST_F(ApplyWorkerTest, RunsOncePerRequestAndAdmitsOneRequestAtATime) {
    CApplyWorker worker(ApplyData{profile, assignments, macros}, ports, applyEvent);
    worker.Start();
    EXPECT_TRUE(worker.Idle());
    ASSERT_TRUE(worker.Request());
    EXPECT_FALSE(worker.Request());  // no answer yet
    ASSERT_TRUE(posts.WaitForAnswers(1));
    EXPECT_FALSE(worker.Idle());     // only the main window sets it again
    worker.SetIdle();
    SetType(kInputBack, kTypeSoftware);
    ASSERT_TRUE(worker.Request());
    ASSERT_TRUE(posts.WaitForAnswers(2));
    worker.Stop();
    EXPECT_THAT(posts.Answers(), ElementsAre(17950, 17950));
    EXPECT_TRUE(hook.IsIntercepted(0x1020B));
    // Each run sends 6 commands (matrix, colour, effect, DPI table, DPI level, report interval),
    // so two runs send 12.
    EXPECT_EQ(mouse.Commands().size(), 12u);
}

// The main settings page's timer rewrites the window's profile while a run is in progress: the run
// goes on with the profile as it was at the request (and the two threads share nothing).
TEST_F(ApplyWorkerTest, RunWorksOnTheProfileAsItWasWhenRequested) {
    // Held at the second wait, after the request's copy was taken, so the edits below happen
    // during the run.
    CGateClock gate(log, 2);  // the wait after input 1
    ApplyPorts gated{link, hook, trace, gate, trace, kDialog, kMain};
    profile.settings.wheelLines = 5;
    profile.settings.pointerSpeed = 12;
    SetType(kInputBack, kTypeSoftware);
    CApplyWorker worker(ApplyData{profile, assignments, macros}, gated, applyEvent);
    worker.Start();
    ASSERT_TRUE(worker.Request());
    gate.WaitUntilHeld();
    // These edits change only the live profile. The pointer values and the intercept checked below
    // come from the copy.
    profile.settings.wheelLines = 9;
    profile.settings.pointerSpeed = 3;
    SetType(kInputBack, kTypeMenu);
    gate.Release();
    ASSERT_TRUE(posts.WaitForAnswers(1));
    worker.Stop();
    ASSERT_EQ(pointer.applied.size(), 1u);
    EXPECT_EQ(pointer.applied[0].wheelLines, 5);
    EXPECT_EQ(pointer.applied[0].pointerSpeed, 12);
    EXPECT_TRUE(hook.IsIntercepted(0x1020B));
}

// An automatic switch runs without the modal progress dialog, so the user may edit or record the
// assigned macro while the run goes on: the run sends the macro as it was at the request, and never
// reads the library the window is changing.
TEST_F(ApplyWorkerTest, RunSendsTheMacrosAsTheyWereWhenRequested) {
    SetType(kInputRight, kTypeMacro);
    assignments[kInputRight] = kIdA;
    // A direct run records what the mouse holds for kIdA as requested. It also posts one answer,
    // so the worker's answer is the second.
    ASSERT_EQ(Run().kind, ApplyOutcome::Kind::Succeeded);
    const SimMemory requested = mouse.Memory();

    // The first wait comes before any macro is sent, so replacing record 0 in the library here
    // changes what the run would send if it read the library.
    CGateClock gate(log, 1);  // the run's first wait, before any macro is sent
    ApplyPorts gated{link, hook, trace, gate, trace, kDialog, kMain};
    CApplyWorker worker(ApplyData{profile, assignments, macros}, gated, applyEvent);
    worker.Start();
    ASSERT_TRUE(worker.Request());
    gate.WaitUntilHeld();
    macros.Put(0, MakeMacro(kIdA, {MakeEvent(kEventPress, 66), MakeEvent(kEventRelease, 66)}));
    gate.Release();
    ASSERT_TRUE(posts.WaitForAnswers(2));
    worker.Stop();
    const SimMemory sent = mouse.Memory();
    EXPECT_EQ(std::memcmp(sent.macros[0], requested.macros[0], sizeof sent.macros[0]), 0);
    EXPECT_EQ(std::memcmp(sent.keyMatrix, requested.keyMatrix, sizeof sent.keyMatrix), 0);
}

TEST_F(ApplyWorkerTest, ClosingDuringARunEndsAfterTheCurrentWait) {
    // The fourth wait comes after progress 14. The run checks the flag after it and ends before
    // any command.
    CGateClock gate(log, 4);  // the wait after input 2
    ApplyPorts gated{link, hook, trace, gate, trace, kDialog, kMain};
    CApplyWorker worker(ApplyData{profile, assignments, macros}, gated, applyEvent);
    worker.Start();
    ASSERT_TRUE(worker.Request());
    gate.WaitUntilHeld();
    worker.RequestStop();
    // The thread is still blocked in the held wait, so it has not returned yet.
    EXPECT_FALSE(worker.Ended());  // still inside the wait
    gate.Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!worker.Ended() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(worker.Ended());
    worker.Join();

    EXPECT_THAT(mouse.Commands(), IsEmpty());
    EXPECT_THAT(posts.Answers(), IsEmpty());
    EXPECT_EQ(posts.Progress(), (std::vector<int>{0, 7, 14}));
    const std::vector<LinkEvent> events = log.Events();
    // All four events are waits: the run stopped before its first report.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.back().kind, LinkEvent::Kind::Wait);
}

TEST_F(ApplyWorkerTest, EachRequestRunsWithItsOwnPacing) {
    CApplyWorker worker(ApplyData{profile, assignments, macros}, ports, applyEvent);
    worker.Start();
    ASSERT_TRUE(worker.Request(ApplyPacing::Automatic));
    ASSERT_TRUE(posts.WaitForAnswers(1));
    const std::vector<LinkEvent> automatic = log.Events();
    ASSERT_FALSE(automatic.empty());
    // Automatic pacing skips the waits before the first report, so the log starts with a feature
    // report.
    EXPECT_EQ(automatic.front().kind, LinkEvent::Kind::Feature);  // no wait before the first report
    log.Clear();
    worker.SetIdle();
    ASSERT_TRUE(worker.Request());
    ASSERT_TRUE(posts.WaitForAnswers(2));
    worker.Stop();
    EXPECT_EQ(CApplyTrace::TotalWaitMs(log.Events()), 1100u);
    // 700 is the normal 1100 less the 400 spent before the first report.
    EXPECT_EQ(CApplyTrace::TotalWaitMs(automatic), 700u);
}

TEST_F(ApplyWorkerTest, AWorkerLeftToItsFirstRequestStartsWithItAndEndsCleanly) {
    {
        // With the start left to the first request and no request made, no thread exists: Ended is
        // already true and Stop does not block.
        CApplyWorker never(ApplyData{profile, assignments, macros}, ports, applyEvent);
        never.StartWithFirstRequest();
        EXPECT_TRUE(never.Ended());  // closing waits for no thread that never came
        never.Stop();
    }
    CApplyWorker worker(ApplyData{profile, assignments, macros}, ports, applyEvent);
    worker.StartWithFirstRequest();
    ASSERT_TRUE(worker.Request());
    ASSERT_TRUE(posts.WaitForAnswers(1));
    EXPECT_FALSE(worker.Ended());
    worker.SetIdle();
    ASSERT_TRUE(worker.Request());  // the same thread runs the next one
    ASSERT_TRUE(posts.WaitForAnswers(2));
    worker.Stop();
    EXPECT_TRUE(worker.Ended());
    EXPECT_THAT(posts.Answers(), ElementsAre(17950, 17950));
}

TEST_F(ApplyWorkerTest, DestroyingAnIdleWorkerJoinsIt) {
    auto worker = std::make_unique<CApplyWorker>(ApplyData{profile, assignments, macros}, ports, applyEvent);
    worker->Start();
    // The destructor stops and joins the thread. An idle worker makes no report and no wait.
    worker.reset();  // must not hang or leave a running thread behind
    EXPECT_THAT(log.Events(), IsEmpty());
}

// The hook procedures read the intercept list on the user-interface thread while runs change it,
// and the main window reads ApplyIdle: ThreadSanitizer checks these tests for races.
TEST_F(ApplyWorkerTest, HookReadsTheInterceptListWhileRunsChangeIt) {
    CApplyWorker worker(ApplyData{profile, assignments, macros}, ports, applyEvent);
    worker.Start();
    std::atomic<bool> done{false};
    std::atomic<uint64_t> swallowed{0};
    // This thread stands in for the user-interface thread: it reads the intercept list through the
    // hook and reads Idle while the worker changes them.
    std::thread ui([&] {
        CPostBox uiPosts;
        while (!done.load()) {
            HookDecision d = hook.OnMouseEvent(mouse_msg::ExtraDown, 0x10000);
            swallowed += d.swallow;
            d.Deliver(uiPosts);
            hook.OnMouseEvent(mouse_msg::ExtraUp, 0x10000);
            (void)worker.Idle();
        }
    });
    for (int run = 0; run < 6; ++run) {
        // Even runs set the software function and odd runs the back function. Each edit happens
        // only while no run is in progress.
        SetType(kInputBack, run % 2 == 0 ? kTypeSoftware : kTypeBack);  // edited between runs only
        ASSERT_TRUE(worker.Request());
        ASSERT_TRUE(posts.WaitForAnswers(static_cast<size_t>(run) + 1));
        // After each answer the event is on the list only after a run with the software function.
        EXPECT_EQ(hook.IsIntercepted(0x1020B), run % 2 == 0);
        worker.SetIdle();
    }
    done = true;
    ui.join();
    worker.Stop();
    EXPECT_EQ(posts.Answers().size(), 6u);
}

} // namespace
} // namespace n640
