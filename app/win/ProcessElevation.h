#pragma once
// The system's answers about process elevation: the process token's TokenElevation.

#include <windows.h>

#include "app/ElevatedFront.h"

namespace n640::win {

// OpenProcess and the process token's TokenElevation.
class CWinProcessElevation final : public IProcessElevation {
public:
    bool SelfElevated() override;
    ElevationAnswer ElevationOf(uint32_t processId) override;
};

} // namespace n640::win
