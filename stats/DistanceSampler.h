#pragma once
// The pointer's travel for the statistics: every half second while the pointer moves, a reading of
// its position; the travel is the sum of |dx| + |dy| between readings, in pixels.
//
// The sampler is a reader of the hook thread (IPointerReader): it reads on that thread's timer, on a
// grid of half seconds from its first reading. A reading that finds the pointer where the last one
// left it puts it to sleep (no timer) while the mouse hook reports movements; the hook's first
// movement sets its timer again, for the next time of its grid, so the readings, and the travel
// summed from them, are those of a sampler that never slept. Without the hook's reports it reads
// every half second.
//
// It outlives the statistics page, which takes the travel from it (TakeDistance) whenever it draws
// or saves its figures; the page may come and go while the sampler goes on counting.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/PointerMotion.h"
#include "ui/controls/Geometry.h"

namespace n640 {

// Where the pointer is, in screen coordinates (physical pixels on Windows).
class IPointerPosition {
public:
    virtual ~IPointerPosition() = default;
    // False when the position cannot be read; the reading then counts nothing.
    virtual bool ReadPointer(Point& where) = 0;
};

constexpr std::chrono::milliseconds kSampleInterval{500};

// |dx| + |dy| from a to b, wrapping like the counter it is added to. Screen coordinates of several
// monitors may be negative: the move is taken in 64 bits.
uint32_t TravelBetween(Point a, Point b);

class CDistanceSampler final : public IPointerReader {
public:
    // pointer must outlive the sampler.
    explicit CDistanceSampler(IPointerPosition& pointer, std::chrono::milliseconds interval = kSampleInterval)
        : pointer_(pointer), interval_(static_cast<uint64_t>(interval.count())) {}

    // ---- on the thread that runs the timer (the hook thread) ----
    // Reads the pointer and adds the move since the last reading; answers the next time of the grid,
    // or kAsleep when the pointer rests and movements are reported.
    uint64_t OnTimer(uint64_t nowMs, bool motionReported) override;
    // The first time of the grid not before nowMs.
    uint64_t OnMovement(uint64_t nowMs) override;

    // ---- from any thread ----
    // The travel since the last call (the first: since the first reading), in pixels; wraps at 2^32.
    uint32_t TakeDistance() { return travel_.exchange(0, std::memory_order_relaxed); }

private:
    IPointerPosition& pointer_;
    uint64_t interval_;
    // The timer's thread only.
    std::optional<Point> last_;
    std::optional<uint64_t> next_;  // the next time of the grid; none before the first reading
    std::atomic<uint32_t> travel_{0};
};

} // namespace n640
