/*
 * Decides once per run whether the window in front belongs to an elevated process while a profile
 * button performs a software function. The elevation answers come from the IProcessElevation given
 * to the notice.
 */
#include "app/ElevatedFront.h"

#include "functions/FunctionModel.h"
#include "functions/SoftwareFunctions.h"

namespace n640 {

bool UsesSoftwareFunctions(const ProfileImage& image) {
    for (const auto& input : kInputs) {
        if (SoftwareActionFor(input.nativeEvent, image).kind != SoftActionKind::None) return true;
    }
    return false;
}

bool CElevatedFrontNotice::OnForeground(uint32_t processId, bool softwareFunctionsReady) {
    if (said_ || !softwareFunctionsReady || processId == 0 || processId == ownProcess_) return false;
    // Asked at most once and cached. An elevated driver then stops here on every later call,
    // without asking about any process.
    if (selfElevated_ < 0) selfElevated_ = system_.SelfElevated() ? 1 : 0;
    if (selfElevated_ == 1) return false;
    switch (system_.ElevationOf(processId)) {
    case ElevationAnswer::Elevated:
    case ElevationAnswer::AccessDenied:
        said_ = true;
        return true;
    case ElevationAnswer::NotElevated:
    case ElevationAnswer::Unknown:
        return false;
    }
    return false;
}

} // namespace n640
