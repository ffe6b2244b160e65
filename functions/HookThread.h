#pragma once
// The thread the low-level input hooks live on.
//
// Windows calls a low-level hook procedure on the thread that installed it, from inside that
// thread's message loop, and waits for its answer. When the answer takes longer than the system's
// LowLevelHooksTimeout (about 300 ms by default; 1 s at most from Windows 7 on) the event goes on
// without it, and after a few such time-outs Windows removes the hook silently: the software
// functions, sniper and fire then stop for as long as the program runs. So the hooks are never
// installed on the window's thread, which opens boxes and menus and writes files: they get a
// thread of their own whose loop does nothing but run the procedures, which decide through
// CHookState and post their messages (they never send and never wait for the window).
//
// Install, Restore and Remove are called from one thread (the window's); they wait only for the
// hook thread to set or drop its hooks, which it does at once.
//
// The mouse hook stays for the whole installation. The keyboard hook is only in place while a page
// captures keys (key forwarding on): keys are never needed otherwise, and a program that watches
// every key of the desktop for its whole run looks like a key logger to the security products.
// A change of key forwarding wakes the hook thread, which puts the keyboard hook in or takes it
// out, and the changing thread waits (briefly, bounded) until it has.
//
// The thread also runs a reader of the pointer (the distance sampler, IPointerReader) on a timer of
// its own: the reader sleeps while the pointer rests, and the mouse hook's first movement, seen on
// this very thread, sets its timer again. No other thread is woken for it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "functions/HookState.h"
#include "platform/PointerMotion.h"

namespace n640 {

// The system's side of the hooks; every call but Quit runs on the hook thread.
class IHookSystem {
public:
    virtual ~IHookSystem() = default;
    // Puts the mouse hook in place for the calling thread; false when it was refused.
    virtual bool Hook() = 0;
    // The keyboard hook, for the calling thread (the one that hooked); false when refused.
    virtual bool HookKeys() = 0;
    virtual void UnhookKeys() = 0;
    // Runs the calling thread's message loop, in which the system calls the procedures, until Quit;
    // calls onWake on this thread for each Wake, and onTimer when the time SetTimer set has come.
    virtual void RunLoop(const std::function<void()>& onWake, const std::function<void()>& onTimer) = 0;
    // On the hook thread: a steady clock in milliseconds.
    virtual uint64_t NowMs() = 0;
    // On the hook thread: RunLoop calls its onTimer once NowMs() has reached dueMs (soon when it has
    // passed already). A later call replaces the time; IPointerReader::kAsleep takes it away.
    virtual void SetTimer(uint64_t dueMs) = 0;
    // From another thread, after Hook returned true: makes RunLoop call its onWake.
    virtual void Wake() = 0;
    // From another thread, after Hook returned true: makes RunLoop return.
    virtual void Quit() = 0;
    // Drops every hook of the thread (the foreground watch too).
    virtual void Unhook() = 0;
    // On the hook thread: follows the window in front (reporting each change to the home window)
    // or stops following it.
    virtual void WatchForeground(bool on) { (void)on; }
    // On the hook thread: where the pointer is now, in the coordinates the mouse hook reports
    // (physical pixels); false when it cannot be read.
    virtual bool PointerPosition(int& x, int& y) {
        (void)x;
        (void)y;
        return false;
    }
    // On the hook thread: takes the mouse hook out and puts it in again; false when refused.
    virtual bool RehookMouse() { return true; }
};

// Whether the system has dropped the mouse hook. Windows removes a low-level hook without a word
// once its procedure has timed out a few times (a paging storm, a debugger, a loaded machine); the
// program cannot be told, but it can see that the pointer stands where the hook never reported it.
// The hook reports each position it sees; a check compares the pointer's position with the last
// one reported. A program that moves the pointer itself (a game centring it) makes a check fire
// without need, which costs one harmless re-hook.
class CHookHealth {
public:
    void OnHookPoint(int x, int y) {
        known_ = true;
        x_ = x;
        y_ = y;
    }
    // The pointer stands at (x, y): true when the hook has reported it elsewhere. The first check
    // without any report only takes the position.
    bool Dropped(int x, int y) {
        if (!known_) {
            OnHookPoint(x, y);
            return false;
        }
        return x != x_ || y != y_;
    }

private:
    bool known_ = false;
    int x_ = 0;
    int y_ = 0;
};

class CHookThread {
public:
    CHookThread(CHookState& state, IHookSystem& system) : state_(state), system_(system) {}
    ~CHookThread() { Remove(); }
    CHookThread(const CHookThread&) = delete;
    CHookThread& operator=(const CHookThread&) = delete;

