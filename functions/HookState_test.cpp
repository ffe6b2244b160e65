/*
 * Tests CHookState: the intercept list's add, remove and capacity rules, the forwarding switches
 * and the return of the target, and the decisions of OnMouseEvent and OnKeyEvent. Mouse decisions
 * are traced event by event through Feed, which checks each posted message, its wParam and the
 * swallow flag. Each test builds its own CHookState rather than using the process instance, so no
 * state carries from one test to the next. Most mouse tests first turn both forwarding switches
 * off, leaving only click posts and swallows to check.
 */
#include "functions/HookState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace n640 {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Distinct small integers give distinct WindowRef values; the tests only compare them.
WindowRef Win(uintptr_t n) { return reinterpret_cast<WindowRef>(n); }

// Free entries hold 0 and are skipped, so the result lists the held codes in slot order.
std::vector<uint32_t> Held(const CHookState& s) {
    std::vector<uint32_t> out;
    for (uint32_t c : s.Intercepts())
        if (c != 0) out.push_back(c);
    return out;
}

TEST(HookStateIntercepts, HoldsEachCodeOnceAndReusesFreedEntries) {
    CHookState s;
    s.SetIntercept(0x1020B, false);
    s.SetIntercept(0x20A01, false);
    s.SetIntercept(0x1020B, false);  // already held
    // 0x1020B stays in slot 0 and 0x20A01 in slot 1; the repeated addition stored nothing.
    EXPECT_THAT(Held(s), ElementsAre(0x1020B, 0x20A01));
    EXPECT_TRUE(s.IsIntercepted(0x20A01));
    EXPECT_FALSE(s.IsIntercepted(0x20A00));

    s.SetIntercept(0x1020B, true);
    EXPECT_FALSE(s.IsIntercepted(0x1020B));
    s.SetIntercept(0x207, false);  // takes the first free entry, the one just cleared
    EXPECT_EQ(s.Intercepts()[0], 0x207u);
    s.SetIntercept(0x999, true);   // removing a code that is not held changes nothing
    EXPECT_THAT(Held(s), ElementsAre(0x207, 0x20A01));
}

TEST(HookStateIntercepts, FullListIgnoresAdditionsAndZeroIsNeverIntercepted) {
    CHookState s;
    EXPECT_FALSE(s.IsIntercepted(0));  // free entries hold 0, which is no event
    // Thirteen distinct codes go into twelve slots: 0x1001 to 0x100C are held and 0x100D is
    // dropped.
    for (uint32_t c = 1; c <= 13; ++c) s.SetIntercept(0x1000 + c, false);
    EXPECT_EQ(Held(s).size(), 12u);
    EXPECT_FALSE(s.IsIntercepted(0x100D));
    s.SetIntercept(0, false);
    EXPECT_FALSE(s.IsIntercepted(0));
}

TEST(HookStateSwitches, InitialStateAndTargetReturnsHomeWhenCaptureStops) {
    CHookState s;
    EXPECT_TRUE(s.ForwardKeys());
    EXPECT_TRUE(s.ForwardMouse());
    EXPECT_TRUE(s.PostClicks());
    EXPECT_FALSE(s.AnyReleasePending());

    s.SetHome(Win(1));
    EXPECT_EQ(s.Target(), Win(1));
    s.SetTarget(Win(2));
    // Changing the switches never moves the target while either one stays on, so Win(2), set by
    // SetTarget, survives.
    s.SetForwarding(true, false);
    EXPECT_EQ(s.Target(), Win(2));
    s.SetForwarding(false, true);  // mouse forwarding stays on: the target stays
    EXPECT_EQ(s.Target(), Win(2));
    // With both switches off, the target returns to Win(1), the home that SetHome stored.
    s.SetForwarding(false, false);
    EXPECT_EQ(s.Target(), Win(1));
    EXPECT_EQ(s.Home(), Win(1));
}

struct Expect {
    uint32_t msg;
    uint32_t mouseData;
    std::vector<std::pair<uint32_t, uint32_t>> posts;  // message, wParam
    bool swallow;
};

void Feed(CHookState& s, const std::vector<Expect>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Expect& e = steps[i];
        SCOPED_TRACE(::testing::Message() << "step " << i << " msg 0x" << std::hex << e.msg << " data 0x" << e.mouseData);
        // For every mouse post, lParam must be 0; the pairs compare message and wParam in order.
        HookDecision d = s.OnMouseEvent(e.msg, e.mouseData);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (uint32_t k = 0; k < d.postCount; ++k) {
            got.emplace_back(d.posts[k].message, static_cast<uint32_t>(d.posts[k].wParam));
            EXPECT_EQ(d.posts[k].lParam, 0);
        }
        EXPECT_EQ(got, e.posts);
        EXPECT_EQ(d.swallow, e.swallow);
    }
}

constexpr uint32_t kClick = msg::HookMouseEvent;
constexpr uint32_t kCapture = msg::CaptureEvent;
// The high word of mouseData names the side button: 1 for the first, 2 for the second.
constexpr uint32_t kX1 = 0x10000, kX2 = 0x20000;
// Wheel deltas sit in the high word: 0x0078 is positive (away), and 0xFF88 makes the 32-bit value
// negative (toward).
constexpr uint32_t kAway = 0x00780000, kToward = 0xFF880000;

