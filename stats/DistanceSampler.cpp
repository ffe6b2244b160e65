#include "stats/DistanceSampler.h"

#include <cstdlib>

namespace n640 {

uint32_t TravelBetween(Point a, Point b) {
    const int64_t dx = static_cast<int64_t>(b.x) - a.x;
    const int64_t dy = static_cast<int64_t>(b.y) - a.y;
    return static_cast<uint32_t>(std::llabs(dx) + std::llabs(dy));
}

uint64_t CDistanceSampler::OnTimer(uint64_t nowMs, bool motionReported) {
    Point where{};
    const bool read = pointer_.ReadPointer(where);
    const bool atRest = read && where == last_;
    if (read && !atRest) {
        if (last_) travel_.fetch_add(TravelBetween(*last_, where), std::memory_order_relaxed);
        last_ = where;
    }
    // The grid starts at the first reading; a late timer (or a thread that was away) takes the
    // first time after now.
    uint64_t next = next_ ? *next_ : nowMs;
    if (next <= nowMs) next += ((nowMs - next) / interval_ + 1) * interval_;
    next_ = next;
    return atRest && motionReported ? kAsleep : next;
}

uint64_t CDistanceSampler::OnMovement(uint64_t nowMs) {
    uint64_t next = next_ ? *next_ : nowMs;
    if (next < nowMs) next += (nowMs - next + interval_ - 1) / interval_ * interval_;
    next_ = next;
    return next;
}

} // namespace n640
