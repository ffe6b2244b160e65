#include "stats/DistanceSampler.h"

#include <optional>

namespace n640 {

void CDistanceSampler::Start(WindowRef target) {
    if (thread_.joinable()) return;
    stop_.Reset();
    thread_ = std::thread([this, target] { ThreadMain(target); });
}

void CDistanceSampler::Stop() {
    if (!thread_.joinable()) return;
    stop_.Set();
    thread_.join();
}

void CDistanceSampler::ThreadMain(WindowRef target) {
    // A pointer that has not moved adds nothing to the distance: only the first reading and the
    // ones that differ from the last one posted wake the page.
    std::optional<Point> posted;
    do {
        Point where{};
        if (!pointer_.ReadPointer(where) || where == posted) continue;
        if (poster_.Post(target, msg::StatsSample, SampleWParam(where), SampleLParam(where))) posted = where;
    } while (!stop_.WaitFor(interval_));
}

} // namespace n640
