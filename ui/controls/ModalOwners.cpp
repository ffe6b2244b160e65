/*
 * Counts nested modal loops per owner window. Open records one and says whether to disable the
 * owner; Close drops one and, at zero, erases the entry and says whether to re-enable it.
 */
#include "ui/controls/ModalOwners.h"

namespace n640 {

CModalOwners& CModalOwners::Instance() {
    static CModalOwners owners;
    return owners;
}

bool CModalOwners::Open(WindowRef owner, bool enabledNow) {
    if (owner == nullptr) return false;
    Entry& e = owners_[owner];
    // Only the first open records whether the owner was enabled, and so whether these loops
    // disabled it.
    if (e.count++ == 0) e.disabledByUs = enabledNow;
    return e.count == 1 && enabledNow;
}

bool CModalOwners::Close(WindowRef owner) {
    const auto it = owners_.find(owner);
    if (it == owners_.end()) return false;
    if (--it->second.count > 0) return false;
    const bool enable = it->second.disabledByUs;
    owners_.erase(it);
    return enable;
}

int CModalOwners::Count(WindowRef owner) const {
    const auto it = owners_.find(owner);
    return it == owners_.end() ? 0 : it->second.count;
}

} // namespace n640
