#include "functions/win/SoftwareFunctions.h"

#include <mmsystem.h>
#include <objbase.h>
#include <shellapi.h>

#include "functions/ShellWorker.h"
#include "platform/OwnLibrary.h"

namespace n640 {

namespace {

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

class CWindowPoster final : public IPoster {
public:
    bool Post(WindowRef target, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        return PostMessageW(static_cast<HWND>(target), message, wParam, lParam) != FALSE;
    }
};

} // namespace

void CShellActions::PlaySoundFile(const std::u16string& path) {
    // The sound library is loaded with the first sound (see SystemLibraryEntry).
    static const auto play = reinterpret_cast<decltype(&PlaySoundW)>(SystemLibraryEntry(L"winmm.dll", "PlaySoundW"));
    // A file that is gone plays nothing, not the system's default sound.
    if (play) play(W(path), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

void CShellActions::Open(const std::u16string& path) {
    // The path is the file to open, never a command line: no interpreter sees it. It starts in
    // its own folder, not in ours (the system folder when started at log-on).
    const std::u16string folder = WorkingFolderOf(path);
    // The shell's handlers want a single-threaded apartment, and such an apartment must answer the
    // messages sent to it (a program broadcasting a setting change waits for every one of them).
    // The worker waits for its next action without answering any, so it is an apartment only
    // while it opens something.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ShellExecuteW(nullptr, L"open", W(path), nullptr, folder.empty() ? nullptr : W(folder), SW_SHOWNORMAL);
    if (SUCCEEDED(com)) CoUninitialize();
}

namespace {

// The worker and the system's actions it performs, owned together.
class COwnedShellWorker final : public IShellActions {
public:
    COwnedShellWorker() : worker_(system_, nullptr) {}
    void PlaySoundFile(const std::u16string& path) override { worker_.PlaySoundFile(path); }
    void Open(const std::u16string& path) override { worker_.Open(path); }

private:
    CShellActions system_;
    CShellWorker worker_;
};

} // namespace

std::unique_ptr<IShellActions> MakeShellWorker() { return std::make_unique<COwnedShellWorker>(); }

void OnHookEvent(WPARAM wParam, LPARAM lParam, const ProfileImage& image, HWND statsPage, IShellActions& shell) {
    CWindowPoster poster;
    OnHookEvent(static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam), image, poster, statsPage, shell);
}

} // namespace n640
