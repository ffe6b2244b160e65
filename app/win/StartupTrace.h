#pragma once
// A diagnostic of the start-up. With N640_STARTUP_TRACE=FILE in the environment, each marked
// step appends a line "MS STEP" to FILE, MS being the milliseconds since the system created the
// process (so the loading of the program and its libraries counts too). Without the variable
// nothing is written and a mark costs one test of a flag.
// scripts/bench-startup reads the marks "pauses" (the designed pauses up to the shown window, as
// measured: the device search's and the link's fixed waits) and "shown".

#include <atomic>
#include <cstdint>

#include "platform/Clock.h"

namespace n640::win {

// Marks one step; the first call reads the environment.
void StartupMark(const char* step);
// Marks one step with a value: "MS STEP VALUE".
void StartupMark(const char* step, uint64_t value);

// Forwards to a clock and adds up the time its Sleep calls really took, in milliseconds. Its
// Sleep may be called from several threads.
class CPauseMeter final : public IClock {
public:
    explicit CPauseMeter(IClock& inner) : inner_(inner) {}
    void Sleep(uint32_t ms) override;
    uint64_t TickMs() override { return inner_.TickMs(); }
    uint64_t PausedMs() const { return pausedUs_.load() / 1000; }

private:
    IClock& inner_;
    std::atomic<uint64_t> pausedUs_{0};
};

} // namespace n640::win
