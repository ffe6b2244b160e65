#pragma once
// The macro page of the browser: the driver's macro page model over the workspace's library and
// profiles, with the browser's key events in place of the input hooks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/ProfileStore.h"
#include "edits/ProfileEdits.h"
#include "functions/HookState.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroPageModel.h"
#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "platform/Poster.h"

namespace n640 {

// The clock of the recorder: the browser gives the time of each key event.
class CEventClock final : public IClock {
public:
    void Sleep(uint32_t) override {}
    uint64_t TickMs() override { return now_; }
    void Set(uint64_t ms) { now_ = ms; }

private:
    uint64_t now_ = 1;
};

// Messages the model posts to its own page (the pads' key events), handed back in order.
class CPageQueue final : public IPoster {
public:
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    bool Post(WindowRef, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        queue_.push_back({message, wParam, lParam});
        return true;
    }
    std::vector<Message> Take() { return std::exchange(queue_, {}); }

private:
    std::vector<Message> queue_;
};

// Why a name typed for a macro was refused: "" when it was taken.
enum class MacroNameProblem { None, Length, ControlCharacter };

class CWebMacroPage {
public:
    CWebMacroPage(CMacroLibrary& library, CProfileStore& store, INotifier& notifier);

    CMacroPageModel& Model() { return model_; }
    // A key or mouse button from the page's recorder or key field, at the browser's time in ms.
    // code is a virtual-key code (the pads: 1 left, 2 right, 4 middle).
    void Key(uint32_t code, bool up, uint64_t timeMs);
    void Pad(MacroPad pad, bool down, uint64_t timeMs);
    void NewMacro(uint64_t timeMs);
    MacroNameProblem Rename(int index, std::u16string_view name);

    // Assigns the shown macro to an input of the active profile, as the function chooser does.
    WriteBackOutcome AssignShown(int input);

private:
    void Deliver();

    CMacroLibrary& library_;
    CProfileStore& store_;
    CEventClock clock_;
    CHookState hooks_;
    CPageQueue queue_;
    CMacroPageModel model_;
};

} // namespace n640
