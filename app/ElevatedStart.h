#pragma once
// Whether the driver may run at the level it was started at.
//
// Started "as administrator", the driver would load its menu library and start its updater and
// flashing tool from the per-user program folder, which any ordinary process of the user may
// change: a way up for whatever runs unelevated. Nothing the driver does needs elevation, so an
// elevated start hands over to a copy at the user's normal level, started by the desktop shell
// (which runs at that level), and ends. Where that cannot be done the driver says why and ends:
// it does not run elevated. When the shell itself runs elevated (user account control turned
// off), or no shell runs in the session, nothing runs at a lower level to start the copy, and
// the driver runs.

#include <string>
#include <string_view>
#include <vector>

#include "app/ElevatedFront.h"

namespace n640 {

// The command-line switch the handed-over copy carries: it never hands over again.
inline constexpr std::u16string_view kFromElevatedArgument = u"--from-elevated";

struct StartFacts {
    bool elevated = false;             // this process's token is elevated
    bool handedOver = false;           // this process is the copy an elevated start handed over to
    bool shellFound = false;           // the desktop shell runs in this session
    ElevationAnswer shellElevation = ElevationAnswer::Unknown;  // the shell process's token
};

struct StartDecision {
    enum Kind {
        Run,       // go on starting
        HandOver,  // start the copy through the shell, then end
        Refuse,    // say why (text) and end
    } kind = Run;
    std::u16string text;
};

StartDecision DecideStart(const StartFacts& facts);
// Removes the hand-over switch from the arguments; true when it was there.
bool TakeHandOverArgument(std::vector<std::u16string>& args);
// The arguments as one command line that the system's parser splits into the same arguments
// again (quotes where needed, backslashes before a quote doubled), with the hand-over switch
// last.
std::u16string HandOverCommandLine(const std::vector<std::u16string>& args);
// An elevated start whose hand-over the shell refused.
std::u16string HandOverFailedText();

} // namespace n640
