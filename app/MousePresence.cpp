/*
 * Implements the presence state machine: each notice moves state_ between Absent, Opening and
 * Connected and returns an Actions record for the window to carry out. Every Opening starts in
 * BeginOpening, after which OnTurn and OnAttempt drive the attempts until an open or a give-up.
 * Work that a running apply must not meet waits in closeAfterApply_ or openAfterApply_ until
 * OnApplyEnded.
 */
#include "app/MousePresence.h"

namespace n640 {

CMousePresence::Actions CMousePresence::StartFound() {
    state_ = State::Connected;
    everConnected_ = true;
    return {};
}

CMousePresence::Actions CMousePresence::StartMissing() {
    state_ = State::Absent;
    Actions a;
    a.notice = Notice::Missing;
    return a;
}

// With an apply running no attempt is made now; openAfterApply_ keeps it for OnApplyEnded.
CMousePresence::Actions CMousePresence::BeginOpening(bool announceFound, bool announceGiveUp, bool applyRunning) {
    state_ = State::Opening;
    announceFound_ = announceFound;
    announceGiveUp_ = announceGiveUp;
    retry_.Begin();
    Actions a;
    a.tryOpen = !applyRunning;
    openAfterApply_ = applyRunning;
    return a;
}

CMousePresence::Actions CMousePresence::OnArrival(bool applyRunning) {
    // Repeat notices from the mouse's other interfaces find it Opening or Connected and are
    // dropped; quietReopen_ keeps the arrival after a resume's reopen from announcing Found.
    if (state_ != State::Absent) return {};
    return BeginOpening(!quietReopen_, true, applyRunning);
}

CMousePresence::Actions CMousePresence::OnRemoval(bool applyRunning) {
    Actions a;
    // A link check asked before this removal would answer for a link that is now gone.
    checkPending_ = false;
    switch (state_) {
    case State::Absent:
        return a;
    case State::Opening:
        // Announced and gone again before it could be opened: nothing was said about it yet.
        retry_ = CArrivalRetry();
        // quietReopen_ stays set here, so the arrival that follows a resume's reopen stays quiet
        // as well.
        state_ = State::Absent;
        openAfterApply_ = false;
        a.stopRetry = true;
        a.closeLink = !applyRunning;
        closeAfterApply_ = applyRunning;
        return a;
    case State::Connected:
        state_ = State::Absent;
        quietReopen_ = false;
        a.removeHooks = true;
        a.closeLink = !applyRunning;
        closeAfterApply_ = applyRunning;
        a.notice = Notice::Missing;
        return a;
    }
    return a;
}

CMousePresence::Actions CMousePresence::OnTurn(bool applyRunning) {
    Actions a;
    if (state_ != State::Opening || !retry_.Active()) return a;
    if (retry_.MayTry(applyRunning)) {
        a.tryOpen = true;
    } else {
        a.retryLater = true;
    }
    return a;
}

CMousePresence::Actions CMousePresence::OnAttempt(bool opened) {
    Actions a;
    if (state_ != State::Opening) return a;
    switch (retry_.OnAttempt(opened)) {
    case CArrivalRetry::Step::TryAgain:
        a.retryLater = true;
        return a;
    case CArrivalRetry::Step::Opened:
        state_ = State::Connected;
        closeAfterApply_ = false;  // the open replaced the old link
        quietReopen_ = false;
        a.stopRetry = true;
        a.readFirmware = true;
        a.installHooks = true;
        a.firstConnection = !everConnected_;
        everConnected_ = true;
        if (announceFound_) a.notice = Notice::Found;
        return a;
    case CArrivalRetry::Step::GiveUp:
        state_ = State::Absent;
        quietReopen_ = false;
        a.stopRetry = true;
        if (announceGiveUp_) a.notice = Notice::Missing;
        return a;
    }
    return a;
}

CMousePresence::Actions CMousePresence::OnResume(bool applyRunning) {
    switch (state_) {
    case State::Opening:
        return {};
    case State::Absent:
        return BeginOpening(true, false);
    case State::Connected: {
        // A run in progress finds out by itself: its writes fail and it reports the failure.
        if (applyRunning) return {};
        checkPending_ = true;
        Actions a;
        a.checkLink = true;
        return a;
    }
    }
    return {};
}

CMousePresence::Actions CMousePresence::OnLinkCheck(bool answered, bool applyRunning) {
    const bool pending = checkPending_;
    checkPending_ = false;
    // Each asked check is used once; an unasked or late answer, a running apply or a live link
    // changes nothing.
    if (!pending || state_ != State::Connected || applyRunning || answered) return {};
    // The reopen announces no Found but does announce a give-up, since the mouse was there.
    Actions a = BeginOpening(false, true);
    quietReopen_ = true;
    a.removeHooks = true;
    a.closeLink = true;
    return a;
}

CMousePresence::Actions CMousePresence::OnApplyEnded() {
    Actions a;
    if (closeAfterApply_) {
        closeAfterApply_ = false;
        // The held close runs only while the mouse is not Connected, so a newly opened link is
        // never closed.
        if (state_ != State::Connected) a.closeLink = true;
    }
    if (openAfterApply_) {
        openAfterApply_ = false;
        // The held attempt is made only if the mouse is still being opened.
        if (state_ == State::Opening) a.tryOpen = true;
    }
    return a;
}

} // namespace n640
