/*
 * Gives CSystemFiles its Windows file operations over Win32 handles: bounded reads, flushed
 * writes, replacing, copying, creating folders and fresh files. Every failure goes through
 * FromError, which keeps the code in a thread-local lastError so that LastError can later give its
 * kind and words. Two codes beyond Win32's own mark a device or pipe and a file over ReadWhole's
 * limit. Handle closes what it holds when it goes out of scope, so early returns leave no handle
 * open.
 */
#include "platform/File.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/Text.h"
#include "platform/win/SystemWords.h"

namespace n640 {

namespace {

// The error of the last failed operation of this thread, for LastError.
constexpr DWORD kNotRegular = 0xFFFFFFFFu;  // the path names a device or a pipe, not a file
// The sizes that go with this code are kept beside it, since a code alone cannot carry them.
constexpr DWORD kTooLarge = 0xFFFFFFFEu;    // ReadWhole met a file over its limit
thread_local DWORD lastError = 0;
thread_local uint64_t tooLargeSize = 0, tooLargeLimit = 0;

// Any code not listed, the two codes above included, is Failure::Other.
Failure KindOfError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return Failure::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return Failure::AccessDenied;
    default:
        return Failure::Other;
    }
}

// Records the code for this thread and gives its kind, so callers can return the result directly.
Failure FromError(DWORD error) {
    lastError = error;
    return KindOfError(error);
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { if (valid()) CloseHandle(h_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    // h_ is cleared first so the destructor does not close it again; the result matters because a
    // failed close can mean the data did not reach the disk.
    bool Close() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }

private:
    HANDLE h_;
};

bool WriteAll(HANDLE h, const uint8_t* p, size_t size) {
    while (size > 0) {
        // WriteFile takes a DWORD count, so a large buffer goes in 1 GiB pieces: 3 GiB takes three
        // calls. Zero bytes written counts as failure, so the loop cannot spin.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
        p += written;
        size -= written;
    }
    return true;
}

} // namespace

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

PortError CSystemFiles::LastError() const {
    // Success does not reset lastError, so this reports the last failure of this thread.
    if (lastError == 0) return {};
    if (lastError == kNotRegular) return {Failure::Other, "not a regular file"};
    if (lastError == kTooLarge) return {Failure::Other, TooLargeWords(tooLargeSize, tooLargeLimit)};
    std::string words = SystemWords(lastError);
    // Without system text the code itself is given, as in "error 1234".
    if (words.empty()) words = "error " + std::to_string(lastError);
    return {KindOfError(lastError), std::move(words)};
}

// Links are not followed here: the path is its own write target.
std::filesystem::path CSystemFiles::WriteTarget(const std::filesystem::path& path) { return path; }

Failure CSystemFiles::Read(const std::filesystem::path& file, void* buffer, size_t capacity, size_t* got) {
    *got = 0;
    // The sharing flags let other programs keep the file open for reading or writing while it is
    // read.
    Handle h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return FromError(GetLastError());
    LARGE_INTEGER length{};
    // Only a disk file passes; pipes, consoles and character devices give "not a regular file".
    if (GetFileType(h.get()) != FILE_TYPE_DISK) return FromError(kNotRegular);
    if (!GetFileSizeEx(h.get(), &length)) return FromError(GetLastError());
    // Never more than the file holds, even when it grows while it is read.
    if (static_cast<uint64_t>(length.QuadPart) < capacity) capacity = static_cast<size_t>(length.QuadPart);
    auto* p = static_cast<uint8_t*>(buffer);
    while (*got < capacity) {
        const size_t left = capacity - *got;
        // ReadFile takes a DWORD count, so the read goes in pieces of at most 1 GiB.
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!ReadFile(h.get(), p + *got, chunk, &n, nullptr)) return FromError(GetLastError());
        if (n == 0) break;
        *got += n;
    }
    return Failure::None;
}

