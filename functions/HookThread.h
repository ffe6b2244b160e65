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

#include <thread>

#include "functions/HookState.h"

namespace n640 {

// The system's side of the hooks; every call but Quit runs on the hook thread.
class IHookSystem {
public:
    virtual ~IHookSystem() = default;
    // Puts both hooks in place for the calling thread; false when either was refused (nothing
    // is left installed then).
    virtual bool Hook() = 0;
    // Runs the calling thread's message loop, in which the system calls the procedures, until Quit.
    virtual void RunLoop() = 0;
    // From another thread, after Hook returned true: makes RunLoop return.
    virtual void Quit() = 0;
    // Drops both hooks (and the foreground watch).
    virtual void Unhook() = 0;
    // On the hook thread: follows the window in front (reporting each change to the home window)
    // or stops following it.
    virtual void WatchForeground(bool on) { (void)on; }
    // From another thread while RunLoop runs: the loop calls WatchForeground(on) soon after.
    virtual void RequestWatch(bool on) { (void)on; }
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

private:
    bool Start();

    CHookState& state_;
    IHookSystem& system_;
    std::thread thread_;
    bool installed_ = false;
    bool watch_ = false;
};

} // namespace n640
