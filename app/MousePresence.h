#pragma once
// How the driver follows its mouse coming and going while it runs.
//
// The program stays in the tray without its mouse: a mouse missing at start, a removal, a hub or
// dock that resets, a sleep that re-enumerates the USB devices. Without the mouse the link is
// closed and the input hooks are removed (the software functions have nothing to act for); when
// the mouse arrives it is opened again, its firmware version is read and the hooks come back. The
// window only forwards the system's notices here and carries out the actions each one returns,
// in the order the fields are listed.

#include "app/MainWindowModel.h"

namespace n640 {

class CMousePresence {
public:
    enum class State {
        Absent,     // no mouse: link closed, no hooks
        Opening,    // an arrival (or a resume) is being followed up by open attempts
        Connected,  // link open, hooks installed
    };
    enum class Notice { None, Missing, Found };

    struct Actions {
        bool stopRetry = false;      // no further open attempt is due
        bool removeHooks = false;
        bool closeLink = false;
        bool readFirmware = false;   // into the support page
        bool installHooks = false;   // with the main window as their target
        // The first time in this run the mouse was opened: start the apply worker and what else a
        // start with the mouse starts.
        bool firstConnection = false;
        bool retryLater = false;     // one more attempt after CArrivalRetry::kPeriodMs
        Notice notice = Notice::None;
        bool tryOpen = false;        // make an open attempt now and report it to OnAttempt
        // Ask the link whether it still answers, off the window's thread (a dead link may take its
        // time-outs), and report the answer to OnLinkCheck.
        bool checkLink = false;
    };

    State Current() const { return state_; }
    // A link close that waits for the running apply to end (its writes must not meet a close).
    bool CloseAfterApply() const { return closeAfterApply_; }

    // The device search at start found the mouse (the start-up opened everything itself) or did
    // not (the program stays in the tray with the "cannot be found" notice).
    Actions StartFound();
    Actions StartMissing();

    // The mouse's device-interface notices. A composite mouse announces each of its interfaces:
    // repeated notices change nothing.
    // An arrival while an apply runs is opened only after the apply's answer: the open would
    // wait for the worker's command and replace the link under it.
    Actions OnArrival(bool applyRunning = false);
    Actions OnRemoval(bool applyRunning);
    // A turn of the open attempts (after tryOpen or the retry timer): while an apply runs the
    // turn is skipped, since the user-interface thread must never wait for the link.
    Actions OnTurn(bool applyRunning);
    Actions OnAttempt(bool opened);
    // The system resumed from sleep. A connected mouse is asked whether its link still answers
    // (checkLink; never while an apply runs): a dead link is closed and reopened quietly, as no
    // removal notice may have come. Without the mouse a quiet search runs: it only speaks when it
    // finds the mouse.
    Actions OnResume(bool applyRunning);
    // The link's answer to checkLink. An answer that comes after the mouse went (or after an open
    // that replaced the link it was asked on), or while an apply runs, changes nothing.
    Actions OnLinkCheck(bool answered, bool applyRunning);
    // The apply worker answered (success or failure): a close held back for it happens now, and
    // an open attempt held back for it is made.
    Actions OnApplyEnded();

private:
    Actions BeginOpening(bool announceFound, bool announceGiveUp, bool applyRunning = false);

    State state_ = State::Absent;
    CArrivalRetry retry_;
    bool announceFound_ = true;
    bool announceGiveUp_ = true;
    bool closeAfterApply_ = false;
    bool openAfterApply_ = false;
    bool everConnected_ = false;
    // A resume found the link dead and reopens it quietly; the removal and arrival that follow when
    // the system enumerates the USB devices again belong to that reopen and stay quiet too.
    bool quietReopen_ = false;
    bool checkPending_ = false;  // checkLink was asked for on the link now open
};

} // namespace n640
