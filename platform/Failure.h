#pragma once
// Why a call of a port failed, in the one vocabulary of the file, HID and download ports. The
// messages depend on the class: a missing file is created anew, a refused one is reported as such
// and the command-line tool turns a refused open of the mouse into a hint about permissions.

namespace n640 {

enum class Failure {
    None,          // nothing failed
    NotFound,      // the file, a folder of its path or the device does not exist
    AccessDenied,  // the system refused access
    Other,         // anything else (disk full, sharing violation, a folder in the way, ...)
};

} // namespace n640
