#pragma once
// Reading a whole file for the XML reader, through the platform's file port.

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/Failure.h"

namespace n640 {

// The largest document the reader takes in; the language files and the update description are a
// few kilobytes.
constexpr size_t kMaxDocumentBytes = size_t{16} << 20;

// Reads the file at path into bytes with the file port's ReadWhole: a regular file only (a device
// or a pipe is refused without waiting on it), of at most kMaxDocumentBytes, and never more than
// the size it had when opened. On failure returns false with the port's LastError() in error, its
// words starting with a capital letter as the reader's other results do ("File too large (N bytes,
// at most M)"). The path is read as given: on Linux a '\' is part of a name, not a separator
// (InstallPath builds the program's own paths with the system's separator).
bool ReadFileBytes(const std::u16string& path, std::string& bytes, PortError& error);
// The same for a path as the file system spells it (any bytes a Linux name may hold).
bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes, PortError& error);

}  // namespace n640
