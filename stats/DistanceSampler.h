#pragma once
// The statistics page's sampling thread: every half second it reads the pointer position and,
// when the pointer has moved since the last sample (or for the first reading), posts it to the
// page as msg::StatsSample, both coordinates in the one message (wParam x, lParam y), so a sample
// never mixes two readings. The page stops and joins it when it ends.
//
// While movements are reported (the mouse hook calls PointerMoved), a reading that finds the
// pointer where the last sample left it puts the thread to sleep until the next movement instead of
// the next half second; it then takes its next reading at the next half second of its own grid, so
// the samples, and the distance summed from them, are those of a thread that never slept.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/PointerMotion.h"
#include "platform/Poster.h"
#include "ui/controls/Geometry.h"

namespace n640 {

// Where the pointer is, in screen coordinates (GetCursorPos on Windows).
class IPointerPosition {
public:
    virtual ~IPointerPosition() = default;
    // False when the position cannot be read; nothing is posted then.
    virtual bool ReadPointer(Point& where) = 0;
};

// The sampling thread's clock and its one way of waiting. Wake ends the wait in progress (or the
// next one, when none is in progress); a wait may also end for no reason, and the thread then
// looks again at what it waits for.
class ISamplerWaits {
public:
    virtual ~ISamplerWaits() = default;
    // Milliseconds of a steady clock.
    virtual uint64_t NowMs() = 0;
    // Until NowMs() >= deadlineMs or a wake.
    virtual void WaitUntil(uint64_t deadlineMs) = 0;
    // Until a wake, however long.
    virtual void WaitForWake() = 0;
    // From any thread.
    virtual void Wake() = 0;
};

// The steady clock and a condition variable.
class CSystemSamplerWaits final : public ISamplerWaits {
public:
    uint64_t NowMs() override;
    void WaitUntil(uint64_t deadlineMs) override;
    void WaitForWake() override;
    void Wake() override;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
};

constexpr std::chrono::milliseconds kSampleInterval{500};

// The coordinates carried by a sample message.
inline uintptr_t SampleWParam(Point p) { return static_cast<uintptr_t>(static_cast<intptr_t>(p.x)); }
inline intptr_t SampleLParam(Point p) { return static_cast<intptr_t>(p.y); }
inline Point SamplePoint(uintptr_t wParam, intptr_t lParam) {
    return {static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam)};
}

class CDistanceSampler final : public IPointerMotionListener {
public:
    // pointer, poster and waits must outlive the sampler; without waits it uses its own system ones.
    CDistanceSampler(IPointerPosition& pointer, IPoster& poster, std::chrono::milliseconds interval = kSampleInterval,
                     ISamplerWaits* waits = nullptr)
        : pointer_(pointer), poster_(poster), interval_(static_cast<uint64_t>(interval.count())),
          waits_(waits != nullptr ? *waits : systemWaits_) {}
    ~CDistanceSampler() override { Stop(); }
    CDistanceSampler(const CDistanceSampler&) = delete;
    CDistanceSampler& operator=(const CDistanceSampler&) = delete;

    // Starts sampling for target; does nothing while already running.
    void Start(WindowRef target);
    // Wakes the thread from its wait and joins it; no message is posted after Stop returns.
    void Stop();
    bool Running() const { return thread_.joinable(); }

    // Off at first: the thread reads every interval whether the pointer moves or not.
    void MotionReported(bool on) override;
    // Wakes a thread asleep at rest; otherwise only an atomic exchange.
    void PointerMoved() override;

private:
    void ThreadMain(WindowRef target);
    // Until the pointer moves, the reports stop or the sampler stops.
    void SleepAtRest();

    IPointerPosition& pointer_;
    IPoster& poster_;
    uint64_t interval_;
    CSystemSamplerWaits systemWaits_;
    ISamplerWaits& waits_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> reported_{false};
    std::atomic<bool> armed_{false};  // a movement now is to wake the thread
    std::atomic<bool> moved_{false};  // a movement came since the thread armed
    std::thread thread_;
};

} // namespace n640
