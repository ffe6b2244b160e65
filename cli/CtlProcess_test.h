#pragma once
// For the tests that drive n640ctl as a process: a command line run through the shell with its
// output and error output going to files, read back whole.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace n640::testing {

struct CtlResult {
    int status;  // the exit status; -1 when the process did not exit (a signal)
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs commandLine with no input, its output and error output in the files out and err.
inline CtlResult RunCtl(const std::string& commandLine, const std::filesystem::path& out,
                        const std::filesystem::path& err) {
    const std::string line = commandLine + " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(line.c_str());
    return CtlResult{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), ReadAll(err)};
}

} // namespace n640::testing
