#include "functions/HookThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/ThreadSafePoster.h"

namespace n640 {
namespace {

using namespace std::chrono_literals;

WindowRef Win(uintptr_t n) { return reinterpret_cast<WindowRef>(n); }

// The system's hooks as a loop over events the test feeds in: each is decided through the hook
// state on the thread that hooked, as Windows calls the procedures on the installing thread. A key
// event reaches the state only while the keyboard hook is in place, as with the real hooks.
class CFakeHookSystem final : public IHookSystem {
public:
    struct Event {
        bool key;
        uint32_t code;
        int x = 0, y = 0;  // where a movement took the pointer
    };

    CFakeHookSystem(CHookState& state, IPoster& poster) : state_(state), poster_(poster) {}

    bool refuse = false;
    std::atomic<bool> refuseKeys{false};

    bool Hook() override {
        std::lock_guard<std::mutex> lock(m_);
        hookThread_ = std::this_thread::get_id();
        log_.push_back(refuse ? "refused" : "hook");
        quit_ = false;
        return !refuse;
    }
    bool HookKeys() override {
        std::lock_guard<std::mutex> lock(m_);
        keyThreads_.push_back(std::this_thread::get_id());
        if (refuseKeys) {
            log_.push_back("keys refused");
            return false;
        }
        log_.push_back("hook keys");
        keysHooked_ = true;
        return true;
    }
    void UnhookKeys() override {
        std::lock_guard<std::mutex> lock(m_);
        keyThreads_.push_back(std::this_thread::get_id());
        log_.push_back("unhook keys");
        keysHooked_ = false;
    }
    void RunLoop(const std::function<void()>& onWake, const std::function<void()>& onTimer) override {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return quit_ || wakes_ > 0 || TimerDue() || !events_.empty(); });
            if (wakes_ > 0) {
                --wakes_;
                lock.unlock();
                onWake();
                lock.lock();
                continue;
            }
            if (TimerDue()) {
                lock.unlock();
                onTimer();
                lock.lock();
                continue;
            }
            if (events_.empty()) return;
            const Event e = events_.front();
            events_.pop_front();
            if (e.key && !keysHooked_) continue;  // no keyboard hook: the system calls no procedure
            procedureThreads_.push_back(std::this_thread::get_id());
            if (!e.key && e.code == mouse_msg::Move) {
                pointerX_ = e.x;
                pointerY_ = e.y;
                if (onPoint) {
                    lock.unlock();
                    onPoint(e.x, e.y);
                    lock.lock();
                }
            }
            const HookDecision d = e.key ? state_.OnKeyEvent(e.code, 0) : state_.OnMouseEvent(e.code, 0);
            d.Deliver(poster_);
        }
    }
    // The hook thread's clock stands still until the test moves it on.
    uint64_t NowMs() override {
        std::lock_guard<std::mutex> lock(m_);
        return now_;
    }
    void SetTimer(uint64_t dueMs) override {
        std::lock_guard<std::mutex> lock(m_);
        due_ = dueMs;
    }
    void AdvanceTo(uint64_t ms) {
        std::lock_guard<std::mutex> lock(m_);
        now_ = ms;
        cv_.notify_all();
    }
    void Wake() override {
        std::lock_guard<std::mutex> lock(m_);
        ++wakes_;
        cv_.notify_all();
    }
    void Quit() override {
        std::lock_guard<std::mutex> lock(m_);
        quit_ = true;
        cv_.notify_all();
    }
    void Unhook() override {
        std::lock_guard<std::mutex> lock(m_);
        log_.push_back(keysHooked_ ? "unhook all" : "unhook");
        keysHooked_ = false;
    }
    void WatchForeground(bool on) override {
        std::lock_guard<std::mutex> lock(m_);
        log_.push_back(std::string(on ? "watch" : "unwatch") +
                       (std::this_thread::get_id() == hookThread_ ? "" : " off the hook thread"));
        cv_.notify_all();
    }
    bool PointerPosition(int& x, int& y) override {
        std::lock_guard<std::mutex> lock(m_);
        x = pointerX_;
        y = pointerY_;
        return true;
    }
    bool RehookMouse() override {
        std::lock_guard<std::mutex> lock(m_);
        log_.push_back(std::this_thread::get_id() == hookThread_ ? "rehook mouse" : "rehook mouse off the hook thread");
        return !refuseRehook;
    }
    bool refuseRehook = false;  // set while no hook thread runs
    // The pointer moves without any hook seeing it: the hook was dropped.
    void MovePointerUnseen(int x, int y) {
        std::lock_guard<std::mutex> lock(m_);
        pointerX_ = x;
        pointerY_ = y;
    }
    // The hook procedure's report of a position (set before the hooks are installed).
    std::function<void(int, int)> onPoint;

    // Waits until the log has count entries.
    std::vector<std::string> LogOf(size_t count) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait_for(lock, 10s, [&] { return log_.size() >= count; });
        return log_;
    }

    void Feed(Event e) {
        std::lock_guard<std::mutex> lock(m_);
        events_.push_back(e);
        cv_.notify_all();
    }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(m_);
        return log_;
    }
    std::thread::id HookThread() {
        std::lock_guard<std::mutex> lock(m_);
        return hookThread_;
    }
    std::vector<std::thread::id> ProcedureThreads() {
        std::lock_guard<std::mutex> lock(m_);
        return procedureThreads_;
    }
    std::vector<std::thread::id> KeyThreads() {
        std::lock_guard<std::mutex> lock(m_);
        return keyThreads_;
    }
    // Waits until every event fed so far has been taken from the queue.
    void Drain() {
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard<std::mutex> lock(m_);
                if (events_.empty()) return;
            }
            std::this_thread::sleep_for(1ms);
        }
    }

