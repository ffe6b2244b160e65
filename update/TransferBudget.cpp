/*
 * Tracks one download's byte cap and single deadline. Take counts chunks against the cap without
 * overflowing. RemainingMs and CallTimeoutMs turn the deadline into time-outs that never read as 0
 * while a limit applies.
 */
#include "update/TransferBudget.h"

#include <algorithm>
#include <cstdint>

namespace n640 {

CTransferBudget::CTransferBudget(uint64_t maxBytes, uint32_t totalMs, Clock::time_point start)
    : maxBytes_(maxBytes), hasDeadline_(totalMs != 0), deadline_(start + std::chrono::milliseconds(totalMs)) {}

bool CTransferBudget::Allows(uint64_t announcedBytes) const { return maxBytes_ == 0 || announcedBytes <= maxBytes_; }

bool CTransferBudget::Take(uint64_t chunkBytes) {
    // Compares against the room left rather than received_ + chunkBytes, so a huge chunk cannot
    // wrap. After kCap - 10 bytes, Take(11) fails because 11 > 10.
    if (maxBytes_ != 0 && chunkBytes > maxBytes_ - received_) return false;
    received_ += chunkBytes;
    return true;
}

uint32_t CTransferBudget::RemainingMs(Clock::time_point now) const {
    if (!hasDeadline_) return kNoDeadline;
    if (now >= deadline_) return 0;
    // Rounds up, so 0.5 ms left becomes 1 and not 0. The clamp keeps the result between 1 and
    // kNoDeadline - 1, so it never reads as "passed" or "no deadline".
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
    return static_cast<uint32_t>(std::clamp<long long>(left, 1, kNoDeadline - 1));
}

int CTransferBudget::CallTimeoutMs(uint32_t ownMs, Clock::time_point now) const {
    uint32_t left = RemainingMs(now);
    // A passed deadline gives 1 ms here, so the call fails at once instead of getting 0, the
    // system's "no limit".
    if (left == 0) left = 1;
    const uint32_t ms = ownMs == 0 ? left : std::min(ownMs, left);
    // Reached only with no own limit and no deadline. Example: ownMs 10000 at 115000 ms of 120000
    // gives min(10000, 5000) = 5000.
    if (ms == kNoDeadline) return 0;
    return static_cast<int>(std::min<uint32_t>(ms, INT32_MAX));
}

bool CTransferBudget::Expired(Clock::time_point now) const { return hasDeadline_ && now >= deadline_; }

} // namespace n640
