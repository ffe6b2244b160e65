#include "update/HttpDownloader.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "update/linux/CurlFetch.h"

namespace n640 {

CHttpDownloader::CHttpDownloader(HttpDownloadLimits limits) : limits_(limits) {}

CHttpDownloader::~CHttpDownloader() = default;

void CHttpDownloader::Abort() { aborted_.store(true); }

bool CHttpDownloader::Fetch(const std::string& url, const std::filesystem::path& temp) {
    // Created here and now, never through a link or over a file someone put in its place.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_ = "open " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    // A piece that cannot be stored ends the transfer with a failure of the file, not the network.
    const FetchSink toFile = [&](std::string_view piece) {
        while (!piece.empty()) {
            const ssize_t n = ::write(fd, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return PortError{Failure::Other, "write " + temp.string() + ": " + std::strerror(errno)};
            piece.remove_prefix(static_cast<size_t>(n));
        }
        return PortError{};
    };
    FetchLimits limits;
    limits.connectTimeoutMs = limits_.connectTimeoutMs;
    limits.totalTimeoutMs = limits_.totalTimeoutMs;
    const PortError fetch = CurlFetch(url, limits, toFile, &aborted_);
    bool fetched = fetch.kind == Failure::None;
    if (!fetched) {
        error_ = fetch.message;
        // Network is set by the shared part for the other end's failures.
        if (fetch.kind != Failure::Network) failure_ = fetch.kind;
    }
    if (fetched && ::fsync(fd) != 0) {
        error_ = "write " + temp.string() + ": " + std::strerror(errno);
        failure_ = Failure::Other;
        fetched = false;
    }
    if (::close(fd) != 0 && fetched) {
        error_ = "write " + temp.string() + ": " + std::strerror(errno);
        failure_ = Failure::Other;
        fetched = false;
    }
    return fetched;
}

} // namespace n640