private:
    CHookState& state_;
    IPoster& poster_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Event> events_;
    bool quit_ = false;
    int wakes_ = 0;
    bool keysHooked_ = false;
    std::vector<std::string> log_;
    std::thread::id hookThread_;
    std::vector<std::thread::id> procedureThreads_;
    std::vector<std::thread::id> keyThreads_;
    int pointerX_ = 0;
    int pointerY_ = 0;
    uint64_t now_ = 0;
    uint64_t due_ = IPointerReader::kAsleep;
    bool TimerDue() const { return due_ != IPointerReader::kAsleep && due_ <= now_; }
};

struct HookThreadTest : ::testing::Test {
    CHookState state;
    testing::CThreadSafePoster poster;
    CFakeHookSystem system{state, poster};
    CHookThread hooks{state, system};

    // Waits for count messages to have been posted in all.
    bool Posted(size_t count) {
        return poster.WaitUntil(10s, [&](const auto& all) { return all.size() >= count; });
    }
};

// Windows drops a low-level hook whose thread does not answer in time, and the window's thread is
// often busy (boxes, menus, file writes). The procedures therefore run on a thread of their own:
// here the calling thread (the window's) only waits, and every event is still answered and posted.
TEST_F(HookThreadTest, ProceduresRunOnTheirOwnThreadAndPostToTheHomeWindow) {
    state.SetForwarding(true, true);  // left over from before: installing starts with no capture
    state.SetClickPosting(false);
    ASSERT_TRUE(hooks.Install(Win(1)));
    EXPECT_TRUE(hooks.Installed());
    EXPECT_EQ(state.Home(), Win(1));
    EXPECT_EQ(state.Target(), Win(1));
    EXPECT_FALSE(state.ForwardKeys());
    EXPECT_FALSE(state.ForwardMouse());
    EXPECT_TRUE(state.PostClicks());

    system.Feed({false, mouse_msg::MiddleDown});
    system.Feed({true, 'A'});  // keys are not forwarded: nothing posted
    system.Feed({false, mouse_msg::RightDown});
    ASSERT_TRUE(Posted(2));
    const auto all = poster.All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].target, Win(1));
    EXPECT_EQ(all[0].message, msg::HookMouseEvent);
    EXPECT_EQ(all[0].wParam, mouse_msg::MiddleDown);
    EXPECT_EQ(all[1].wParam, mouse_msg::RightDown);

    EXPECT_NE(system.HookThread(), std::this_thread::get_id());
    for (std::thread::id t : system.ProcedureThreads()) EXPECT_EQ(t, system.HookThread());

    hooks.Remove();
    EXPECT_FALSE(hooks.Installed());
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"hook", "unhook"}));
}

