// Writes the manual page and the bash completion of n640ctl from its command table:
//   n640ctl_docs VERSION DATE MANPAGE COMPLETION
#include <fstream>
#include <iostream>

#include "cli/Docs.h"

namespace {

bool Write(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) std::cerr << "n640ctl_docs: cannot write " << path << "\n";
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: n640ctl_docs VERSION DATE MANPAGE COMPLETION\n";
        return 2;
    }
    const bool ok = Write(argv[3], n640::cli::ManPage(argv[1], argv[2])) &&
                    Write(argv[4], n640::cli::BashCompletion());
    return ok ? 0 : 1;
}
