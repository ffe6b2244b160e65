#pragma once
// What a path names, without following links, and its removal without following them.
//
// The standard library cannot say this on Windows: MinGW's symlink_status is stat, which reads a
// junction or a directory symbolic link as the folder it points to, so a walk would copy another
// folder's files, and a removal would empty it. On Windows the kind comes from the entry's own
// attributes (FILE_ATTRIBUTE_REPARSE_POINT); elsewhere from lstat.

#include <filesystem>
#include <string>

namespace n640 {

enum class EntryKind {
    Missing,
    File,    // a regular file
    Folder,  // a real folder, not a link to one
    Link,    // a symbolic link, a junction or any other reparse point
    Other,   // a device, a pipe, a socket
};

EntryKind KindOfEntry(const std::filesystem::path& path);

// Removes path and, when it is a real folder, everything below it; a link is removed itself, never
// what it points to. A missing path is fine. False with the system's words in error otherwise.
bool RemoveWithoutFollowing(const std::filesystem::path& path, std::string& error);

} // namespace n640
