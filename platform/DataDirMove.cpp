/*
 * Moves a data folder to a new place without ever leaving a half-filled new folder. ChooseDataDir
 * lists the old folder through IFolders, copies each file into a staging folder beside the new one
 * with CopyOne, which reads every copy back and compares it, and only then renames the staging
 * folder to the new name. Any failure removes the staging folder and keeps the old folder in use,
 * with a readable reason. The old folder is never deleted here. CSystemFolders supplies the
 * listing, renaming and removal, refusing links and junctions and keeping the system's last error
 * text for those reasons.
 */
#include "platform/DataDirMove.h"

#include <algorithm>
#include <system_error>

#include "platform/FolderEntry.h"
#include "platform/Text.h"

namespace n640 {

namespace {

// Network and Other failures share the word "failed".
std::u16string StatusWords(Failure status) {
    switch (status) {
    case Failure::None: return u"no error";
    case Failure::NotFound: return u"not found";
    case Failure::AccessDenied: return u"access denied";
    case Failure::Network:
    case Failure::Other: break;
    }
    return u"failed";
}

// "what: status (the system's words)".
std::u16string Reason(std::u16string_view what, const std::filesystem::path& path, Failure status,
                      const std::string& systemWordsUtf8) {
    const std::u16string systemWords = Utf8ToUtf16(systemWordsUtf8);
    std::u16string text(what);
    text += u" ";
    text += PathText(path);
    text += u": ";
    text += StatusWords(status);
    // The system's words are added only when they are not empty, giving for example "cannot write
    // D:\x\a.txt: not found".
    if (!systemWords.empty()) text += u" (" + systemWords + u")";
    return text;
}

// Copies one file into the staging folder and reads it back; "" when it arrived whole.
std::u16string CopyOne(IFiles& files, const std::filesystem::path& from, const std::filesystem::path& to,
                       uintmax_t size) {
    // One byte more than listed shows a file that grew since it was listed.
    if (size >= SIZE_MAX) return u"too large to move: " + PathText(from);
    // A listed size of 100 gives a 101-byte buffer: reading 101 bytes means the file grew, fewer
    // than 100 that it shrank, and either is reported as changed.
    const size_t capacity = static_cast<size_t>(size) + 1;
    std::vector<uint8_t> data(capacity);
    size_t got = 0;
    Failure status = files.Read(from, data.data(), capacity, &got);
    if (status != Failure::None) return Reason(u"cannot read", from, status, files.LastError().message);
    if (got != size) return u"changed while it was being moved: " + PathText(from);
    data.resize(got);
    status = WriteFileReplacing(files, to, data.data(), data.size());
    if (status != Failure::None) return Reason(u"cannot write", to, status, files.LastError().message);
    // Read back into a separate buffer, so the comparison checks what is on disk.
    std::vector<uint8_t> back(capacity);
    size_t gotBack = 0;
    status = files.Read(to, back.data(), capacity, &gotBack);
    if (status != Failure::None) return Reason(u"cannot read back", to, status, files.LastError().message);
    if (gotBack != got || !std::equal(data.begin(), data.end(), back.begin()))
        return u"the copy does not read back as the original: " + PathText(to);
    return {};
}

} // namespace

// The last path component gets the suffix, so D:\Data stages in D:\Data.moving beside it.
std::filesystem::path DataDirStaging(const std::filesystem::path& newDir) {
    std::filesystem::path staging = newDir;
    staging += ".moving";
    return staging;
}

DataDirChoice ChooseDataDir(IFiles& files, IFolders& folders, const std::filesystem::path& oldDir,
                            const std::filesystem::path& newDir) {
    // No move is made when the new folder already exists or there is no old folder; the new folder
    // is used as it is, with no problem.
    if (files.Exists(newDir) || oldDir.empty() || !folders.IsFolder(oldDir)) return {newDir, false, {}};

    const std::filesystem::path staging = DataDirStaging(newDir);
    // Every failure path removes the staging folder and keeps the old folder in use.
    auto fail = [&](std::u16string problem) {
        folders.RemoveAll(staging);
        return DataDirChoice{oldDir, false, std::move(problem)};
    };
    std::vector<FolderEntry> entries;
    Failure status = folders.List(oldDir, &entries);
    if (status != Failure::None) return fail(Reason(u"cannot list", oldDir, status, folders.LastError().message));

    // What an earlier run left behind when it was cut off belongs to no one but this move.
    folders.RemoveAll(staging);
    status = files.CreateDirectories(staging);
    if (status != Failure::None) return fail(Reason(u"cannot create", staging, status, files.LastError().message));
    // List returns folders before their contents, so each folder is created before files are
    // copied into it.
    for (const FolderEntry& entry : entries) {
        const std::filesystem::path to = staging / entry.relative;
        if (entry.isFolder) {
            status = files.CreateDirectories(to);
            if (status != Failure::None) return fail(Reason(u"cannot create", to, status, files.LastError().message));
            continue;
        }
        std::u16string problem = CopyOne(files, oldDir / entry.relative, to, entry.size);
        if (!problem.empty()) return fail(std::move(problem));
    }
    // Renamed last, so the new folder appears only after every file has been copied and checked.
    status = folders.Rename(staging, newDir);
    if (status != Failure::None) return fail(Reason(u"cannot rename into", newDir, status, folders.LastError().message));
    return {newDir, true, {}};
}

bool CSystemFolders::IsFolder(const std::filesystem::path& path) { return KindOfEntry(path) == EntryKind::Folder; }

Failure CSystemFolders::List(const std::filesystem::path& dir, std::vector<FolderEntry>* entries) {
    // Links are refused rather than followed, so the listing only covers real files and folders.
    entries->clear();
    lastError_.clear();
    // Walked by hand, one folder at a time, so that only real folders are entered: a link or a
    // junction in the data folder would bring another folder's files into the copy.
    std::vector<std::filesystem::path> folders{dir};
    std::error_code ec;
    while (!folders.empty() && !ec) {
        const std::filesystem::path folder = folders.back();
        folders.pop_back();
        std::vector<std::filesystem::path> children;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            children.push_back(it->path());
        if (ec) break;
        for (const std::filesystem::path* child = children.data(); child != children.data() + children.size();
             ++child) {
            FolderEntry entry;
            // Entries are relative to the listed folder, so ChooseDataDir can join them to both
            // the old folder and the staging folder.
            entry.relative = child->lexically_relative(dir);
            switch (KindOfEntry(*child)) {
            case EntryKind::Folder:
                entry.isFolder = true;
                folders.push_back(*child);
                break;
            case EntryKind::File:
                entry.size = std::filesystem::file_size(*child, ec);
                if (ec) break;
                break;
            // Any link fails the whole listing at once, leaving entries partly filled.
            case EntryKind::Link:
                lastError_ = "a link or junction, not a file or folder: " + Utf16ToUtf8(PathText(*child));
                return Failure::Other;
            case EntryKind::Missing:
            case EntryKind::Other:
                lastError_ = "not a regular file: " + Utf16ToUtf8(PathText(*child));
                return Failure::Other;
            }
            if (ec) break;
            entries->push_back(std::move(entry));
        }
    }
    if (!ec) {
        // A folder before what it holds: the walk above lists each folder's entries together, so
        // order them by path, which puts every folder before its contents.
        std::sort(entries->begin(), entries->end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.relative < b.relative; });
        return Failure::None;
    }
    lastError_ = ec.message();
    // Only permission and missing-path errors get their own kinds; everything else is Other.
    return ec == std::errc::permission_denied ? Failure::AccessDenied
         : ec == std::errc::no_such_file_or_directory ? Failure::NotFound
                                                       : Failure::Other;
}

Failure CSystemFolders::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    lastError_.clear();
    std::error_code ec;
    // An existing target is reported here instead of being handed to rename, so no existing folder
    // is replaced or merged into.
    if (KindOfEntry(to) != EntryKind::Missing) {
        lastError_ = "the folder exists already";
        return Failure::Other;
    }
    std::filesystem::rename(from, to, ec);
    if (!ec) return Failure::None;
    lastError_ = ec.message();
    return ec == std::errc::permission_denied ? Failure::AccessDenied : Failure::Other;
}

// A failure only sets lastError_; nothing is returned, so callers such as the fail path carry on.
void CSystemFolders::RemoveAll(const std::filesystem::path& dir) {
    std::string error;
    if (!RemoveWithoutFollowing(dir, error)) lastError_ = error;
}

} // namespace n640
