#pragma once
#include <cstdint>

#include "platform/Messages.h"

namespace n640 {

// A window (or, in tests and the command-line tool, a queue) that numbered messages are
// posted to. On Windows this is an HWND.
using WindowRef = void*;

// Posting port: PostMessageW on Windows, a queue in tests and in the command-line tool.
class IPoster {
public:
    virtual ~IPoster() = default;
    virtual bool Post(WindowRef target, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

} // namespace n640