TEST(HookStateMouse, InterceptedBackButtonSwallowsPressAndReleaseForwardStillWorks) {
    CHookState s;
    // Turning forwarding off leaves click posting at its default, on, so presses that are not
    // intercepted still post a click but no capture event.
    s.SetForwarding(false, false);
    s.SetIntercept(0x1020B, false);
    // Trace: the first X1 press matches 0x1020B, posts its click, sets bit 3 and is swallowed. Its
    // release clears bit 3 and is swallowed. The X2 press gives 0x2020B, which is not intercepted,
    // so it is only posted. The last X1 press sets bit 3 again and leaves it pending.
    Feed(s, {
        {mouse_msg::ExtraDown, kX1, {{kClick, 0x1020B}}, true},
        {mouse_msg::ExtraUp, kX1, {}, true},
        {mouse_msg::ExtraDown, kX2, {{kClick, 0x2020B}}, false},
        {mouse_msg::ExtraUp, kX2, {}, false},
        {mouse_msg::ExtraDown, kX1, {{kClick, 0x1020B}}, true},
    });
    EXPECT_TRUE(s.IsReleasePending(mouse_msg::ExtraUp, kX1));
    EXPECT_FALSE(s.IsReleasePending(mouse_msg::ExtraUp, kX2));
}

// Each side button keeps its own pending release: the game must see every press it saw released.
TEST(HookStateMouse, SideButtonsKeepTheirOwnPendingRelease) {
    CHookState s;
    s.SetForwarding(false, false);
    s.SetIntercept(0x1020B, false);  // Back intercepted, Forward reaches the game
    Feed(s, {
        {mouse_msg::ExtraDown, kX1, {{kClick, 0x1020B}}, true},
        {mouse_msg::ExtraDown, kX2, {{kClick, 0x2020B}}, false},
        {mouse_msg::ExtraUp, kX2, {}, false},  // Forward's release reaches the game
        {mouse_msg::ExtraUp, kX1, {}, true},   // Back's is swallowed with its press
    });
    // Both releases arrived, so bits 3 and 4 are clear again.
    EXPECT_FALSE(s.AnyReleasePending());

    s.SetIntercept(0x2020B, false);  // both intercepted, released in the other order
    // The final release of the second button finds bit 4 already cleared by the release before it,
    // so it passes.
    Feed(s, {
        {mouse_msg::ExtraDown, kX1, {{kClick, 0x1020B}}, true},
        {mouse_msg::ExtraDown, kX2, {{kClick, 0x2020B}}, true},
        {mouse_msg::ExtraUp, kX1, {}, true},
        {mouse_msg::ExtraUp, kX2, {}, true},
        {mouse_msg::ExtraUp, kX2, {}, false},
    });
}

TEST(HookStateMouse, APressLetThroughClearsThatButtonsPendingRelease) {
    CHookState s;
    s.SetForwarding(false, false);
    s.SetIntercept(0x1020B, false);
    s.SetIntercept(0x204, false);
    // Bit 3 is set and stays set because its release never comes; the right press sets bit 1.
    Feed(s, {
        {mouse_msg::ExtraDown, kX1, {{kClick, 0x1020B}}, true},  // its release never arrives
        {mouse_msg::RightDown, 0, {{kClick, 0x204}}, true},
    });
    s.SetIntercept(0x1020B, true);  // the function is taken off the button
    // The X1 press, no longer intercepted, clears bit 3 before posting its click, so its own
    // release passes; bit 1 still swallows the right release.
    Feed(s, {
        {mouse_msg::ExtraDown, kX1, {{kClick, 0x1020B}}, false},
        {mouse_msg::ExtraUp, kX1, {}, false},  // the game's own release
        {mouse_msg::RightUp, 0, {}, true},     // another button's pending release is untouched
    });
    EXPECT_FALSE(s.AnyReleasePending());
}

TEST(HookStateMouse, InterceptedWheelDirectionIsSwallowedWithoutPendingRelease) {
    CHookState s;
    s.SetForwarding(false, false);
    s.SetIntercept(0x20A01, false);
    // The direction is part of the code: 0x20A01 is intercepted and 0x20A00 is not. No step sets a
    // pending bit, so the step toward the user, after two swallowed steps away, passes.
    Feed(s, {
        {mouse_msg::Wheel, kAway, {{kClick, 0x20A01}}, true},
        {mouse_msg::Wheel, 0, {{kClick, 0x20A01}}, true},  // a zero delta counts as away
        {mouse_msg::Wheel, kToward, {{kClick, 0x20A00}}, false},
        {mouse_msg::Wheel, kAway, {{kClick, 0x20A01}}, true},
    });
    EXPECT_FALSE(s.AnyReleasePending());
}

