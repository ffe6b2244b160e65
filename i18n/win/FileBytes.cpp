/*
 * Reads a whole disk file into a byte string through the Win32 file API, mapping system error
 * codes to a PortError kind and message. The filesystem-path overload copies the native wide path
 * unit by unit into a u16string and calls the UTF-16 overload. Every failure leaves bytes empty.
 */
#include "i18n/FileBytes.h"

#include <windows.h>

#include "platform/win/SystemWords.h"

namespace n640 {

namespace {
// The first line of the system's message, "Error 5" when it has none.
PortError SystemError(DWORD code) {
    const Failure kind = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? Failure::NotFound
                         : code == ERROR_ACCESS_DENIED                               ? Failure::AccessDenied
                                                                                     : Failure::Other;
    std::string words = SystemWords(code);
    if (words.empty()) words = "Error " + std::to_string(code);
    return {kind, std::move(words)};
}
}  // namespace

bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes, PortError& error) {
    const std::wstring& native = path.native();
    return ReadFileBytes(std::u16string(native.begin(), native.end()), bytes, error);
}

bool ReadFileBytes(const std::u16string& path, std::string& bytes, PortError& error) {
    bytes.clear();
    // The share modes let other processes read and write the file while it is open here.
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = SystemError(GetLastError());
        return false;
    }
    // Pipes, consoles and character devices are refused, so the size queried below describes the
    // file's data.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        error = {Failure::Other, "Not a regular file"};
        CloseHandle(file);
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        error = SystemError(GetLastError());
        CloseHandle(file);
        return false;
    }
    if (static_cast<uint64_t>(size.QuadPart) > kMaxDocumentBytes) {
        const std::string text = "File too large (" + std::to_string(size.QuadPart) + " bytes, at most " +
                                 std::to_string(kMaxDocumentBytes) + ")";
        error = {Failure::Other, text};
        CloseHandle(file);
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        // ReadFile takes a DWORD count, so each call asks for at most 0x10000000 bytes. A read
        // returning 0 bytes means the file shrank, and bytes is trimmed to done.
        const DWORD want = static_cast<DWORD>(bytes.size() - done > 0x10000000 ? 0x10000000 : bytes.size() - done);
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + done, want, &got, nullptr)) {
            error = SystemError(GetLastError());
            CloseHandle(file);
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        done += got;
    }
    bytes.resize(done);
    CloseHandle(file);
    return true;
}

}  // namespace n640
