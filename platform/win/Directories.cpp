/*
 * Finds the folder the program runs from and the folders it keeps data in on Windows. The two data
 * folders start from a system folder (local application data, or the temporary folder) and pass it
 * through WindowsDataDir, which settles the final path.
 */
#include "platform/Directories.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

namespace n640 {

std::filesystem::path ExecutableDir() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // When the path does not fit, the call fills the buffer and returns its size, so the loop
        // doubles the buffer (260, 520, 1040 characters) until n is smaller.
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            std::wstring full(buffer.data(), n);
            const size_t cut = full.find_last_of(L'\\');
            // A path with no backslash gives an empty folder.
            return std::filesystem::path(cut == std::wstring::npos ? std::wstring() : full.substr(0, cut));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path DefaultDataDir() {
    PWSTR base = nullptr;
    std::filesystem::path dir;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &base)) && base)
        dir = std::filesystem::path(WindowsDataDir(reinterpret_cast<const char16_t*>(base)));
    CoTaskMemFree(base);
    return dir;
}

std::filesystem::path LegacyDataDir() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // A result over MAX_PATH is the length the path would need, not a path that was written.
    if (n == 0 || n > MAX_PATH) return {};
    const std::u16string tempPath(reinterpret_cast<const char16_t*>(temp), n);
    return std::filesystem::path(WindowsDataDir(tempPath));
}

} // namespace n640
