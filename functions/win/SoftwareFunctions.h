#pragma once
// Windows side of the software functions: the sound and shell actions, and the main window's
// handler of msg::HookMouseEvent in one call.

#include <windows.h>

#include <memory>

#include "functions/SoftwareFunctions.h"

namespace n640 {

// PlaySoundW (asynchronous, from a file, silent when the file is gone) and ShellExecuteW "open"
// in the opened path's own folder, on the calling thread.
class CShellActions final : public IShellActions {
public:
    void PlaySoundFile(const std::u16string& path) override;
    void Open(const std::u16string& path) override;
};

// The system's actions on a worker thread of their own (with COM set up for the shell), so the
// window's thread never waits for a launch. Ending it waits for a launch in progress.
std::unique_ptr<IShellActions> MakeShellWorker();

// The main window's handler of msg::HookMouseEvent: msg::StatsMouseEvent to statsPage (none while it is null), then
// the software
// function of the input through shell.
void OnHookEvent(WPARAM wParam, LPARAM lParam, const ProfileImage& image, HWND statsPage, IShellActions& shell);

} // namespace n640
