// The advisory locks of folders and files, as another process holding them would.

#include "platform/linux/DirectoryLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testing/TempDir.h"

namespace n640 {
namespace {

using testing::CTempDir;
using testing::WriteBytes;

// Holds the lock of a file through its own open file, as another program does.
class COtherHolder {
public:
    explicit COtherHolder(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~COtherHolder() { ::close(fd_); }

private:
    int fd_;
};

TEST(DirectoryLock, AFileHeldElsewhereIsBusyAndAPipeIsRefused) {
    CTempDir dir;
    const std::filesystem::path file = dir / "mouse.bin";
    WriteBytes(file, std::vector<uint8_t>{1});
    {
        COtherHolder other(file);
        CDirectoryLock lock;
        EXPECT_EQ(lock.AcquireFile(file, 40), CDirectoryLock::Result::Busy);
        EXPECT_FALSE(lock.Held());
    }
    CDirectoryLock lock;
    EXPECT_EQ(lock.AcquireFile(file, 0), CDirectoryLock::Result::Locked);
    EXPECT_EQ(lock.AcquireFile(file, 0), CDirectoryLock::Result::Locked);  // held already

    const std::filesystem::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    CDirectoryLock onPipe;
    EXPECT_EQ(onPipe.AcquireFile(pipe, 1000), CDirectoryLock::Result::Failed);
    CDirectoryLock onMissing;
    EXPECT_EQ(onMissing.AcquireFile(dir / "none", 1000), CDirectoryLock::Result::Failed);
}

// A writer replaces the file as a whole while holding the lock of the old one: a waiter that then
// gets the old file's lock does not count it, and takes the new file's.
TEST(DirectoryLock, TheLockFollowsAFileReplacedMeanwhile) {
    CTempDir dir;
    const std::filesystem::path file = dir / "mouse.bin";
    WriteBytes(file, std::vector<uint8_t>{1});
    const int old = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(old, LOCK_EX), 0);
    WriteBytes(dir / "new", std::vector<uint8_t>{2});
    std::filesystem::rename(dir / "new", file);
    {
        // The new file is free, though the old one is still held.
        CDirectoryLock lock;
        EXPECT_EQ(lock.AcquireFile(file, 0), CDirectoryLock::Result::Locked);
        // Now held: another lock of the same name is busy, whichever file it opened first.
        CDirectoryLock second;
        EXPECT_EQ(second.AcquireFile(file, 40), CDirectoryLock::Result::Busy);
    }
    ::close(old);
}

} // namespace
} // namespace n640
