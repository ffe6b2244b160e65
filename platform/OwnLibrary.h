#pragma once
// The rule for the program's own libraries (MenuEx.dll): each is loaded by its full path in
// InstallDir, never by a bare name that the system would look for along PATH and in the current
// folder, where anyone could put a library of that name. A library that cannot be loaded is
// reported with its file and the call that failed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace n640 {

// The full path of an own library: InstallDir followed by the file name. Empty (nothing may be
// loaded) when InstallDir is not an absolute path, or the name is not a plain file name ending in
// ".dll" (no folder part, no drive, no "." or "..").
std::filesystem::path OwnLibraryPath(const std::filesystem::path& installDir, std::u16string_view fileName);

// "The program library C:\...\MenuEx.dll cannot be used: LoadLibraryExW failed (error 126)."
std::u16string LibraryFailureText(const std::filesystem::path& file, std::u16string_view call, uint32_t errorCode);

#if defined(_WIN32)
// Process start, before any library is loaded: libraries the system loads on its own are searched
// for in the system folder only, not in the current folder or along PATH.
void RestrictLibrarySearch();

// The one loader of the program's own libraries: loads fileName by OwnLibraryPath (its own
// dependencies from its folder and the system folder) and keeps it for the whole process.
struct OwnLibrary {
    void* module = nullptr;
    std::filesystem::path file;
    std::u16string failure;  // LibraryFailureText when module is null
};
OwnLibrary LoadOwnLibrary(const std::filesystem::path& installDir, std::u16string_view fileName);
// An entry point of a loaded library; null with *failure naming the file and the call when missing.
void* OwnLibraryEntry(const OwnLibrary& library, const char* name, std::u16string* failure);

// A function of a system library that only a rare action needs (the file dialogs, a sound), the
// library loaded by its full path in the system folder when first asked for: until then neither
// it nor what it pulls in (the printing stack behind the file dialogs) costs the program memory or
// start-up time. The library stays loaded. Null when the library or the function is missing.
void* SystemLibraryEntry(const wchar_t* fileName, const char* name);
#endif

} // namespace n640