// The distance sampler is a reader of the hook thread: its timer is the thread's, it sleeps without
// one while the pointer rests, and the mouse hook's first movement, on the same thread, sets it again.
// No call reaches a reader once it has been taken away, and each new hook thread starts it afresh.
TEST_F(HookThreadTest, ThePointerReaderRunsOnTheHookThreadsTimerAndWakesAtTheFirstMovement) {
    class CReader final : public IPointerReader {
    public:
        explicit CReader(CFakeHookSystem& system) : system_(system) {}
        uint64_t OnTimer(uint64_t nowMs, bool motionReported) override {
            // Decided before the entry is logged: the test changes rest once it has seen the entry.
            const uint64_t next = rest ? kAsleep : nowMs + 100;
            Log("timer " + std::to_string(nowMs) + (motionReported ? "" : " unreported"));
            return next;
        }
        uint64_t OnMovement(uint64_t nowMs) override {
            Log("movement " + std::to_string(nowMs));
            return nowMs + 50;
        }
        // Waits until the log has count entries.
        std::vector<std::string> LogOf(size_t count) {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait_for(lock, 10s, [&] { return log_.size() >= count; });
            return log_;
        }
        std::atomic<bool> rest{false};

    private:
        void Log(std::string entry) {
            std::lock_guard<std::mutex> lock(m_);
            if (std::this_thread::get_id() != system_.HookThread()) entry += " off the hook thread";
            log_.push_back(std::move(entry));
            cv_.notify_all();
        }
        CFakeHookSystem& system_;
        std::mutex m_;
        std::condition_variable cv_;
        std::vector<std::string> log_;
    } reader(system);
    system.onPoint = [&](int x, int y) { hooks.OnMousePoint(x, y); };
    // Every event fed so far, and every timer due before it, has been handled.
    size_t clicks = 0;
    auto settle = [&] {
        system.Feed({false, mouse_msg::LeftDown});
        ASSERT_TRUE(Posted(++clicks));
    };

    hooks.SetPointerReader(&reader);  // before the hooks: it starts with them
    ASSERT_TRUE(hooks.Install(Win(1)));
    EXPECT_EQ(reader.LogOf(1), (std::vector<std::string>{"timer 0"}));
    reader.rest = true;
    system.AdvanceTo(100);
    EXPECT_EQ(reader.LogOf(2).back(), "timer 100");  // asleep from here
    system.AdvanceTo(60000);
    settle();
    EXPECT_EQ(reader.LogOf(2).size(), 2u);  // a minute without a call

    system.Feed({false, mouse_msg::Move, 10, 10});
    system.Feed({false, mouse_msg::Move, 20, 10});  // awake already: nothing more
    settle();
    system.AdvanceTo(60050);
    settle();
    EXPECT_EQ(reader.LogOf(4), (std::vector<std::string>{"timer 0", "timer 100", "movement 60000", "timer 60050"}));

    // The system dropped the hook and will not take it back: no movement can wake the reader, so
    // it is woken now and reads on its timer, told that nothing is reported.
    hooks.Remove();
    system.refuseRehook = true;
    ASSERT_TRUE(hooks.Install(Win(1)));  // a new thread starts the reader afresh
    EXPECT_EQ(reader.LogOf(5).back(), "timer 60050");
    hooks.CheckSoon();  // the new thread's first check takes the pointer's position
    settle();
    system.MovePointerUnseen(300, 300);
    hooks.CheckSoon();
    EXPECT_EQ(reader.LogOf(6).back(), "movement 60050");
    reader.rest = false;
    system.AdvanceTo(60100);
    EXPECT_EQ(reader.LogOf(7).back(), "timer 60100 unreported");

    // Taken away: neither its timer nor a movement calls it again, on this thread or the next.
    settle();
    hooks.SetPointerReader(nullptr);
    const size_t calls = reader.LogOf(7).size();
    EXPECT_EQ(calls, 7u);
    system.AdvanceTo(70000);
    system.Feed({false, mouse_msg::Move, 30, 30});
    settle();
    hooks.Remove();
    system.refuseRehook = false;
    ASSERT_TRUE(hooks.Install(Win(1)));
    system.AdvanceTo(80000);
    settle();
    hooks.Remove();
    EXPECT_EQ(reader.LogOf(calls).size(), calls);

    // Handed over while the hooks are in place: it starts at once.
    ASSERT_TRUE(hooks.Install(Win(1)));
    hooks.SetPointerReader(&reader);
    EXPECT_EQ(reader.LogOf(calls + 1).back(), "timer 80000");
    hooks.SetPointerReader(nullptr);
    hooks.Remove();
    for (const std::string& entry : reader.LogOf(calls + 1))
        EXPECT_EQ(entry.find("off the hook thread"), std::string::npos) << entry;
}

