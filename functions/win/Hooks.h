#pragma once
// The system-wide low-level keyboard and mouse hooks over the process's CHookState.
//
// Call everything from the user-interface thread. The hooks themselves are installed by a thread
// of their own (CHookThread), whose loop does nothing but run the procedures, so a busy window
// never makes the system drop them. The procedures only consult CHookState, post the messages
// its decision lists (msg::HookMouseEvent to the target, msg::CaptureEvent while forwarding) and swallow what it says;
// they
// allocate nothing, take no lock and do constant work per event.

#include <windows.h>

#include <cstdint>

#include "config/AppProfiles.h"
#include "platform/PointerMotion.h"

namespace n640 {

// The window in front as the hook thread saw it, posted to the home window as
// msg::ForegroundChanged with lParam a ForegroundNote* that the receiver deletes.
struct ForegroundNote {
    ForegroundWindow window;
    uint32_t process = 0;  // the window's process (0: no window)
    uint64_t tickMs = 0;   // when the change was seen (the system clock's TickMs)
};

// target = home = window, forwarding off, click posting on, then installs the low-level mouse
// hook (module of the program, all threads) on the hook thread; the keyboard hook joins it only
// while key forwarding is on. Installing again while installed replaces the hooks, so that no
// event is ever seen twice. True when the mouse hook is in place.
bool InstallHooks(HWND window);
// Puts an installed pair back, keeping target, forwarding and click posting (a capture goes on).
bool RestoreHooks();
// Has the hook thread see whether the system dropped the mouse hook, and put it in again if so
// (the system removes a hook that timed out without telling anyone).
void CheckHooksSoon();
// Unhooks both; harmless when they are not installed.
void RemoveHooks();
bool HooksInstalled();
// Follows the window in front on the hook thread (EVENT_SYSTEM_FOREGROUND), reporting every
// change, and the window in front when it starts, to the home window; off stops it. Kept across
// installations.
void SetForegroundWatch(bool on);
// While the watch is on: reports the window in front once more.
void ReportForegroundAgain();
// The reader of the pointer the hook thread runs on its timer whenever hooks are installed (the
// distance sampler); nullptr takes it away, and no call of it follows. Kept across installations.
void SetPointerReader(IPointerReader* reader);

// The window that receives the hooks' messages from now on (a capturing page).
void SetTarget(HWND window);
// Key and mouse forwarding as msg::CaptureEvent; with keys off the target returns home unless mouse
// forwarding stays on.
void SetForwarding(bool keys, bool mouse);
// Posting of presses and wheel steps that are not intercepted (msg::HookMouseEvent).
void SetClickPosting(bool clicks);
// Both capture switches off and the target back home: what hiding or minimising the main window
// does, whichever page was capturing.
void ResetCapture();

} // namespace n640
