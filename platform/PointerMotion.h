#pragma once
// Movements of the pointer as the mouse hook sees them, for a reader that sleeps while the pointer
// rests instead of looking at it on a timer.

namespace n640 {

class IPointerMotionListener {
public:
    virtual ~IPointerMotionListener() = default;
    // Whether movements are reported at all (false while the mouse hook is not in place): a reader
    // that is not told of movements must look for itself.
    virtual void MotionReported(bool on) = 0;
    // One movement, on the hook's thread. It runs for every movement of the desktop's pointer, so it
    // must return at once.
    virtual void PointerMoved() = 0;
};

} // namespace n640