// Putting the hooks back (after an arrival attempt or a launch) must not end a capture: a
// recording or a key-combination capture goes on getting its keys at its page.
TEST_F(HookThreadTest, RestoreKeepsTargetForwardingAndClickPosting) {
    ASSERT_TRUE(hooks.Install(Win(1)));
    state.SetTarget(Win(2));
    state.SetForwarding(true, false);
    state.SetClickPosting(false);

    ASSERT_TRUE(hooks.Restore());
    EXPECT_TRUE(hooks.Installed());
    EXPECT_EQ(state.Target(), Win(2));
    EXPECT_EQ(state.Home(), Win(1));
    EXPECT_TRUE(state.ForwardKeys());
    EXPECT_FALSE(state.PostClicks());
    // The old pair went before the new one came: no event is seen twice.
    // The capture's keyboard hook came back with the mouse hook.
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"hook", "hook keys", "unhook all", "hook", "hook keys"}));

    system.Feed({true, 'B'});
    ASSERT_TRUE(Posted(1));
    EXPECT_EQ(poster.All()[0].target, Win(2));
    EXPECT_EQ(poster.All()[0].message, msg::CaptureEvent);
}

TEST_F(HookThreadTest, RestoreWithoutInstallAndRefusedHooksLeaveNothingInstalled) {
    EXPECT_FALSE(hooks.Restore());
    EXPECT_TRUE(system.Log().empty());
    hooks.Remove();  // harmless

    system.refuse = true;
    EXPECT_FALSE(hooks.Install(Win(1)));
    EXPECT_FALSE(hooks.Installed());
    EXPECT_FALSE(hooks.Restore());
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"refused"}));

    system.refuse = false;
    EXPECT_TRUE(hooks.Install(Win(1)));
    EXPECT_TRUE(hooks.Install(Win(3)));  // installing again replaces the pair
    EXPECT_EQ(state.Home(), Win(3));
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"refused", "hook", "unhook", "hook"}));
}

// The foreground watch lives on the hook thread (the system calls it back on the thread that set
// it, from that thread's message loop) and follows the user's choice across every restart of it.
TEST_F(HookThreadTest, ForegroundWatchFollowsTheChoiceOnTheHookThread) {
    hooks.SetForegroundWatch(true);  // before any installation: nothing to tell yet
    EXPECT_TRUE(system.Log().empty());
    ASSERT_TRUE(hooks.Install(Win(1)));
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"hook", "watch"}));

    hooks.SetForegroundWatch(false);  // paused from the tray while the thread runs
    EXPECT_EQ(system.LogOf(3), (std::vector<std::string>{"hook", "watch", "unwatch"}));
    ASSERT_TRUE(hooks.Restore());  // stays paused
    hooks.SetForegroundWatch(false);
    hooks.SetForegroundWatch(true);
    EXPECT_EQ(system.LogOf(6), (std::vector<std::string>{"hook", "watch", "unwatch", "unhook", "hook", "watch"}));
    ASSERT_TRUE(hooks.Restore());
    EXPECT_EQ(system.LogOf(9),
              (std::vector<std::string>{"hook", "watch", "unwatch", "unhook", "hook", "watch", "unhook", "hook", "watch"}));

    hooks.Remove();
    hooks.SetForegroundWatch(false);  // nothing installed: no thread to tell
    system.refuse = true;
    hooks.SetForegroundWatch(true);
    EXPECT_FALSE(hooks.Install(Win(1)));  // refused hooks: no thread, no watch
    EXPECT_EQ(system.Log().back(), "refused");
}

// A new reader of the watch gets the window in front once more; with the watch off there is
// nothing to report.
TEST_F(HookThreadTest, ForegroundReportedAgainOnlyWhileWatching) {
    ASSERT_TRUE(hooks.Install(Win(1)));
    hooks.ReportForegroundAgain();
    hooks.SetForegroundWatch(true);
    EXPECT_EQ(system.LogOf(2), (std::vector<std::string>{"hook", "watch"}));
    hooks.ReportForegroundAgain();
    EXPECT_EQ(system.LogOf(3), (std::vector<std::string>{"hook", "watch", "watch"}));
    hooks.Remove();
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"hook", "watch", "watch", "unhook"}));
}

