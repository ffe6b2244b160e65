#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Text.h"

namespace n640 {

namespace {

// The error of the last failed operation of this thread, for LastError.
constexpr int kNotRegular = -1;  // the path names something other than a file (a pipe, a device)
constexpr int kTooLarge = -2;    // ReadWhole met a file over its limit
thread_local int lastError = 0;
thread_local uint64_t tooLargeSize = 0, tooLargeLimit = 0;

Failure KindOfErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Failure::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return Failure::AccessDenied;
    default:
        return Failure::Other;
    }
}

Failure FromErrno(int error) {
    lastError = error;
    return KindOfErrno(error);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const uint8_t* p, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Opens an existing file for reading without blocking on a pipe or a device, and accepts only a
// regular file; *size receives its length. -1 after recording the error.
int OpenRegularForReading(const std::filesystem::path& file, off_t* size) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        FromErrno(errno);
        return -1;
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        FromErrno(!statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : kNotRegular);
        ::close(fd);
        return -1;
    }
    // Regular files never block; the flag only had to keep the open from waiting on a pipe.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *size = st.st_size;
    return fd;
}

} // namespace

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

PortError CSystemFiles::LastError() const {
    if (lastError == 0) return {};
    if (lastError == kNotRegular) return {Failure::Other, "not a regular file"};
    if (lastError == kTooLarge) return {Failure::Other, TooLargeWords(tooLargeSize, tooLargeLimit)};
    return {KindOfErrno(lastError), std::strerror(lastError)};
}

Failure CSystemFiles::Read(const std::filesystem::path& file, void* buffer, size_t capacity, size_t* got) {
    *got = 0;
    off_t length = 0;
    Fd fd(OpenRegularForReading(file, &length));
    if (fd.get() < 0) return FromErrno(lastError);
    // Never more than the file holds, even when it grows while it is read.
    if (static_cast<uint64_t>(length) < capacity) capacity = static_cast<size_t>(length);
    auto* p = static_cast<uint8_t*>(buffer);
    while (*got < capacity) {
        const ssize_t n = ::read(fd.get(), p + *got, capacity - *got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FromErrno(errno);
        }
        if (n == 0) break;
        *got += static_cast<size_t>(n);
    }
    return Failure::None;
}

Failure CSystemFiles::ReadWhole(const std::filesystem::path& file, size_t limit, std::string& bytes, uint64_t* size) {
    bytes.clear();
    off_t length = 0;
    Fd fd(OpenRegularForReading(file, &length));
    if (fd.get() < 0) return FromErrno(lastError);
    if (size != nullptr) *size = static_cast<uint64_t>(length);
    if (static_cast<uint64_t>(length) > limit) {
        tooLargeSize = static_cast<uint64_t>(length);
        tooLargeLimit = limit;
        lastError = kTooLarge;
        return Failure::Other;
    }
    bytes.resize(static_cast<size_t>(length));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return FromErrno(errno);
        }
        if (n == 0) break;  // the file shrank while it was read
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return Failure::None;
}

Failure CSystemFiles::OpenExisting(const std::filesystem::path& file) {
    Fd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return FromErrno(errno);
    return Failure::None;
}

Failure CSystemFiles::WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) {
    Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return FromErrno(errno);
    if (!WriteAll(fd.get(), static_cast<const uint8_t*>(data), size)) return FromErrno(errno);
    if (::fsync(fd.get()) != 0) return FromErrno(errno);
    if (!fd.Close()) return FromErrno(errno);
    return Failure::None;
}

Failure CSystemFiles::Replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The new file takes the permissions of the one it replaces.
    struct stat old;
    if (::stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::chmod(from.c_str(), old.st_mode & 07777);
    if (::rename(from.c_str(), to.c_str()) != 0) return FromErrno(errno);
    // Make the new directory entry itself durable.
    Fd dir(::open(to.parent_path().empty() ? "." : to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return Failure::None;
}

void CSystemFiles::Remove(const std::filesystem::path& file) { ::unlink(file.c_str()); }

bool CSystemFiles::Exists(const std::filesystem::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

Failure CSystemFiles::CreateDirectories(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec) return Failure::None;
    std::error_code ignored;
    if (std::filesystem::is_directory(dir, ignored)) return Failure::None;
    return FromErrno(ec.value());
}

Failure CSystemFiles::CopyNew(const std::filesystem::path& from, const std::filesystem::path& to) {
    off_t length = 0;
    Fd in(OpenRegularForReading(from, &length));
    if (in.get() < 0) return FromErrno(lastError);
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.get() < 0) return FromErrno(errno);
    // From here on a failure takes the partial copy away again.
    auto failed = [&](int error) {
        out.Close();
        ::unlink(to.c_str());
        return FromErrno(error);
    };
    uint8_t buffer[65536];
    off_t copied = 0;
    while (copied < length) {
        const size_t want = static_cast<size_t>(std::min<off_t>(length - copied, static_cast<off_t>(sizeof buffer)));
        const ssize_t n = ::read(in.get(), buffer, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (n == 0) break;
        if (!WriteAll(out.get(), buffer, static_cast<size_t>(n))) return failed(errno);
        copied += n;
    }
    // A source that shrank while it was copied gives a short copy: not a copy of the file.
    if (copied != length) return failed(EIO);
    if (::fsync(out.get()) != 0) return failed(errno);
    if (!out.Close()) {
        const int error = errno;
        ::unlink(to.c_str());
        return FromErrno(error);
    }
    return Failure::None;
}

namespace {

class CFdWriter final : public IFileWriter {
public:
    explicit CFdWriter(int fd) : fd_(fd) {}
    Failure Write(const void* data, size_t size) override {
        if (fd_.get() < 0) return FromErrno(EBADF);
        if (!WriteAll(fd_.get(), static_cast<const uint8_t*>(data), size)) return FromErrno(errno);
        return Failure::None;
    }
    Failure Finish() override {
        if (fd_.get() < 0) return FromErrno(EBADF);
        if (::fsync(fd_.get()) != 0) return FromErrno(errno);
        if (!fd_.Close()) return FromErrno(errno);
        return Failure::None;
    }

private:
    Fd fd_;
};

} // namespace

FreshFile CSystemFiles::CreateFresh(const std::filesystem::path& file) {
    // A file left by an earlier process of the same number, or a link planted under the name, goes
    // first; the exclusive create then never writes through anything.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return {FromErrno(errno), nullptr};
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return {FromErrno(errno), nullptr};
    return {Failure::None, std::make_unique<CFdWriter>(fd)};
}

std::filesystem::path CSystemFiles::WriteTarget(const std::filesystem::path& path) {
    std::filesystem::path target = path;
    // A chain of links is followed to its end (a loop stops after a few dozen steps).
    for (int step = 0; step < 40; ++step) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) break;
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

} // namespace n640
