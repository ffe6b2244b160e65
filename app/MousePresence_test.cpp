/*
 * Drives CMousePresence through scripted event sequences and compares, after each event, the
 * actions it returns, written as words, with the expected ones. Feed turns each Ev into one call
 * with fixed arguments, Words flattens an Actions record in the order the window carries it out,
 * and each scenario also checks the final state. Two further tests cover the give-up notice after
 * a resume and when a resume asks the link.
 */
#include "app/MousePresence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace n640 {
namespace {

using State = CMousePresence::State;

// The actions as words, in the order the window carries them out.
std::string Words(const CMousePresence::Actions& a) {
    // Only the fields that are set appear, so an empty string means no action at all; the order
    // follows the Actions fields.
    std::string s;
    auto add = [&](bool on, const char* w) {
        if (!on) return;
        if (!s.empty()) s += ' ';
        s += w;
    };
    add(a.stopRetry, "stop-retry");
    add(a.removeHooks, "unhook");
    add(a.closeLink, "close");
    add(a.readFirmware, "firmware");
    add(a.installHooks, "hook");
    add(a.firstConnection, "first");
    add(a.retryLater, "retry");
    // The notice gives at most one word, since Missing and Found exclude each other.
    add(a.notice == CMousePresence::Notice::Missing, "missing");
    add(a.notice == CMousePresence::Notice::Found, "found");
    add(a.tryOpen, "open");
    add(a.checkLink, "check");
    return s;
}

// An event name ending in DuringApply is the same notice with an apply running; Opened and
// NotOpened are attempt results, LinkAnswers and LinkDead the answer to checkLink.
enum class Ev {
    StartFound, StartMissing, Arrival, ArrivalDuringApply, Removal, RemovalDuringApply, Turn, TurnDuringApply, Opened, NotOpened,
    Resume, ResumeDuringApply, LinkAnswers, LinkDead, LinkDeadDuringApply, ApplyEnded
};

// Each Ev maps to exactly one call, so one scenario step is one notice and its actions.
CMousePresence::Actions Feed(CMousePresence& p, Ev e) {
    switch (e) {
    case Ev::StartFound: return p.StartFound();
    case Ev::StartMissing: return p.StartMissing();
    case Ev::Arrival: return p.OnArrival(false);
    case Ev::ArrivalDuringApply: return p.OnArrival(true);
    case Ev::Removal: return p.OnRemoval(false);
    case Ev::RemovalDuringApply: return p.OnRemoval(true);
    case Ev::Turn: return p.OnTurn(false);
    case Ev::TurnDuringApply: return p.OnTurn(true);
    case Ev::Opened: return p.OnAttempt(true);
    case Ev::NotOpened: return p.OnAttempt(false);
    case Ev::Resume: return p.OnResume(false);
    case Ev::ResumeDuringApply: return p.OnResume(true);
    case Ev::LinkAnswers: return p.OnLinkCheck(true, false);
    case Ev::LinkDead: return p.OnLinkCheck(false, false);
    case Ev::LinkDeadDuringApply: return p.OnLinkCheck(false, true);
    case Ev::ApplyEnded: return p.OnApplyEnded();
    }
    return {};
}

// One event and the words its actions must produce, empty for none.
struct Step {
    Ev event;
    const char* actions;
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
    State end;
};

TEST(MousePresence, Scenarios) {
    // Traced, the apply scenario: the removal while applying defers the close into
    // closeAfterApply_, the arrival defers its open into openAfterApply_, the turn is skipped as a
    // retry, and the apply's end releases both as "close open"; the later Turn and ApplyEnded find
    // nothing held and the mouse Connected.
    const Scenario scenarios[] = {
        {"unplugged and plugged back: the program stays, the hooks come back with the mouse",
         {{Ev::StartFound, ""},
          {Ev::Removal, "unhook close missing"},
          {Ev::Arrival, "open"},
          {Ev::Opened, "stop-retry firmware hook found"}},
         State::Connected},
        {"missing at start: the notice, then the tray; the first arrival starts what a start with the mouse does",
         {{Ev::StartMissing, "missing"},
          {Ev::Arrival, "open"},
          {Ev::NotOpened, "retry"},
          {Ev::Turn, "open"},
          {Ev::Opened, "stop-retry firmware hook first found"}},
         State::Connected},
        {"each interface of the mouse announces itself: one notice, one search",
         {{Ev::StartFound, ""},
          {Ev::Removal, "unhook close missing"},
          {Ev::Removal, ""},
          {Ev::Arrival, "open"},
          {Ev::Arrival, ""},
          {Ev::Opened, "stop-retry firmware hook found"},
          {Ev::Arrival, ""}},
         State::Connected},
        {"removed and back while an apply writes: the close and the open wait for the worker's answer",
         {{Ev::StartFound, ""},
          {Ev::RemovalDuringApply, "unhook missing"},
          {Ev::ArrivalDuringApply, ""},
          {Ev::TurnDuringApply, "retry"},
          {Ev::ApplyEnded, "close open"},
          {Ev::Opened, "stop-retry firmware hook found"},
          {Ev::Turn, ""},
          {Ev::ApplyEnded, ""}},
         State::Connected},
        {"plugged in while an apply writes: opened only after its answer",
         {{Ev::StartMissing, "missing"},
          {Ev::ArrivalDuringApply, ""},
          {Ev::ApplyEnded, "open"},
          {Ev::Opened, "stop-retry firmware hook first found"}},
         State::Connected},
        {"resume with a dead link, then the devices enumerated again: the reopen stays quiet, a later "
         "unplug speaks again",
         {{Ev::StartFound, ""},
          {Ev::Resume, "check"},
          {Ev::LinkDead, "unhook close open"},
          {Ev::Removal, "stop-retry close"},
          {Ev::Arrival, "open"},
          {Ev::Opened, "stop-retry firmware hook"},
          {Ev::Removal, "unhook close missing"},
          {Ev::Arrival, "open"},
          {Ev::Opened, "stop-retry firmware hook found"}},
         State::Connected},
        {"announced, then gone before it opened: the attempts stop without a word",
         {{Ev::StartMissing, "missing"},
          {Ev::Arrival, "open"},
          {Ev::NotOpened, "retry"},
          {Ev::Removal, "stop-retry close"},
          {Ev::Turn, ""},
          {Ev::Opened, ""}},
         State::Absent},
        {"resume with a link that answers: the link is asked off the window's thread, and nothing happens",
         {{Ev::StartFound, ""}, {Ev::Resume, "check"}, {Ev::LinkAnswers, ""}},
         State::Connected},
        {"resume with a dead link: closed and reopened quietly",
         {{Ev::StartFound, ""},
          {Ev::Resume, "check"},
          {Ev::LinkDead, "unhook close open"},
          {Ev::NotOpened, "retry"},
          {Ev::Turn, "open"},
          {Ev::Opened, "stop-retry firmware hook"}},
         State::Connected},
        {"resume during an apply: the link is not asked; the run reports for itself",
         {{Ev::StartFound, ""}, {Ev::ResumeDuringApply, ""}},
         State::Connected},
        {"resume without the mouse: a quiet search that speaks only when it finds it",
         {{Ev::StartMissing, "missing"},
          {Ev::Resume, "open"},
          {Ev::Resume, ""},
          {Ev::Opened, "stop-retry firmware hook first found"}},
         State::Connected},
        {"unplugged and back before the link's answer: the late answer leaves the new link alone",
         {{Ev::StartFound, ""},
          {Ev::Resume, "check"},
          {Ev::Removal, "unhook close missing"},
          {Ev::Arrival, "open"},
          {Ev::Opened, "stop-retry firmware hook found"},
          {Ev::LinkDead, ""}},
         State::Connected},
        {"an apply started before the link's answer: the run reports for itself",
         {{Ev::StartFound, ""}, {Ev::Resume, "check"}, {Ev::LinkDeadDuringApply, ""}, {Ev::LinkDead, ""}},
         State::Connected},
        {"an answer nobody asked for changes nothing",
         {{Ev::StartFound, ""}, {Ev::LinkDead, ""}},
         State::Connected},
    };
    // In the resume-then-enumerated scenario, LinkDead sets quietReopen_, the removal while
    // Opening keeps it, so the following open announces nothing; that open clears it and the next
    // unplug says missing again.
    for (const Scenario& s : scenarios) {
        // A fresh object per scenario, so every scenario starts Absent with no history.
        CMousePresence p;
        for (size_t i = 0; i < s.steps.size(); ++i) {
            EXPECT_EQ(Words(Feed(p, s.steps[i].event)), s.steps[i].actions) << s.name << ", step " << i + 1;
        }
        EXPECT_EQ(p.Current(), s.end) << s.name;
    }
}

// A dead link found at resume that never comes back: the give-up says the mouse is missing, and a
// quiet search without the mouse gives up without saying it again.
TEST(MousePresence, GivingUpSpeaksOnlyWhenTheMouseWasThere) {
    struct Case {
        const char* name;
        bool connectedAtResume;
        const char* giveUp;
    };
    const Case cases[] = {
        {"dead link", true, "stop-retry missing"},
        {"no mouse", false, "stop-retry"},
    };
    for (const Case& c : cases) {
        CMousePresence p;
        // The cases differ only in the start: StartFound makes the resume ask the link,
        // StartMissing makes it begin a quiet search.
        if (c.connectedAtResume) p.StartFound(); else p.StartMissing();
        p.OnResume(false);
        // For the dead link this reopens with a give-up announced; with no mouse nothing was
        // asked, so the answer is ignored and the resume's search goes on.
        p.OnLinkCheck(false, false);
        CMousePresence::Actions last;
        // kMaxTries failed attempts: the first kMaxTries-1 answer retry and the last gives up,
        // each turn allowed since no apply runs.
        for (int i = 0; i < CArrivalRetry::kMaxTries; ++i) {
            ASSERT_TRUE(p.OnTurn(false).tryOpen) << c.name;
            last = p.OnAttempt(false);
        }
        // Only the dead-link case says missing, since the quiet search begun from Absent announces
        // no give-up.
        EXPECT_EQ(Words(last), c.giveUp) << c.name;
        EXPECT_EQ(p.Current(), State::Absent) << c.name;
        // A later arrival is followed up again, and announced.
        EXPECT_EQ(Words(p.OnArrival()), "open") << c.name;
        // Giving up cleared quietReopen_, so this arrival announces found; first appears only
        // where the mouse was never opened in this run.
        EXPECT_EQ(Words(p.OnAttempt(true)), c.connectedAtResume ? "stop-retry firmware hook found"
                                                                  : "stop-retry firmware hook first found")
            << c.name;
    }
}

TEST(MousePresence, TheLinkIsNotAskedDuringAnApplyNorWithoutAMouse) {
    CMousePresence connected;
    connected.StartFound();
    // With an apply running the connected resume asks nothing; the run's own writes report a dead
    // link.
    EXPECT_FALSE(connected.OnResume(true).checkLink);
    CMousePresence missing;
    missing.StartMissing();
    // Without the mouse a resume starts opening instead of asking the link.
    EXPECT_FALSE(missing.OnResume(false).checkLink);
}

} // namespace
} // namespace n640