// The keyboard hook is in place only while a page captures keys; the mouse hook stays throughout.
// The change is made on the hook thread (the one the procedures run on) before SetForwarding
// returns, so the capture's first key is already seen.
TEST_F(HookThreadTest, KeyboardHookOnlyWhileKeysAreCaptured) {
    ASSERT_TRUE(hooks.Install(Win(1)));
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"hook"}));
    system.Feed({true, 'A'});  // no keyboard hook: never seen
    system.Drain();

    state.SetTarget(Win(2));
    state.SetForwarding(true, false);  // a capture starts
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"hook", "hook keys"}));
    state.SetForwarding(true, false);  // no change: nothing happens
    system.Feed({true, 'B'});
    system.Feed({false, mouse_msg::RightDown});
    ASSERT_TRUE(Posted(2));

    state.SetForwarding(false, false);  // the capture ends
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"hook", "hook keys", "unhook keys"}));
    system.Feed({true, 'C'});
    system.Feed({false, mouse_msg::MiddleDown});  // the mouse hook is still there
    ASSERT_TRUE(Posted(3));

    const auto all = poster.All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].message, msg::CaptureEvent);
    EXPECT_EQ(all[0].wParam, static_cast<uintptr_t>('B'));
    EXPECT_EQ(all[0].target, Win(2));
    EXPECT_EQ(all[1].wParam, mouse_msg::RightDown);
    EXPECT_EQ(all[2].message, msg::HookMouseEvent);
    EXPECT_EQ(all[2].wParam, mouse_msg::MiddleDown);
    EXPECT_EQ(all[2].target, Win(1));
    for (std::thread::id t : system.KeyThreads()) EXPECT_EQ(t, system.HookThread());

    hooks.Remove();
    state.SetForwarding(true, false);  // no hooks: a capture installs nothing
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"hook", "hook keys", "unhook keys", "unhook"}));
}

// A refused keyboard hook costs the capture its keys, never the mouse hook; the next capture
// asks again.
TEST_F(HookThreadTest, RefusedKeyboardHookLeavesTheMouseHook) {
    ASSERT_TRUE(hooks.Install(Win(1)));
    system.refuseKeys = true;
    state.SetForwarding(true, false);
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"hook", "keys refused"}));
    system.Feed({true, 'A'});
    system.Feed({false, mouse_msg::MiddleDown});
    ASSERT_TRUE(Posted(1));
    system.Drain();
    EXPECT_EQ(poster.All().size(), 1u);
    EXPECT_EQ(poster.All()[0].message, msg::HookMouseEvent);

    state.SetForwarding(false, false);  // nothing to take out
    system.refuseKeys = false;
    state.SetForwarding(true, false);
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"hook", "keys refused", "hook keys"}));
    hooks.Remove();
    EXPECT_EQ(system.Log().back(), "unhook all");
}

// Windows drops a low-level hook that timed out, silently. The pointer standing where the hook
// never saw it gives it away, and the hook thread puts the hook in again; a pointer the hook
// followed, or one already checked, costs nothing.
TEST_F(HookThreadTest, AMouseHookTheSystemDroppedIsPutBack) {
    system.onPoint = [&](int x, int y) { hooks.OnMousePoint(x, y); };
    system.MovePointerUnseen(100, 100);
    ASSERT_TRUE(hooks.Install(Win(1)));
    system.Feed({false, mouse_msg::Move, 150, 120});
    system.Drain();
    size_t logged = system.Log().size();
    // A check, then a later wake that logs: the check has run once the log has grown.
    auto expectCheck = [&](bool watch, const std::vector<std::string>& expected) {
        hooks.CheckSoon();
        hooks.SetForegroundWatch(watch);
        const std::vector<std::string> log = system.LogOf(logged + expected.size());
        EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end()), expected);
        logged = log.size();
    };
    expectCheck(true, {"watch"});  // the hook saw the move
    EXPECT_EQ(hooks.Rehooks(), 0u);

    system.MovePointerUnseen(300, 300);
    expectCheck(false, {"rehook mouse", "unwatch"});
    EXPECT_EQ(hooks.Rehooks(), 1u);

    expectCheck(true, {"watch"});  // the same position: once only
    EXPECT_EQ(hooks.Rehooks(), 1u);
    hooks.Remove();
}

} // namespace
} // namespace n640
