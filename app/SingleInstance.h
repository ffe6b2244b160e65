#pragma once
// Whether another copy of the driver runs, from the answer the system gave to creating the
// program's named mutex.

#include <cstdint>

namespace n640 {

inline constexpr uint32_t kErrorAccessDenied = 5;      // ERROR_ACCESS_DENIED
inline constexpr uint32_t kErrorAlreadyExists = 183;   // ERROR_ALREADY_EXISTS

// gotHandle: the call returned a handle; lastError: the system's last error right after it.
// The mutex exists when the call opened it (ERROR_ALREADY_EXISTS) and also when the copy that
// made it runs at another integrity level, whose mutex this one may not open: the call then
// fails with ERROR_ACCESS_DENIED. Any other failure says nothing about another copy, and the
// program runs rather than never starting.
bool AnotherCopyRuns(bool gotHandle, uint32_t lastError);

} // namespace n640
