#pragma once
// Periodic timers that run only while their window can be seen.
//
// A page's timers (the main settings page's spot and entry checks, the statistics page's redraw,
// the macro page's repeat check, a list's scroll-bar refresh) have no work while the program waits
// in its tray or another page is shown. Instead of following every way a window can be hidden (its
// own hiding, a parent's, the whole program going to the tray), a timer stops at its first tick
// while its window is not visible, and starts again when the window next paints: a window that
// becomes visible again is always painted. That last tick is still handled, so what was left to
// it (a typed number taken into the profile) is done as before. While the window stays visible
// nothing changes: the timer ticks with its period as before.

#include <cstdint>
#include <vector>

namespace n640 {

class CShownTimers {
public:
    struct Timer {
        uintptr_t id = 0;
        uint32_t periodMs = 0;
        bool operator==(const Timer&) const = default;
    };

    // The timer is wanted from now on, with this period: the caller starts it at once.
    // Wanting a timer again only changes its period.
    void Want(uintptr_t id, uint32_t periodMs);
    // The timer is not wanted any more: true when it runs and the caller must stop it.
    bool Drop(uintptr_t id);

    enum class Tick {
        Deliver,  // the window is visible: its handler runs
        Stop,     // the window is hidden: the caller stops the timer, then handles this last tick
        Other,    // not one of these timers: handled as before
    };
    Tick Ticked(uintptr_t id, bool windowVisible);
    // The window paints: the wanted timers that were stopped, which the caller starts again.
    std::vector<Timer> Painted();

    bool Running(uintptr_t id) const;

private:
    struct Entry {
        Timer timer;
        bool running = false;
    };
    Entry* Find(uintptr_t id);
    std::vector<Entry> entries_;
};

} // namespace n640
