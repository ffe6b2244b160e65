#include "update/TransferBudget.h"

#include <algorithm>

namespace n640 {

CTransferBudget::CTransferBudget(uint64_t maxBytes, uint32_t totalMs, Clock::time_point start)
    : maxBytes_(maxBytes), hasDeadline_(totalMs != 0), deadline_(start + std::chrono::milliseconds(totalMs)) {}

bool CTransferBudget::Allows(uint64_t announcedBytes) const { return maxBytes_ == 0 || announcedBytes <= maxBytes_; }

bool CTransferBudget::Take(uint64_t chunkBytes) {
    if (maxBytes_ != 0 && chunkBytes > maxBytes_ - received_) return false;
    received_ += chunkBytes;
    return true;
}

uint32_t CTransferBudget::RemainingMs(Clock::time_point now) const {
    if (!hasDeadline_) return kNoDeadline;
    if (now >= deadline_) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
    return static_cast<uint32_t>(std::clamp<long long>(left, 1, kNoDeadline - 1));
}

bool CTransferBudget::Expired(Clock::time_point now) const { return hasDeadline_ && now >= deadline_; }

} // namespace n640
