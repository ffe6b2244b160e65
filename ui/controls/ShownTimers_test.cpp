/*
 * Checks the shown-timer rule by replaying scripted page lives. Each case starts with the spot
 * timer at 200 ms and the entry timer at 4000 ms both wanted and running, then feeds ticks and
 * paints and compares every answer. Two more tests cover dropping a running or a stopped timer,
 * and wanting a timer again with a new period.
 */
#include "ui/controls/ShownTimers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace n640 {
namespace {

using Tick = CShownTimers::Tick;
using Timer = CShownTimers::Timer;

constexpr uintptr_t kSpot = 17, kEntry = 152;

// One page's life: what its window does, and what the rule tells the caller each time.
struct Step {
    // TickShown and TickHidden call Ticked with the window visible or hidden; Paint calls Painted
    // and ignores id and tick.
    enum Kind { TickShown, TickHidden, Paint } kind;
    uintptr_t id;                 // for the ticks
    Tick tick = Tick::Deliver;    // expected for a tick
    std::vector<Timer> started{}; // expected for a paint
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

TEST(ShownTimers, StopWhileHiddenAndStartOnThePaintThatShowsTheWindow) {
    // In the third case the entry timer restarts at the first paint, then both stop. The second
    // paint lists spot before entry because Painted keeps the order in which the timers were
    // wanted.
    const std::vector<Case> cases = {
        {"ticks while shown are delivered and nothing restarts",
         {{Step::TickShown, kSpot, Tick::Deliver}, {Step::Paint, 0, {}, {}}, {Step::TickShown, kSpot, Tick::Deliver}}},
        {"hidden: the first tick stops it, the next paint starts it with its period",
         {{Step::TickHidden, kSpot, Tick::Stop}, {Step::Paint, 0, {}, {{kSpot, 200}}}, {Step::Paint, 0, {}, {}},
          {Step::TickShown, kSpot, Tick::Deliver}}},
        {"each timer stops at its own tick; a paint starts only the stopped ones",
         {{Step::TickHidden, kEntry, Tick::Stop}, {Step::Paint, 0, {}, {{kEntry, 4000}}},
          {Step::TickHidden, kSpot, Tick::Stop}, {Step::TickHidden, kEntry, Tick::Stop},
          {Step::Paint, 0, {}, {{kSpot, 200}, {kEntry, 4000}}}}},
        {"a tick still queued after the stop runs when the window is shown again",
         {{Step::TickHidden, kSpot, Tick::Stop}, {Step::TickShown, kSpot, Tick::Deliver}, {Step::Paint, 0, {}, {}}}},
        {"another timer of the window is not ours to decide",
         {{Step::TickHidden, 5, Tick::Other}, {Step::TickShown, 5, Tick::Other}, {Step::Paint, 0, {}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh object, so timers stopped in one case never carry into the next.
        CShownTimers timers;
        timers.Want(kSpot, 200);
        timers.Want(kEntry, 4000);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& s = c.steps[i];
            if (s.kind == Step::Paint) {
                EXPECT_EQ(timers.Painted(), s.started);
            } else {
                EXPECT_EQ(timers.Ticked(s.id, s.kind == Step::TickShown), s.tick);
            }
        }
    }
}

TEST(ShownTimers, ADroppedTimerIsStoppedOnlyWhenRunningAndNeverRestarted) {
    CShownTimers timers;
    timers.Want(kSpot, 200);
    timers.Want(kEntry, 4000);
    // Stopping kEntry first lets Drop be tested on both kinds: kSpot still runs, and kEntry does
    // not.
    EXPECT_EQ(timers.Ticked(kEntry, false), Tick::Stop);
    EXPECT_TRUE(timers.Drop(kSpot));    // running: the caller kills it
    EXPECT_FALSE(timers.Drop(kEntry));  // stopped already
    EXPECT_FALSE(timers.Drop(kEntry));  // unknown now
    EXPECT_EQ(timers.Painted(), std::vector<Timer>{});
    EXPECT_EQ(timers.Ticked(kSpot, true), Tick::Other);
}

TEST(ShownTimers, WantingAgainTakesTheNewPeriodForTheNextStart) {
    CShownTimers timers;
    timers.Want(kSpot, 200);
    EXPECT_EQ(timers.Ticked(kSpot, false), Tick::Stop);
    // Want on a stopped entry marks it running and takes the 300 ms period. The next hidden tick
    // stops it again, and the paint then starts it with 300, not 200.
    timers.Want(kSpot, 300);  // started by the caller at once
    EXPECT_TRUE(timers.Running(kSpot));
    EXPECT_EQ(timers.Ticked(kSpot, false), Tick::Stop);
    EXPECT_EQ(timers.Painted(), (std::vector<Timer>{{kSpot, 300}}));
}

} // namespace
} // namespace n640
