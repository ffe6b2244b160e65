#include "app/SingleInstance.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

TEST(SingleInstance, TheMutexAnswerDecides) {
    struct Case {
        bool gotHandle;
        uint32_t lastError;
        bool another;
    };
    const Case cases[] = {
        {true, 0, false},                     // made it: the first copy
        {true, kErrorAlreadyExists, true},    // opened the first copy's mutex
        {false, kErrorAccessDenied, true},    // the first copy runs elevated (or this one does)
        {false, 6, false},                    // ERROR_INVALID_HANDLE: the name is taken by no mutex
        {false, 0, false},
        {true, kErrorAccessDenied, false},    // a stale error beside a handle means nothing
        {false, kErrorAlreadyExists, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnotherCopyRuns(c.gotHandle, c.lastError), c.another) << c.gotHandle << " " << c.lastError;
    }
}

} // namespace
} // namespace n640
