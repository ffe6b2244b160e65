#pragma once
// Telling the user once that the window in front runs as administrator.
//
// The system hands input meant for a window of a process with a higher integrity level (one
// started "as administrator") to that window before any low-level hook of an ordinary process
// sees it. The mouse's buttons with a software function then do nothing at all in that window,
// with no sign why. So the driver looks at each new window in front and, the first time in a run
// that it belongs to an elevated process while a software function is set, says so in the tray
// balloon.
//
// The check runs when the window in front changes, not when such a button is pressed: with an
// elevated window in front the press never reaches the driver's hook, so a check at the press
// would never run in the one case it is for.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/ProfileImage.h"

namespace n640 {

// What a process's token says about its elevation.
enum class ElevationAnswer {
    Elevated,
    NotElevated,
    // The process or its token may not be opened: a process of a higher integrity level refuses
    // an ordinary one; counts as elevated.
    AccessDenied,
    Unknown,  // gone, or another failure
};

// The system's answers about processes.
class IProcessElevation {
public:
    virtual ~IProcessElevation() = default;
    // Whether this program itself runs elevated (its hooks then reach elevated windows).
    virtual bool SelfElevated() = 0;
    virtual ElevationAnswer ElevationOf(uint32_t processId) = 0;
};

// The language key of the balloon's text, and the text when the language file has none.
inline constexpr std::string_view kElevatedFrontKey = "str_elevated_front";
inline constexpr char16_t kElevatedFrontDefault[] =
    u"The window in front runs as administrator: the mouse's program buttons cannot reach it.";

// True when a button of the profile performs a software function when pressed.
bool UsesSoftwareFunctions(const ProfileImage& image);

class CElevatedFrontNotice {
public:
    explicit CElevatedFrontNotice(IProcessElevation& system, uint32_t ownProcessId)
        : system_(system), ownProcess_(ownProcessId) {}

    // The window in front now belongs to processId (0: none). softwareFunctionsReady: the hooks
    // are in place and a button performs a software function. True: show the notice now; it is
    // never asked for again in this run.
    bool OnForeground(uint32_t processId, bool softwareFunctionsReady);
    // Whether looking at the window in front can still lead anywhere.
    bool Watching() const { return !said_ && selfElevated_ != 1; }

private:
    IProcessElevation& system_;
    uint32_t ownProcess_;
    bool said_ = false;
    int selfElevated_ = -1;  // -1: not asked yet
};

} // namespace n640
