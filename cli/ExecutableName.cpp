/*
 * Reads where the /proc/PID/exe link points and keeps only the last path component; pid 0 or an
 * unreadable link gives an empty string.
 */
#include "cli/ExecutableName.h"

#include <unistd.h>

#include <climits>
#include <string_view>

namespace n640::cli {

std::string ExecutableName(uint32_t pid) {
    if (pid == 0) return {};
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return {};
    std::string path(target, static_cast<size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    // A target such as /usr/bin/tool (deleted) becomes tool; the size check leaves a path that is
    // only the suffix unchanged.
    if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        path.resize(path.size() - kDeleted.size());
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace n640::cli
