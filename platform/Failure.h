#pragma once
// Why a call of a port failed, in the one vocabulary of the file, folder, HID and download ports.
// The messages depend on the kind: a missing file is created anew, a refused one is reported as
// such and the command-line tool turns a refused open of the mouse into a hint about permissions.

#include <string>
#include <utility>

namespace n640 {

enum class Failure {
    None,          // nothing failed
    NotFound,      // the file, a folder of its path or the device does not exist
    AccessDenied,  // the system refused access
    Network,       // the other end of a download: no connection, a server error, a time-out, an abort
    Other,         // anything else (disk full, sharing violation, a folder in the way, ...)
};

// What every port's LastError() gives: the kind, and the system's words in UTF-8 naming the failed
// call where the port knows them ("write (output report): Broken pipe"); empty words when the port
// cannot tell.
struct PortError {
    Failure kind = Failure::None;
    std::string message;

    // A failure of a kind the caller does not tell apart: Other with the words, None without.
    static PortError Said(std::string words) {
        return words.empty() ? PortError{} : PortError{Failure::Other, std::move(words)};
    }
};

} // namespace n640
