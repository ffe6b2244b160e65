#include "functions/HookThread.h"

#include <gtest/gtest.h>

#include <chrono>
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
// state on the thread that hooked, as Windows calls the procedures on the installing thread.
class CFakeHookSystem final : public IHookSystem {
public:
    struct Event {
        bool key;
        uint32_t code;
    };

    CFakeHookSystem(CHookState& state, IPoster& poster) : state_(state), poster_(poster) {}

    bool refuse = false;

    bool Hook() override {
        std::lock_guard<std::mutex> lock(m_);
        hookThread_ = std::this_thread::get_id();
        log_.push_back(refuse ? "refused" : "hook");
        quit_ = false;
        return !refuse;
    }
    void RunLoop() override {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return quit_ || !events_.empty() || !watchRequests_.empty(); });
            if (!watchRequests_.empty()) {
                const bool on = watchRequests_.front();
                watchRequests_.pop_front();
                lock.unlock();
                WatchForeground(on);
                lock.lock();
                continue;
            }
            if (events_.empty()) return;
            const Event e = events_.front();
            events_.pop_front();
            procedureThreads_.push_back(std::this_thread::get_id());
            const HookDecision d = e.key ? state_.OnKeyEvent(e.code, 0) : state_.OnMouseEvent(e.code, 0);
            d.Deliver(poster_);
        }
    }
    void Quit() override {
        std::lock_guard<std::mutex> lock(m_);
        quit_ = true;
        cv_.notify_all();
    }
    void Unhook() override {
        std::lock_guard<std::mutex> lock(m_);
        log_.push_back("unhook");
    }
    void WatchForeground(bool on) override {
        std::lock_guard<std::mutex> lock(m_);
        log_.push_back(std::string(on ? "watch" : "unwatch") +
                       (std::this_thread::get_id() == hookThread_ ? "" : " off the hook thread"));
        cv_.notify_all();
    }
    void RequestWatch(bool on) override {
        std::lock_guard<std::mutex> lock(m_);
        watchRequests_.push_back(on);
        cv_.notify_all();
    }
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

private:
    CHookState& state_;
    IPoster& poster_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Event> events_;
    std::deque<bool> watchRequests_;
    bool quit_ = false;
    std::vector<std::string> log_;
    std::thread::id hookThread_;
    std::vector<std::thread::id> procedureThreads_;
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
    EXPECT_EQ(system.Log(), (std::vector<std::string>{"hook", "unhook", "hook"}));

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

} // namespace
} // namespace n640
