#pragma once
// What the main window does with a mouse event the input hook reports (msg::HookMouseEvent): hand a copy
// to the statistics page, then perform the software function of the input the event belongs to.
//
// The decision is portable; playing a sound and opening a path go through IShellActions, whose
// Windows implementation is in win/SoftwareFunctions.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ProfileImage.h"
#include "config/SoftwareAction.h"
#include "platform/Poster.h"

namespace n640 {

// The input whose native event code is `code` (0x207 middle, 0x204 right, 0x2020B forward,
// 0x1020B back, 0x20A01 wheel up, 0x20A00 wheel down), or -1. The left button's 0x201 gives -1:
// a software function on the left button swallows the button and performs nothing.
int InputOfEvent(uint32_t code);

// The folder a program, file or folder opened from path starts in: the folder that holds it, so
// a program started at log-on finds the files beside it instead of working in the system folder.
// path may be wrapped in double quotes (QuoteIfBlank). Only a full path names such a folder
// ("C:\dir\x.exe", "\\server\share\x.exe"; '/' counts as '\'); anything else (a bare
// name the shell looks up, a drive-relative path, a URL, a share's root) gives "".
std::u16string WorkingFolderOf(std::u16string_view path);

// The action for a reported event under the given profile: nothing unless the event belongs to an
// input of type 19 with a non-empty softPath and a known softKind.
SoftAction SoftwareActionFor(uint32_t code, const ProfileImage& image);

// Playing a sound file and opening a program, file or folder. Failures are not reported.
class IShellActions {
public:
    virtual ~IShellActions() = default;
    // Plays the file asynchronously.
    virtual void PlaySoundFile(const std::u16string& path) = 0;
    // Opens the path with the shell verb "open": no parameters, started in WorkingFolderOf(path),
    // shown normally. Never through a command interpreter.
    virtual void Open(const std::u16string& path) = 0;
};

// The main window's handler of msg::HookMouseEvent, whole: posts msg::StatsMouseEvent with the same wParam and lParam
// to
// statsPage (nothing when it is null, i.e. until the statistics page exists), then performs the
// software function of the input concerned through shell.
void OnHookEvent(uintptr_t wParam, intptr_t lParam, const ProfileImage& image, IPoster& poster, WindowRef statsPage,
                 IShellActions& shell);

} // namespace n640
