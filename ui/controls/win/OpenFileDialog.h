#pragma once
// The system's Open dialog, as the driver's windows ask for a file.

#include <windows.h>
#include <commdlg.h>

#include <optional>
#include <string>

namespace n640::win {

struct OpenFileRequest {
    HWND owner = nullptr;
    std::u16string filter;            // name NUL pattern NUL pairs, as the dialog takes them
    DWORD flags = OFN_HIDEREADONLY;   // OFN_* flags
    std::u16string initialFolder;     // empty: the system's choice
    std::u16string fileName;          // shown in the name box at first (shorter than MAX_PATH)
    std::u16string defaultExtension;  // without the dot; empty: none added
};

// The system's dialog function (GetOpenFileNameW); tests pass their own.
using OpenDialogFunction = BOOL(WINAPI*)(LPOPENFILENAMEW);

// The chosen file's path; nullopt when the dialog was cancelled or failed. The dialog never changes
// the process's current folder (OFN_NOCHANGEDIR, whatever the request's flags): a folder the user
// browsed to, on a USB stick or a share, would otherwise stay "in use" while the driver runs.
std::optional<std::u16string> ChooseFileToOpen(const OpenFileRequest& request, OpenDialogFunction dialog = nullptr);

} // namespace n640::win
