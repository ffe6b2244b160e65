#pragma once
// The file name of a process's executable, through /proc/PID/exe.

#include <cstdint>
#include <string>

namespace n640::cli {

// "" when it cannot be read (pid 0, another user's process, a process of another host or
// namespace). A replaced executable's " (deleted)" suffix is not part of the name.
std::string ExecutableName(uint32_t pid);

} // namespace n640::cli
