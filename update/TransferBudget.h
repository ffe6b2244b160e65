#pragma once
// The limits of one download while it runs: a cap on the bytes taken, checked for each chunk
// before it is written anywhere, and one deadline for the whole transfer counted from its start,
// which every blocking call of the transfer gets as its own time-out.

#include <chrono>
#include <cstdint>

namespace n640 {

class CTransferBudget {
public:
    using Clock = std::chrono::steady_clock;
    // maxBytes 0: no cap; totalMs 0: no deadline.
    CTransferBudget(uint64_t maxBytes, uint32_t totalMs, Clock::time_point start);

    // Whether an answer that announces this length may be read at all.
    bool Allows(uint64_t announcedBytes) const;
    // Counts a chunk that arrived; false (and nothing counted) when it would pass the cap.
    bool Take(uint64_t chunkBytes);
    uint64_t Received() const { return received_; }

    // The time a blocking call may still take: the rest of the deadline, at least 1 ms while it
    // lies ahead (a time-out of 0 means "none" to the system), 0 once it has passed, and
    // kNoDeadline without one.
    static constexpr uint32_t kNoDeadline = UINT32_MAX;
    uint32_t RemainingMs(Clock::time_point now) const;
    bool Expired(Clock::time_point now) const;
    // The time-out of one blocking system call, for a system where 0 means "no limit": its own
    // limit (ownMs, 0: none of its own), never beyond what is left of the deadline, and never 0
    // while either limit applies: once the deadline has passed the call gets 1 ms and fails at
    // once. 0 only when there is neither a deadline nor a limit of its own.
    int CallTimeoutMs(uint32_t ownMs, Clock::time_point now) const;

private:
    uint64_t maxBytes_;
    bool hasDeadline_;
    Clock::time_point deadline_;
    uint64_t received_ = 0;
};

} // namespace n640
