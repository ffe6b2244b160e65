#include "app/MainWindowModel.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "device/ApplyWorker.h"
#include "edits/ProfileEdits.h"
#include "testing/RecordingClock.h"
#include "ui/pages/MainSetModel.h"

namespace n640 {
namespace {

TEST(MainWindowModel, PageSwitchRules) {
    for (int page = 1; page <= 5; ++page) {
        const PageSwitch s = PlanPageSwitch(page);
        for (int i = 0; i < kTabCount; ++i) EXPECT_EQ(s.visible[i], i + 1 == page) << page;
        EXPECT_EQ(s.profileAndOkEnabled, page <= 2) << page;
        EXPECT_EQ(s.leaveMacroPage, page != 3) << page;
        EXPECT_EQ(s.loadLightingControls, page == 2) << page;  // clicking the macro tab again keeps a recording
        EXPECT_EQ(s.refreshMainSettings, page == 1);
        EXPECT_EQ(s.refreshLighting, page == 2);
    }
}

TEST(MainWindowModel, PagesAreMadeWhenASwitchFirstReachesThem) {
    // Made with the window: the first page shown and the statistics page, which counts from the start.
    const CPagesMade atStart;
    for (int page = 0; page <= kTabCount + 1; ++page) EXPECT_EQ(atStart.Made(page), page == 1 || page == 4) << page;

    struct Case {
        std::vector<int> switches;  // the pages shown, in order
        std::vector<std::vector<int>> made;  // what each switch makes
    };
    const Case cases[] = {
        {{1}, {{}}},
        {{2, 2, 1, 2}, {{2}, {}, {}, {}}},
        {{3, 5, 4, 3, 5}, {{3}, {5}, {}, {}, {}}},
        {{5, 2, 3}, {{5}, {2}, {3}}},
    };
    for (const Case& c : cases) {
        CPagesMade pages;
        for (size_t i = 0; i < c.switches.size(); ++i) {
            const PageSwitch plan = PlanPageSwitch(c.switches[i]);
            EXPECT_EQ(pages.MakeFor(plan), c.made[i]) << "switch " << i << " to " << c.switches[i];
            // Every page the switch shows, loads or refreshes exists by then.
            for (int page = 1; page <= kTabCount; ++page) {
                const bool reached = plan.visible[page - 1] || (page == 1 && plan.refreshMainSettings) ||
                                     (page == 2 && (plan.loadLightingControls || plan.refreshLighting));
                EXPECT_TRUE(!reached || pages.Made(page)) << "page " << page << " on switch to " << c.switches[i];
            }
        }
    }
}

TEST(MainWindowModel, HoverHintsUseEnlargedButtonRectangles) {
    EXPECT_EQ(HoverHintIds({100, 100}), std::vector<int>{1});
    EXPECT_EQ(HoverHintIds({29, 84}), std::vector<int>{1});     // one pixel outside the box still counts
    EXPECT_TRUE(HoverHintIds({28, 100}).empty());
    EXPECT_EQ(HoverHintIds({200, 100}), (std::vector<int>{1, 2}));  // tab boxes overlap
    EXPECT_EQ(HoverHintIds({900, 610}), std::vector<int>{11});
    EXPECT_TRUE(HoverHintIds({500, 300}).empty());                 // page area
}

TEST(MainWindowModel, ProfilesCaptionStripCoversNoControl) {
    // The strip is painted over the background after everything else of the window: it must not
    // reach a button, the hint box or the flag, and it lies below the pages.
    const auto overlaps = [](const Rect& a, const Rect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const Rect& strip = kProfilesCaptionRect;
    for (const CIrrShape& shape : MainIrrShapes()) EXPECT_FALSE(overlaps(strip, shape.Box()));
    for (const Rect& r : {kMinimiseRect, kHideRect, kLanguageRect, kHintRect, kPageRect, kFlagRect})
        EXPECT_FALSE(overlaps(strip, r)) << r.left << "," << r.top;
}

TEST(MainWindowModel, LanguageButtonClosesItsOpenMenu) {
    // A click is a press and a release, then the button's click.
    const auto click = [](CMenuButtonToggle& t, uint32_t pressTime) {
        t.Press(pressTime);
        t.Release();
        return t.OpenOnClick();
    };
    CMenuButtonToggle t;
    EXPECT_TRUE(click(t, 1000));  // closed menu: a click opens it
    // Open menu, a press on the button at 2000 closes it (at 2003, while the press is taken from
    // the queue): its click opens nothing, the next one opens the menu again.
    t.MenuClosed(true, 2003);
    EXPECT_FALSE(click(t, 2000));
    EXPECT_TRUE(click(t, 2500));
    // The same within one tick of the clock.
    t.MenuClosed(true, 3000);
    EXPECT_FALSE(click(t, 3000));
    // Closed by a press elsewhere or a choice: the pointer was not on the button.
    t.MenuClosed(false, 4000);
    EXPECT_TRUE(click(t, 4100));
    // Closed otherwise (the keyboard, another window) with the pointer resting on the button: the
    // button's next click comes later and opens the menu.
    t.MenuClosed(true, 5000);
    EXPECT_TRUE(click(t, 5200));
    // The closing press dragged off the button: no click; the next click opens the menu.
    t.MenuClosed(true, 6001);
    t.Press(6000);
    t.Release();
    EXPECT_TRUE(click(t, 6300));
    // Tick counts wrap after 49 days.
    t.MenuClosed(true, 3);
    EXPECT_FALSE(click(t, 0xFFFFFFF0u));
}

TEST(MainWindowModel, HintKeysCoverTheListedIdsOnly) {
    EXPECT_EQ(HintKey(1), "str_main");
    EXPECT_EQ(HintKey(11), "str_ok");
    EXPECT_EQ(HintKey(36), "str_led_symphonySpeed");
    EXPECT_EQ(HintKey(90), "str_firmware_version");
    // The record button's hint while a recording runs.
    EXPECT_EQ(HintKey(46), "str_macro_end");
    for (int gap : {0, 19, 25, 30, 35, 37, 66, 74, 80, 91}) EXPECT_TRUE(HintKey(gap).empty()) << gap;
    EXPECT_EQ(IrrTooltipKey(5), "str_profile1");
    EXPECT_TRUE(IrrTooltipKey(11).empty());
}

TEST(MainWindowModel, OnlyNoticesOfTheMouseCount) {
    EXPECT_TRUE(IsMouseNotice(u"\\\\?\\USB#VID_3F1C&PID_5C21#6&1a2b#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));
    EXPECT_TRUE(IsMouseNotice(u"\\\\?\\usb#vid_3f1c&pid_5c21#x"));
    EXPECT_FALSE(IsMouseNotice(u"\\\\?\\USB#VID_3F1C&PID_5C22#x"));  // another model of the maker
    EXPECT_FALSE(IsMouseNotice(u""));
}

TEST(MainWindowModel, ArrivalRetriesGiveUpAfterTwentyTries) {
    CArrivalRetry r;
    EXPECT_EQ(r.OnAttempt(true), CArrivalRetry::Step::GiveUp);  // not begun
    r.Begin();
    for (int i = 1; i < CArrivalRetry::kMaxTries; ++i) ASSERT_EQ(r.OnAttempt(false), CArrivalRetry::Step::TryAgain);
    EXPECT_EQ(r.OnAttempt(false), CArrivalRetry::Step::GiveUp);
    EXPECT_FALSE(r.Active());
    r.Begin();
    EXPECT_EQ(r.OnAttempt(false), CArrivalRetry::Step::TryAgain);
    EXPECT_EQ(r.OnAttempt(true), CArrivalRetry::Step::Opened);
    EXPECT_FALSE(r.Active());
}

TEST(MainWindowModel, ArrivalNeverWaitsOnARunningApply) {
    CArrivalRetry r;
    r.Begin();
    EXPECT_FALSE(r.MayTry(true));
    EXPECT_TRUE(r.MayTry(false));
    // Turns skipped during an apply do not use up the tries.
    for (int i = 0; i < 3 * CArrivalRetry::kMaxTries; ++i) ASSERT_FALSE(r.MayTry(true));
    EXPECT_EQ(r.Tries(), 0);
    EXPECT_EQ(r.OnAttempt(true), CArrivalRetry::Step::Opened);
    EXPECT_FALSE(r.MayTry(false));  // done
}

TEST(MainWindowModel, StartSearchPacing) {
    struct Case {
        const char* name;
        int loaderFoundAt;  // 0: never
        int openAt;         // 0: never
        SearchOutcome outcome;
        size_t pauses;
    };
    const Case cases[] = {
        {"mouse at once", 0, 1, SearchOutcome::Found, 2},
        {"plugged in during the attempts", 0, 4, SearchOutcome::Found, 5},
        {"missing", 0, 0, SearchOutcome::Missing, 12},
        {"loader on second check", 2, 1, SearchOutcome::LoaderMode, 1},
    };
    for (const Case& c : cases) {
        testing::CRecordingClock clock;
        int loaderCalls = 0, openCalls = 0;
        SearchPorts ports{[&] { return ++loaderCalls == c.loaderFoundAt; },
                          [&] { return ++openCalls == c.openAt; }};
        EXPECT_EQ(SearchAtStart(ports, clock), c.outcome) << c.name;
        EXPECT_EQ(clock.sleeps.size(), c.pauses) << c.name;
        for (uint32_t ms : clock.sleeps) EXPECT_EQ(ms, 500u) << c.name;
        if (c.outcome == SearchOutcome::LoaderMode) {
            EXPECT_EQ(openCalls, 0) << c.name;
        }
    }
}

TEST(MainWindowModel, BuiltInTexts) {
    EXPECT_EQ(MouseMissingText(false), u"The N640 gaming mouse cannot be found.");
    EXPECT_EQ(MouseFoundText(true), u"发现N640游戏鼠标.");
    EXPECT_EQ(IrrBitmapsFor(true).pressed, 156);
    EXPECT_EQ(IrrBitmapsFor(false).hover, 158);
    EXPECT_EQ(ApplyFailureMessage(static_cast<int>(ApplyFailure::DpiTable)), ApplyFailureText(ApplyFailure::DpiTable));
    for (int code : {-1, kApplyFailureCount, 1000}) EXPECT_EQ(ApplyFailureMessage(code), u"Write to the mouse failed.\n");
}

// Before the window first shows, the irregular buttons are cut without their hover picture, and
// exactly the pictures that first cut needs (with the input buttons') are decoded ahead: one left
// out would be waited for, one too many decoded for nothing.
TEST(MainWindowModel, PicturesDecodedAheadAreThoseOfTheFirstCut) {
    for (bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        const IrrBitmapIds all = IrrBitmapsFor(chinese), start = IrrBitmapsAtStart(chinese);
        EXPECT_EQ(start.hover, all.normal);
        EXPECT_EQ(std::make_tuple(start.normal, start.pressed, start.disabled),
                  std::make_tuple(all.normal, all.pressed, all.disabled));
        const std::array<int, 4> input = MainSetInputLooks(chinese);
        std::set<int> needed{start.normal, start.pressed, start.hover, start.disabled};
        needed.insert(input.begin(), input.end());
        const std::vector<int> ahead = FirstPictures(chinese);
        EXPECT_EQ(std::set<int>(ahead.begin(), ahead.end()), needed);
        EXPECT_EQ(ahead.size(), needed.size()) << "each picture once";
        EXPECT_EQ(needed.count(all.hover), 0u);
    }
}

TEST(MainWindowModel, StartedProgramsAndTheirArgument) {
    const std::filesystem::path install = "inst";
    EXPECT_EQ(FirmwareToolPath(install), install / "FWUpdate" / "DidizoVA.exe");
    EXPECT_EQ(UpdaterPath(install), install / "zentu_update" / "ZentuUpdate.exe");
    EXPECT_EQ(FirmwareToolArgument(true), u"1");
    EXPECT_EQ(FirmwareToolArgument(false), u"0");
    EXPECT_FALSE(ChecksScrollLines(kWheelScreen));
    EXPECT_TRUE(ChecksScrollLines(3));
}

TEST(MainWindowModel, DemoSwitchIsTheOnlyCommandLine) {
    struct Case {
        std::vector<std::u16string> args;
        bool simulated;
        std::optional<std::u16string> state;
        std::optional<uint8_t> fail;
        bool error = false;
    };
    const Case cases[] = {
        {{}, false, std::nullopt, std::nullopt},
        {{u"--simulated-mouse"}, true, std::nullopt, std::nullopt},
        {{u"--simulated-mouse", u"C:\\m.bin"}, true, u"C:\\m.bin", std::nullopt},
        {{u"--simulated-mouse", u"--fail-command", u"0x12"}, true, std::nullopt, uint8_t{0x12}},
        {{u"--simulated-mouse", u"s.bin", u"--fail-command", u"18"}, true, u"s.bin", uint8_t{18}},
        {{u"--fail-command", u"18"}, false, std::nullopt, std::nullopt},  // ignored without the switch
        {{u"--fail-command", u"zz"}, false, std::nullopt, std::nullopt},
        // A value that is no command code is an error rather than a demo without the failure.
        {{u"--simulated-mouse", u"--fail-command", u"0x1FF"}, true, std::nullopt, std::nullopt, true},
        {{u"--simulated-mouse", u"--fail-command", u"x"}, true, std::nullopt, std::nullopt, true},
        {{u"--simulated-mouse", u"--fail-command", u"0x"}, true, std::nullopt, std::nullopt, true},
        {{u"--simulated-mouse", u"--fail-command"}, true, std::nullopt, std::nullopt, true},
        {{u"stray", u"--other"}, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const DemoOptions o = ParseDemoOptions(c.args);
        EXPECT_EQ(o.simulated, c.simulated);
        EXPECT_EQ(o.stateFile, c.state);
        EXPECT_EQ(o.failCommand, c.fail);
        EXPECT_EQ(o.error.has_value(), c.error);
    }
}

TEST(MainWindowModel, AnApplyIsRefusedWhileClosingOrWhileTheProgressDialogIsOpen) {
    struct Case {
        bool closing, worker, progress;
        ApplyAdmission expected;
    };
    const Case cases[] = {
        {false, true, false, ApplyAdmission::Run},
        {false, false, false, ApplyAdmission::NoMouse},
        // The worker is idle again but the dialog has not closed yet.
        {false, true, true, ApplyAdmission::Refused},
        {false, false, true, ApplyAdmission::Refused},
        {true, true, false, ApplyAdmission::Refused},
        {true, false, false, ApplyAdmission::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdmitApply(c.closing, c.worker, c.progress), c.expected) << c.closing << c.worker << c.progress;
}

TEST(MainWindowModel, ShutDownClosesEveryWindowOfTheMainWindowDeepestFirst) {
    auto W = [](uintptr_t n) { return reinterpret_cast<WindowRef>(n); };
    const WindowRef main = W(1), chooser = W(2), open = W(3), box = W(4), other = W(5), progress = W(6);
    const WindowRef folder = W(7), loopA = W(8), loopB = W(9);
    const std::vector<OwnedWindow> windows = {
        {box, main},       {open, chooser},  {main, nullptr}, {chooser, main},  {other, nullptr},
        {progress, main},  {folder, open},   {loopA, loopB},  {loopB, loopA},
    };
    // The folder dialog over the Open dialog over the chooser: innermost first; the owner-less
    // window and the circle are left alone.
    EXPECT_EQ(ShutDownCloseOrder(windows, main), (std::vector<WindowRef>{folder, open, box, chooser, progress}));
    EXPECT_TRUE(ShutDownCloseOrder(windows, nullptr).empty());
    EXPECT_TRUE(ShutDownCloseOrder({}, main).empty());
}

} // namespace
} // namespace n640
