#pragma once
// Which windows are disabled because a modal box or dialog is open over them.
//
// Modal loops nest: the progress dialog disables the main window, and a failure box opened over
// the same owner while the dialog still runs finds it disabled already. Each open records itself
// against its owner; the owner is enabled again only when the last of them closes, and only when
// it was one of them that disabled it (a window disabled for another reason, shut-down for one,
// stays disabled).

#include <map>

#include "platform/Poster.h"

namespace n640 {

class CModalOwners {
public:
    // The process's record, kept by the user-interface thread.
    static CModalOwners& Instance();

    // A modal loop starts over owner, which is enabled right now or not: true when the caller
    // must disable it.
    bool Open(WindowRef owner, bool enabledNow);
    // A modal loop over owner ends: true when the caller must enable it again.
    bool Close(WindowRef owner);
    // How many modal loops are open over owner.
    int Count(WindowRef owner) const;

private:
    struct Entry {
        int count = 0;
        bool disabledByUs = false;
    };
    std::map<WindowRef, Entry> owners_;
};

} // namespace n640
