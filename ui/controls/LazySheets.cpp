/*
 * Answers each page event with a step by comparing the followed language, the language of the held
 * sheets and whether the page is shown.
 */
#include "ui/controls/LazySheets.h"

namespace n640 {

CLazySheets::Step CLazySheets::Decode() {
    if (!followed_ || decoded_ == followed_) return Step::None;
    decoded_ = followed_;
    return Step::Decode;
}

CLazySheets::Step CLazySheets::Release() {
    if (!decoded_) return Step::None;
    decoded_.reset();
    return Step::Release;
}

CLazySheets::Follow CLazySheets::FollowLanguage(bool chinese) {
    Follow f;
    f.changed = followed_ != chinese;
    followed_ = chinese;
    if (shown_) {
        f.step = Decode();
    } else if (decoded_ && decoded_ != followed_) {
        f.step = Release();
    }
    return f;
}

CLazySheets::Step CLazySheets::Show() {
    shown_ = true;
    return Decode();
}

CLazySheets::Step CLazySheets::ToTray() { return Release(); }

CLazySheets::Step CLazySheets::FromTray() { return shown_ ? Decode() : Step::None; }

} // namespace n640
