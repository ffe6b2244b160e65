/*
 * Classifies and removes folder entries from their attributes without following reparse points.
 * Removal walks a real folder's children depth-first, and a link or junction is deleted as itself,
 * never what it points to.
 */
#include "platform/FolderEntry.h"

#include <windows.h>

#include <vector>

#include "platform/Text.h"
#include "platform/win/SystemWords.h"

namespace n640 {


EntryKind KindOfEntry(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
    // Checked before the folder bit, so a junction to a folder is a Link.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
    return EntryKind::File;
}

bool RemoveWithoutFollowing(const std::filesystem::path& path, std::string& error) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A path that is already gone counts as removed.
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        std::error_code ec;
        std::vector<std::filesystem::path> children;
        // All children are gathered before any is removed, so the listing is not read while the
        // folder changes.
        for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            children.push_back(it->path());
        if (ec) {
            error = ec.message();
            return false;
        }
        for (const std::filesystem::path& child : children)
            if (!RemoveWithoutFollowing(child, error)) return false;
    }
    // A folder, or a junction or directory link (which RemoveDirectoryW removes as the link it is).
    const BOOL removed = folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    // ERROR_FILE_NOT_FOUND means the entry vanished between the check and the removal.
    if (removed || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    error = "cannot remove " + Utf16ToUtf8(PathText(path)) + ": " + SystemWordsWithCode(GetLastError());
    return false;
}

} // namespace n640
