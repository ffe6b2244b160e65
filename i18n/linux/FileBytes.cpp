/*
 * Reads a whole regular file into a byte string through POSIX calls. errno is turned into a
 * PortError of kind NotFound, AccessDenied or Other, carrying the system's text. The UTF-16
 * overload converts the path to UTF-8 and defers to the filesystem one. Every failure leaves bytes
 * empty.
 */
#include "i18n/FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Text.h"

namespace n640 {

namespace {
PortError SystemError(int code) {
    const Failure kind = code == ENOENT || code == ENOTDIR ? Failure::NotFound
                         : code == EACCES || code == EPERM ? Failure::AccessDenied
                                                           : Failure::Other;
    return {kind, std::strerror(code)};
}
}  // namespace

bool ReadFileBytes(const std::u16string& path, std::string& bytes, PortError& error) {
    return ReadFileBytes(std::filesystem::path(Utf16ToUtf8(path)), bytes, error);
}

bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes, PortError& error) {
    bytes.clear();
    // Not blocking keeps the open from waiting for the writer of a pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = SystemError(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = SystemError(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? SystemError(EISDIR) : PortError{Failure::Other, "Not a regular file"};
        ::close(fd);
        return false;
    }
    // The size limit is checked before any allocation. The message gives both the file's size and
    // kMaxDocumentBytes.
    if (static_cast<uint64_t>(st.st_size) > kMaxDocumentBytes) {
        const std::string text = "File too large (" + std::to_string(st.st_size) + " bytes, at most " +
                                 std::to_string(kMaxDocumentBytes) + ")";
        error = {Failure::Other, text};
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // EINTR retries the read. A short read continues from done, and bytes is trimmed to what
    // actually arrived.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = SystemError(errno);
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0) break;  // the file shrank while it was read
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    ::close(fd);
    return true;
}

}  // namespace n640
