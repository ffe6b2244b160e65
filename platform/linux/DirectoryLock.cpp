/*
 * Takes an exclusive, non-blocking flock on a folder or a file and retries it every 20 ms until
 * the wait runs out. The descriptor is kept in fd_ until Release unlocks and closes it. While a
 * lock is held, both acquire calls return Locked at once; Failed or Busy leaves a reason in
 * error_.
 */
#include "platform/linux/DirectoryLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace n640 {

CDirectoryLock::Result CDirectoryLock::Acquire(const std::filesystem::path& dir, int waitMs) {
    if (fd_ >= 0) return Result::Locked;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return Result::Failed;
    }
    constexpr int kStepMs = 20;
    // With waitMs 50, tries happen at 0, 20, 40 and 60 ms waited, and the fourth failure ends the
    // loop since 60 >= 50; a wait of zero or less means exactly one try.
    for (int waited = 0;; waited += kStepMs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return Result::Locked;
        }
        // EINTR is retried like a busy lock; any other error gives up at once.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = std::strerror(errno);
            ::close(fd);
            return Result::Failed;
        }
        if (waited >= waitMs) break;
        const timespec step{0, kStepMs * 1000000L};
        ::nanosleep(&step, nullptr);
    }
    ::close(fd);
    error_ = "held by another program";
    return Result::Busy;
}

CDirectoryLock::Result CDirectoryLock::AcquireFile(const std::filesystem::path& file, int waitMs) {
    if (fd_ >= 0) return Result::Locked;
    constexpr int kStepMs = 20;
    for (int waited = 0;; waited += kStepMs) {
        // The file is reopened on each round because its name may now lead to a new file.
        // O_NONBLOCK keeps the open of a pipe from waiting for a writer.
        const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error_ = std::strerror(errno);
            return Result::Failed;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || S_ISFIFO(held.st_mode) || S_ISDIR(held.st_mode) || S_ISSOCK(held.st_mode)) {
            error_ = S_ISDIR(held.st_mode) ? "a folder" : "not a regular file or a device";
            ::close(fd);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the file of that name? A writer may have put a new one in its place meanwhile.
            struct stat named {};
            if (::stat(file.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
                fd_ = fd;
                return Result::Locked;
            }
            ::close(fd);
            // The wrong file's lock is dropped with its descriptor, and the next round starts
            // without sleeping.
            if (waited >= waitMs) break;
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK && error != EINTR) {
            error_ = std::strerror(error);
            return Result::Failed;
        }
        if (waited >= waitMs) break;
        const timespec step{0, kStepMs * 1000000L};
        ::nanosleep(&step, nullptr);
    }
    error_ = "held by another program";
    return Result::Busy;
}

void CDirectoryLock::Release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

} // namespace n640
