#pragma once
// A reader of the pointer that the hook thread runs: its timer is a timer of that thread, and the
// mouse hook, which runs on the same thread, wakes it from its sleep at the first movement. A reader
// that needs the pointer only while it moves thus costs no thread of its own and no wake while the
// pointer rests.

#include <cstdint>

namespace n640 {

class IPointerReader {
public:
    // The answer of a reader that waits for the next movement instead of a time.
    static constexpr uint64_t kAsleep = UINT64_MAX;

    virtual ~IPointerReader() = default;
    // Every call runs on the hook thread; nowMs is that thread's steady clock in milliseconds.
    // OnTimer: the reader's first call on a thread, and each time the time it asked for has come.
    // motionReported says whether the mouse hook is in place: without it no movement is reported,
    // and a reader that answered kAsleep would never be woken. Returns when it is to be called next,
    // or kAsleep.
    virtual uint64_t OnTimer(uint64_t nowMs, bool motionReported) = 0;
    // After the answer kAsleep: the mouse hook saw the pointer move, or stopped reporting movements.
    // It runs inside the hook's procedure, so it must return at once (and the pointer has not yet
    // reached where the movement takes it). Returns when OnTimer is to be called next.
    virtual uint64_t OnMovement(uint64_t nowMs) = 0;
};

} // namespace n640