    // First installation: target = home = window, key and mouse forwarding off, click posting on;
    // then a new hook thread hooks (an installed pair is removed first, so no event is seen twice).
    // True when both hooks are in place.
    bool Install(WindowRef home);
    // Puts the pair back (after the system may have dropped it) with everything else left as it
    // is: a capturing page keeps its target and forwarding. Nothing when not installed.
    bool Restore();
    // Unhooks and ends the hook thread; harmless when not installed.
    void Remove();
    bool Installed() const { return installed_; }
    // Whether the hook thread follows the window in front. The choice outlives the thread: made
    // while nothing is installed, it takes effect with the next installation, and Restore keeps it.
    void SetForegroundWatch(bool on);
    bool ForegroundWatch() const { return watch_; }
    // Has the watch report the window in front once more, as when it starts (one of its readers
    // has begun to follow it); nothing while the watch is off or nothing is installed.
    void ReportForegroundAgain();

    // ---- on the hook thread ----
    // The mouse hook's procedure saw the pointer move to (x, y); the first movement wakes a reader
    // asleep. Otherwise constant work and no lock.
    void OnMousePoint(int x, int y);
    // Puts the mouse hook in again when the pointer moved without it (see CHookHealth). Runs at
    // every wake of the hook thread and, on Windows, at every change of the window in front.
    void CheckMouseHook();

    // From any thread: has the hook thread check its mouse hook now (the window was opened, the
    // system resumed); nothing when not installed.
    void CheckSoon();
    // How often the mouse hook was put in again since the program started.
    uint32_t Rehooks() const { return rehooks_.load(); }

    // The reader of the pointer the hook thread runs while it runs (nullptr: none). From the thread
    // that installs; once it returns, no call of the reader it replaced is in progress or to come.
    // The choice outlives the thread: each new hook thread starts the reader afresh.
    void SetPointerReader(IPointerReader* reader);

    // How long a change of key forwarding waits for the hook thread at most.
    static constexpr int kKeysWaitMs = 1000;

private:
    bool Start();
    // On the hook thread: the keyboard hook in place exactly while keys are forwarded (woken: for
    // a wake of the observer's, rather than at the thread's start).
    void FollowKeyForwarding(bool woken);
    // The observer of key forwarding: wakes the hook thread and waits until it has followed.
    void OnKeyForwardingChanged();
    // On the hook thread: the foreground watch on exactly while it is wanted.
    void FollowWatch();
    // On the hook thread: the reader's timer came (or the reader is new to the thread): it reads and
    // says when it reads next.
    void RunReader();
    // On the hook thread: a reader handed over since the thread's last turn starts.
    void FollowReader();
    // On the hook thread: a reader asleep is woken (a movement, or movements no longer reported).
    void WakeReader();

    CHookState& state_;
    IHookSystem& system_;
    std::thread thread_;
    bool installed_ = false;
    bool keysHooked_ = false;  // hook thread only
    std::mutex followLock_;
    std::condition_variable followed_;
    uint64_t wakesAsked_ = 0;
    uint64_t wakesDone_ = 0;
    std::atomic<bool> watch_{false};
    std::atomic<bool> again_{false};
    bool watching_ = false;  // hook thread only
    CHookHealth health_;     // hook thread only
    std::atomic<uint32_t> rehooks_{0};
    // Every call of the reader is made under readerLock_, so that taking it away waits for a call
    // in progress.
    std::mutex readerLock_;
    IPointerReader* reader_ = nullptr;  // under readerLock_
    bool readerNew_ = false;            // under readerLock_: handed over, not started on the thread yet
    bool readerAsleep_ = false;         // hook thread only: its last answer was kAsleep
    bool mouseHooked_ = false;          // hook thread only
};

} // namespace n640
