/*
 * Fills an OPENFILENAMEW from the request and runs the given dialog function, or GetOpenFileNameW
 * looked up once from comdlg32.dll, returning the chosen path.
 */
#include "ui/controls/win/OpenFileDialog.h"

#include <algorithm>

#include "platform/OwnLibrary.h"
#include "ui/controls/win/Window.h"

namespace n640::win {

std::optional<std::u16string> ChooseFileToOpen(const OpenFileRequest& request, OpenDialogFunction dialog) {
    // The buffer starts zero-filled, so a copied name shorter than MAX_PATH is already
    // NUL-terminated.
    wchar_t file[MAX_PATH] = {};
    // A name that does not fit is not shown rather than cut.
    if (request.fileName.size() < MAX_PATH) std::copy(request.fileName.begin(), request.fileName.end(), file);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = request.owner;
    ofn.lpstrFilter = W(request.filter);
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = request.initialFolder.empty() ? nullptr : W(request.initialFolder);
    ofn.lpstrDefExt = request.defaultExtension.empty() ? nullptr : W(request.defaultExtension);
    ofn.Flags = request.flags | OFN_NOCHANGEDIR;
    // Looked up once, on the first call; if this lookup yields null, every call without a dialog
    // of its own returns nullopt.
    static const auto systemDialog = reinterpret_cast<OpenDialogFunction>(
        SystemLibraryEntry(L"comdlg32.dll", "GetOpenFileNameW"));
    const OpenDialogFunction open = dialog ? dialog : systemDialog;
    if (!open || !open(&ofn)) return std::nullopt;
    return U(file);
}

} // namespace n640::win
