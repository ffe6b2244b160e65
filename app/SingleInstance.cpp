#include "app/SingleInstance.h"

namespace n640 {

// Decides from the result of creating a named mutex whether another copy runs.
bool AnotherCopyRuns(bool gotHandle, uint32_t lastError) {
    if (gotHandle) return lastError == kErrorAlreadyExists;
    return lastError == kErrorAccessDenied;
}

} // namespace n640
