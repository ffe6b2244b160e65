#include "update/TransferBudget.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

using Clock = CTransferBudget::Clock;
using std::chrono::milliseconds;
const Clock::time_point kStart{};
constexpr uint64_t kCap = uint64_t{16} << 20;

TEST(TransferBudget, TheCapStopsTheChunkThatWouldPassIt) {
    CTransferBudget budget(kCap, 0, kStart);
    EXPECT_TRUE(budget.Allows(kCap));
    EXPECT_FALSE(budget.Allows(kCap + 1));
    EXPECT_TRUE(budget.Take(kCap - 16384));
    EXPECT_TRUE(budget.Take(16384));  // exactly the cap
    EXPECT_FALSE(budget.Take(1));     // one byte more is refused before it is written
    EXPECT_EQ(budget.Received(), kCap);

    CTransferBudget split(kCap, 0, kStart);
    EXPECT_TRUE(split.Take(kCap - 10));
    EXPECT_FALSE(split.Take(11));
    EXPECT_EQ(split.Received(), kCap - 10);
    EXPECT_FALSE(split.Take(UINT64_MAX));  // no overflow of the count

    CTransferBudget uncapped(0, 0, kStart);
    EXPECT_TRUE(uncapped.Allows(UINT64_MAX));
    EXPECT_TRUE(uncapped.Take(kCap * 4));
}

TEST(TransferBudget, EveryCallGetsWhatIsLeftOfOneDeadline) {
    CTransferBudget budget(kCap, 120000, kStart);
    EXPECT_EQ(budget.RemainingMs(kStart), 120000u);
    // A server that answers a little at a time does not restart the clock.
    EXPECT_EQ(budget.RemainingMs(kStart + milliseconds(119000)), 1000u);
    EXPECT_FALSE(budget.Expired(kStart + milliseconds(119999)));
    EXPECT_EQ(budget.RemainingMs(kStart + std::chrono::microseconds(119999500)), 1u);  // never 0 while ahead
    EXPECT_TRUE(budget.Expired(kStart + milliseconds(120000)));
    EXPECT_EQ(budget.RemainingMs(kStart + milliseconds(120000)), 0u);
    EXPECT_EQ(budget.RemainingMs(kStart + milliseconds(500000)), 0u);

    CTransferBudget endless(kCap, 0, kStart);
    EXPECT_FALSE(endless.Expired(kStart + std::chrono::hours(24)));
    EXPECT_EQ(endless.RemainingMs(kStart + std::chrono::hours(24)), CTransferBudget::kNoDeadline);
}

// A system call's time-out of 0 means "wait for ever": the deadline passing between the check
// before a call and the call itself must give the shortest limit, never 0.
TEST(TransferBudget, CallTimeoutsAreNeverTheSystemsNoLimit) {
    struct Case {
        const char* name;
        uint32_t totalMs;
        uint32_t ownMs;
        milliseconds at;
        int expected;
    };
    const Case cases[] = {
        {"own limit inside the deadline", 120000, 10000, milliseconds(0), 10000},
        {"deadline shorter than the own limit", 120000, 10000, milliseconds(115000), 5000},
        {"no own limit: what is left", 120000, 0, milliseconds(119000), 1000},
        {"deadline just passed, own limit", 120000, 10000, milliseconds(120000), 1},
        {"deadline long passed, no own limit", 120000, 0, milliseconds(500000), 1},
        {"no deadline, own limit", 0, 10000, milliseconds(0), 10000},
        {"neither limit", 0, 0, milliseconds(0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CTransferBudget budget(kCap, c.totalMs, kStart);
        EXPECT_EQ(budget.CallTimeoutMs(c.ownMs, kStart + c.at), c.expected);
    }
}

} // namespace
} // namespace n640
