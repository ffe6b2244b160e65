// The system's numbers that platform/Messages.h keeps for the portable code, held against the
// system's own headers.

#include <windows.h>

#include "platform/Messages.h"

namespace n640::msg {

static_assert(Close == WM_CLOSE);
static_assert(LeftDoubleClick == WM_LBUTTONDBLCLK);
static_assert(RightButtonUp == WM_RBUTTONUP);
static_assert(UserFirst == WM_USER);
static_assert(AppFirst == WM_APP);

} // namespace n640::msg
