#pragma once
// Log-off and shut-down while an apply writes to the mouse.
//
// A run stopped half-way leaves the mouse with a mix of two profiles. So while the apply worker
// runs, the window holds the end of the session: the system shows the reason text to the user,
// the window's answer to "may the session end?" is no, and when the session ends all the same
// (the user chose to end it anyway) the window waits, for a bounded time, for the run to finish
// and then closes as on a normal exit. Once the worker has answered, the hold is released.

#include <cstdint>
#include <string>
#include <string_view>

namespace n640 {

// The system's hold on the end of the session, with the reason shown to the user.
class ISessionEndHold {
public:
    virtual ~ISessionEndHold() = default;
    virtual bool Hold(std::u16string_view reason) = 0;
    virtual void Release() = 0;
};

// The language key of the reason, and its text when the language file has none.
inline constexpr std::string_view kSessionApplyKey = "str_session_apply";
inline constexpr char16_t kSessionApplyDefault[] = u"Writing the profile to the mouse\u2026";

class CSessionEndGuard {
public:
    // The longest run (the profile with seven macros) waits some 13.4 s between its commands;
    // the wait at the session's end covers it with room for the writes themselves.
    static constexpr uint32_t kEndWaitMs = 20000;

    explicit CSessionEndGuard(ISessionEndHold& hold) : hold_(hold) {}

    // Whether an apply runs now (after a request was admitted, and after the worker's answer).
    // The hold follows it; reason is the text in the interface language (empty: the default).
    void Follow(bool applyRunning, std::u16string_view reason);
    bool Holding() const { return holding_; }

    // The answer to the system's question whether the session may end.
    bool MayEnd(bool applyRunning) const { return !applyRunning; }

    // The session ends (ending) or goes on after all (the question was answered no somewhere).
    struct EndPlan {
        bool waitForApply = false;  // wait up to waitMs for the worker's answer first
        uint32_t waitMs = 0;
        bool closeProgram = false;  // then close as on a normal exit, saving what it saves
    };
    // Once the session ends, nothing new may start: no apply, no automatic switch (the system
    // ends the process when the end message returns and would cut a new run half-way).
    EndPlan OnEnd(bool ending, bool applyRunning);
    bool MayStartApply() const { return !ended_; }

private:
    ISessionEndHold& hold_;
    bool holding_ = false;
    bool ended_ = false;
};

} // namespace n640
