#pragma once
// The one-time move of the data folder out of the temporary folder, where the system's clean-ups
// delete files that have not changed for a while, into the local application-data folder.
//
// The move is whole or nothing: every file of the old folder is written into a staging folder
// beside the new one (each through the replacing write and read back), and only a complete copy
// is renamed into place. The old folder is left as it is.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"

namespace n640 {

// One entry below a folder, relative to it.
struct FolderEntry {
    std::filesystem::path relative;
    bool isFolder = false;
    uintmax_t size = 0;  // files only
};

// The folder operations the move needs besides the file port.
class IFolders {
public:
    virtual ~IFolders() = default;
    virtual bool IsFolder(const std::filesystem::path& path) = 0;
    // Every entry below dir at any depth, a folder before what it holds. Anything that is neither a
    // regular file nor a folder makes the listing fail.
    virtual Failure List(const std::filesystem::path& dir, std::vector<FolderEntry>* entries) = 0;
    // Renames a folder; fails when to exists.
    virtual Failure Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Removes the folder and everything in it; a missing folder is fine.
    virtual void RemoveAll(const std::filesystem::path& dir) = 0;
    // The system's words for the last failure, in UTF-8.
    virtual PortError LastError() const { return {}; }
};

// The platform's folders (the standard library's file system).
class CSystemFolders final : public IFolders {
public:
    bool IsFolder(const std::filesystem::path& path) override;
    Failure List(const std::filesystem::path& dir, std::vector<FolderEntry>* entries) override;
    Failure Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void RemoveAll(const std::filesystem::path& dir) override;
    PortError LastError() const override { return PortError::Said(lastError_); }

private:
    std::string lastError_;
};

// The folder a run uses and how it came to it.
struct DataDirChoice {
    std::filesystem::path dir;
    bool moved = false;     // the old folder was copied into the new one in this run
    std::u16string problem; // not empty: the move failed for this reason and dir is the old folder
};

// The staging folder of a move into newDir: beside it, never another program's name.
std::filesystem::path DataDirStaging(const std::filesystem::path& newDir);

// The new folder wins whenever it exists; without an old folder (oldDir empty or not a folder) the
// new one is used as it is (first-run seeding fills it). Otherwise the old folder is copied into
// the new one; when that fails, nothing of the new folder is left and the old folder is used.
DataDirChoice ChooseDataDir(IFiles& files, IFolders& folders, const std::filesystem::path& oldDir,
                            const std::filesystem::path& newDir);

} // namespace n640
