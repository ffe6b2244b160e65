/*
 * Loads the program's own libraries by full path and system libraries from the system folder,
 * keeping a readable reason when a load or a lookup fails. LoadOwnLibrary fills an OwnLibrary with
 * the file, the module and a failure text. OwnLibraryEntry looks entries up in that result and
 * passes on the stored load failure when there is no module. RestrictLibrarySearch narrows the
 * search for libraries loaded afterwards.
 */
#include "platform/OwnLibrary.h"

#include <windows.h>

#include "platform/Text.h"

namespace n640 {

// With SetDefaultDllDirectories, later loads search only the system folder. When the call is
// absent, or present but failing, SetDllDirectoryW with an empty string is the fallback.
void RestrictLibrarySearch() {
    // Systems without the call (Windows 7 without its update) at least leave the current folder out.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    // Looked up at run time so the program still starts where kernel32 has no such export.
    const auto set = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

// An empty OwnLibraryPath result means the name was refused, and no load is tried. The file is
// still set to installDir joined with the name, so the failure text names it.
OwnLibrary LoadOwnLibrary(const std::filesystem::path& installDir, std::u16string_view fileName) {
    OwnLibrary library;
    library.file = OwnLibraryPath(installDir, fileName);
    if (library.file.empty()) {
        library.file = installDir / std::filesystem::path(std::u16string(fileName));
        library.failure = LibraryFailureText(library.file, u"OwnLibraryPath (not a full path)", ERROR_BAD_PATHNAME);
        return library;
    }
    // The flags limit the search for the library's dependencies to its own folder and the system
    // folder.
    library.module = LoadLibraryExW(library.file.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Systems that do not know the search flags refuse them with ERROR_INVALID_PARAMETER; a full
    // path is then loaded as it is.
    if (!library.module && GetLastError() == ERROR_INVALID_PARAMETER)
        library.module = LoadLibraryExW(library.file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library.module) library.failure = LibraryFailureText(library.file, u"LoadLibraryExW", GetLastError());
    return library;
}

// Only the first failure is written into a non-empty-checked string, so one string passed to
// several lookups keeps the earliest cause. Without a module, the load's failure is reported
// instead of a lookup failure.
void* OwnLibraryEntry(const OwnLibrary& library, const char* name, std::u16string* failure) {
    if (!library.module) {
        if (failure && failure->empty()) *failure = library.failure;
        return nullptr;
    }
    void* entry = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library.module), name));
    if (!entry && failure && failure->empty())
        *failure = LibraryFailureText(library.file, u"GetProcAddress (" + Ascii16(name) + u")", GetLastError());
    return entry;
}

// The path is built from GetSystemDirectoryW, so the current folder is never searched. A length of
// 0 (the call failed) or of MAX_PATH or more (the buffer is too small) gives nullptr.
void* SystemLibraryEntry(const wchar_t* fileName, const char* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\" + fileName;
    HMODULE module = LoadLibraryW(path.c_str());
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

} // namespace n640
