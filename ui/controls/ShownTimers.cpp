/*
 * Keeps the wanted timers in a vector, each with its id, its period and whether it currently runs,
 * and tells the caller when to start or stop the real timers. Want adds an entry or restarts one.
 * Ticked stops an entry on a tick while its window is hidden. Painted returns every stopped entry
 * and marks it running again. Drop removes an entry. Each lookup is a linear search by id.
 */
#include "ui/controls/ShownTimers.h"

#include <algorithm>

namespace n640 {

CShownTimers::Entry* CShownTimers::Find(uintptr_t id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.timer.id == id; });
    return it == entries_.end() ? nullptr : &*it;
}

void CShownTimers::Want(uintptr_t id, uint32_t periodMs) {
    // A repeated id updates the existing entry instead of adding a second one, so there is at most
    // one entry per id.
    if (Entry* e = Find(id)) {
        e->timer.periodMs = periodMs;
        e->running = true;
        return;
    }
    entries_.push_back({{id, periodMs}, true});
}

bool CShownTimers::Drop(uintptr_t id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.timer.id == id; });
    if (it == entries_.end()) return false;
    const bool running = it->running;
    entries_.erase(it);
    return running;
}

CShownTimers::Tick CShownTimers::Ticked(uintptr_t id, bool windowVisible) {
    Entry* e = Find(id);
    if (!e) return Tick::Other;
    if (windowVisible) {
        // A tick of a timer that was stopped can still be queued: it runs only while shown.
        e->running = true;
        return Tick::Deliver;
    }
    e->running = false;
    return Tick::Stop;
}

std::vector<CShownTimers::Timer> CShownTimers::Painted() {
    std::vector<Timer> start;
    for (Entry& e : entries_) {
        if (e.running) continue;
        e.running = true;
        start.push_back(e.timer);
    }
    return start;
}

bool CShownTimers::Running(uintptr_t id) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.timer.id == id; });
    return it != entries_.end() && it->running;
}

} // namespace n640
