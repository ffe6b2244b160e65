#include "stats/DistanceSampler.h"

#include <optional>

namespace n640 {

uint64_t CSystemSamplerWaits::NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void CSystemSamplerWaits::WaitUntil(uint64_t deadlineMs) {
    const std::chrono::steady_clock::time_point deadline{std::chrono::milliseconds(deadlineMs)};
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_until(lock, deadline, [this] { return woken_; });
    woken_ = false;
}

void CSystemSamplerWaits::WaitForWake() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return woken_; });
    woken_ = false;
}

void CSystemSamplerWaits::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    cv_.notify_all();
}

void CDistanceSampler::Start(WindowRef target) {
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this, target] { ThreadMain(target); });
}

void CDistanceSampler::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    waits_.Wake();
    thread_.join();
}

void CDistanceSampler::MotionReported(bool on) {
    if (reported_.exchange(on) == on) return;
    // A thread asleep at rest looks for itself again once nobody reports movements.
    waits_.Wake();
}

void CDistanceSampler::PointerMoved() {
    if (!armed_.exchange(false)) return;
    moved_ = true;
    waits_.Wake();
}

void CDistanceSampler::SleepAtRest() {
    while (!stop_ && !moved_ && reported_) waits_.WaitForWake();
}

void CDistanceSampler::ThreadMain(WindowRef target) {
    // A pointer that has not moved adds nothing to the distance: only the first reading and the
    // ones that differ from the last one posted wake the page.
    std::optional<Point> posted;
    uint64_t next = waits_.NowMs();
    while (!stop_) {
        // Armed before the reading: a movement right after it is not missed.
        moved_ = false;
        armed_ = true;
        Point where{};
        const bool read = pointer_.ReadPointer(where);
        bool atRest = read && where == posted;
        if (read && !atRest && poster_.Post(target, msg::StatsSample, SampleWParam(where), SampleLParam(where)))
            posted = where;
        next += interval_;
        if (atRest && reported_) {
            SleepAtRest();
            if (stop_) break;
            // Back on the grid: the first of its times not before the movement.
            const uint64_t now = waits_.NowMs();
            if (now > next) next += (now - next + interval_ - 1) / interval_ * interval_;
        }
        armed_ = false;
        while (!stop_ && waits_.NowMs() < next) waits_.WaitUntil(next);
    }
    armed_ = false;
}

} // namespace n640
