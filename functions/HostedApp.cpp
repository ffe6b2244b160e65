/*
 * Finds the process a front window stands for by looking through an app frame's children; any
 * other window keeps its own process.
 */
#include "functions/HostedApp.h"

namespace n640 {

uint32_t ProcessInFront(std::u16string_view windowClass, uint32_t process, const std::vector<ChildWindowFacts>& children) {
    if (!IsAppFrame(windowClass)) return process;
    uint32_t otherProcess = 0;
    for (const ChildWindowFacts& child : children) {
        // A child whose process is zero or the frame's own never counts.
        if (child.process == 0 || child.process == process) continue;
        if (child.windowClass == kAppCoreWindowClass) return child.process;
        if (otherProcess == 0) otherProcess = child.process;
    }
    return otherProcess != 0 ? otherProcess : process;
}

} // namespace n640