TEST(HookStateMouse, InterceptedButtonsSwallowTheirOwnRelease) {
    CHookState s;
    s.SetForwarding(false, false);
    s.SetIntercept(0x201, false);
    s.SetIntercept(0x207, false);
    // Left sets bit 0 and middle sets bit 2. Each release clears only its own bit, so the two
    // releases may come in either order; right is not intercepted.
    Feed(s, {
        {mouse_msg::LeftDown, 0, {{kClick, 0x201}}, true},
        {mouse_msg::Move, 0, {}, false},
        {mouse_msg::LeftUp, 0, {}, true},
        {mouse_msg::LeftUp, 0, {}, false},  // only the one release
        {mouse_msg::MiddleDown, 0, {{kClick, 0x207}}, true},
        {mouse_msg::MiddleUp, 0, {}, true},
        {mouse_msg::RightDown, 0, {{kClick, 0x204}}, false},
        {mouse_msg::RightUp, 0, {}, false},
        // left and middle pressed together, released in either order
        {mouse_msg::LeftDown, 0, {{kClick, 0x201}}, true},
        {mouse_msg::MiddleDown, 0, {{kClick, 0x207}}, true},
        {mouse_msg::LeftUp, 0, {}, true},
        {mouse_msg::MiddleUp, 0, {}, true},
    });
}

TEST(HookStateMouse, ForwardingPostsEveryEventButMovesAndClickPostingCanBeOff) {
    CHookState s;  // forwarding on, click posting on
    // A press posts a click and then a capture event, a release only a capture event, and a move
    // nothing. Second button up gives 0x20C + 0x20000 = 0x2020C; the horizontal wheel uses message
    // plus mouseData, not the wheel code.
    Feed(s, {
        {mouse_msg::Move, 0, {}, false},
        {mouse_msg::LeftDown, 0, {{kClick, 0x201}, {kCapture, 0x201}}, false},
        {mouse_msg::LeftUp, 0, {{kCapture, 0x202}}, false},
        {mouse_msg::Wheel, kToward, {{kClick, 0x20A00}, {kCapture, 0x20A00}}, false},
        {mouse_msg::ExtraUp, kX2, {{kCapture, 0x2020C}}, false},
        {mouse_msg::HWheel, kAway, {{kCapture, 0x20E + kAway}}, false},
    });
    // With click posting off, a press that is not intercepted is only forwarded.
    s.SetClickPosting(false);
    s.SetIntercept(0x204, false);
    Feed(s, {
        {mouse_msg::LeftDown, 0, {{kCapture, 0x201}}, false},
        // intercepted events are posted as clicks whatever the switch, and never forwarded
        {mouse_msg::RightDown, 0, {{kClick, 0x204}}, true},
        {mouse_msg::RightUp, 0, {}, true},
    });
    // With both forwarding switches and click posting off, an ordinary press posts nothing.
    s.SetForwarding(false, false);
    Feed(s, {{mouse_msg::MiddleDown, 0, {}, false}});
}

TEST(HookStateKeys, ForwardsKeyEventsOnlyWhileOnAndNeverSwallows) {
    CHookState s;
    // The flags 0x80 come back unchanged as lParam.
    HookDecision d = s.OnKeyEvent(0x43, 0x80);
    ASSERT_EQ(d.postCount, 1u);
    EXPECT_EQ(d.posts[0].message, kCapture);
    EXPECT_EQ(d.posts[0].wParam, 0x43u);
    EXPECT_EQ(d.posts[0].lParam, 0x80);
    EXPECT_FALSE(d.swallow);
    // With keys off and mouse on, a key event posts nothing; key events are never swallowed either
    // way.
    s.SetForwarding(false, true);
    d = s.OnKeyEvent(0x43, 0);
    EXPECT_EQ(d.postCount, 0u);
    EXPECT_FALSE(d.swallow);
}

class RecordingPoster : public IPoster {
public:
    struct Entry {
        WindowRef target;
        uint32_t message;
        uintptr_t wParam;
        bool operator==(const Entry&) const = default;
    };
    // Records each post and reports success; lParam is not recorded.
    bool Post(WindowRef target, uint32_t message, uintptr_t wParam, intptr_t) override {
        posted.push_back({target, message, wParam});
        return true;
    }
    std::vector<Entry> posted;
};

TEST(HookStateDeliver, PostsToTheTargetOfTheMomentAndNothingWithoutOne) {
    CHookState s;
    RecordingPoster poster;
    // The decision still lists two posts, but Deliver drops them because there is no target.
    s.OnMouseEvent(mouse_msg::LeftDown, 0).Deliver(poster);  // no window yet
    EXPECT_THAT(poster.posted, IsEmpty());

    s.SetHome(Win(7));
    s.SetTarget(Win(9));  // a capturing page: clicks go to it, not to the main window
    // OnMouseEvent reads the target when it is called, so both posts go to Win(9), not to the home
    // Win(7).
    s.OnMouseEvent(mouse_msg::LeftDown, 0).Deliver(poster);
    EXPECT_THAT(poster.posted, ElementsAre(RecordingPoster::Entry{Win(9), kClick, 0x201},
                                           RecordingPoster::Entry{Win(9), kCapture, 0x201}));
}

} // namespace
} // namespace n640
