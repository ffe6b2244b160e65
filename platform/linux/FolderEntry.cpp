#include "platform/FolderEntry.h"

#include <system_error>

#include "platform/Text.h"

namespace n640 {

EntryKind KindOfEntry(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(status)) return EntryKind::Missing;
    if (std::filesystem::is_symlink(status)) return EntryKind::Link;
    if (std::filesystem::is_directory(status)) return EntryKind::Folder;
    if (std::filesystem::is_regular_file(status)) return EntryKind::File;
    return EntryKind::Other;
}

bool RemoveWithoutFollowing(const std::filesystem::path& path, std::string& error) {
    // remove_all does not follow symbolic links here: a link is removed as the link it is.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!ec) return true;
    error = "cannot remove " + Utf16ToUtf8(PathText(path)) + ": " + ec.message();
    return false;
}

} // namespace n640