Failure CSystemFiles::ReadWhole(const std::filesystem::path& file, size_t limit, std::string& bytes, uint64_t* size) {
    bytes.clear();
    Handle h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return FromError(GetLastError());
    if (GetFileType(h.get()) != FILE_TYPE_DISK) return FromError(kNotRegular);
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(h.get(), &length)) return FromError(GetLastError());
    const uint64_t fileSize = static_cast<uint64_t>(length.QuadPart);
    if (size != nullptr) *size = fileSize;
    // The size is checked before anything is allocated and is reported even when over the limit: a
    // 5 MB file with a 1 MB limit sets *size to 5 MB, leaves bytes empty and fails.
    if (fileSize > limit) {
        tooLargeSize = fileSize;
        tooLargeLimit = limit;
        return FromError(kTooLarge);
    }
    bytes.resize(static_cast<size_t>(fileSize));
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!ReadFile(h.get(), bytes.data() + done, chunk, &n, nullptr)) {
            // A failed read leaves no partial content behind.
            bytes.clear();
            return FromError(GetLastError());
        }
        if (n == 0) break;  // the file shrank while it was read
        done += n;
    }
    bytes.resize(done);
    return Failure::None;
}

Failure CSystemFiles::OpenExisting(const std::filesystem::path& file) {
    // Opens for reading and writing only to learn whether that is allowed, and closes at once.
    // Write sharing is not granted, so the open fails while another program has the file open for
    // writing.
    Handle h(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return FromError(GetLastError());
    return Failure::None;
}

Failure CSystemFiles::WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) {
    // CREATE_ALWAYS creates the file or empties an existing one; sharing 0 keeps others out while
    // it is written, and the flush comes before the close so success means the data is on disk.
    Handle h(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return FromError(GetLastError());
    if (!WriteAll(h.get(), static_cast<const uint8_t*>(data), size)) return FromError(GetLastError());
    if (!FlushFileBuffers(h.get())) return FromError(GetLastError());
    if (!h.Close()) return FromError(GetLastError());
    return Failure::None;
}

namespace {

// Writer handed out by CreateFresh: Write any number of times, then Finish flushes and closes;
// after Finish every call fails with ERROR_INVALID_HANDLE.
class CHandleWriter final : public IFileWriter {
public:
    explicit CHandleWriter(HANDLE h) : h_(h) {}
    Failure Write(const void* data, size_t size) override {
        if (!h_.valid()) return FromError(ERROR_INVALID_HANDLE);
        if (!WriteAll(h_.get(), static_cast<const uint8_t*>(data), size)) return FromError(GetLastError());
        return Failure::None;
    }
    Failure Finish() override {
        if (!h_.valid()) return FromError(ERROR_INVALID_HANDLE);
        if (!FlushFileBuffers(h_.get())) return FromError(GetLastError());
        if (!h_.Close()) return FromError(GetLastError());
        return Failure::None;
    }

private:
    Handle h_;
};

} // namespace

FreshFile CSystemFiles::CreateFresh(const std::filesystem::path& file) {
    // A file left by an earlier process of the same number goes first; the new one is created only
    // where nothing is.
    if (!DeleteFileW(file.c_str())) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return {FromError(error), nullptr};
    }
    // CREATE_NEW fails if another process created the name since the delete, so nothing is ever
    // overwritten.
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {FromError(GetLastError()), nullptr};
    return {Failure::None, std::make_unique<CHandleWriter>(h)};
}

Failure CSystemFiles::Replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return FromError(GetLastError());
    return Failure::None;
}

// The result is ignored, so a file already gone is no failure.
void CSystemFiles::Remove(const std::filesystem::path& file) { DeleteFileW(file.c_str()); }

bool CSystemFiles::Exists(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Failure CSystemFiles::CreateDirectories(const std::filesystem::path& dir) {
    if (dir.empty()) return Failure::NotFound;
    const DWORD attributes = GetFileAttributesW(dir.c_str());
    // An existing folder is success; anything else under the name is Failure::Other.
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Failure::None : Failure::Other;
    const std::filesystem::path parent = dir.parent_path();
    // Parents are created first: for C:\a\b\c with only C:\a present, b and then c. A root is its
    // own parent, which ends the recursion.
    if (!parent.empty() && parent != dir) {
        const Failure status = CreateDirectories(parent);
        if (status != Failure::None) return status;
    }
    // ERROR_ALREADY_EXISTS means another process created the folder since the check.
    if (CreateDirectoryW(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return Failure::None;
    return FromError(GetLastError());
}

Failure CSystemFiles::CopyNew(const std::filesystem::path& from, const std::filesystem::path& to) {
    // TRUE makes the copy fail when the target exists.
    if (CopyFileW(from.c_str(), to.c_str(), TRUE)) return Failure::None;
    const DWORD error = GetLastError();
    // A copy that stopped part-way (a full disk) leaves no partial target behind.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) DeleteFileW(to.c_str());
    return FromError(error);
}

} // namespace n640
