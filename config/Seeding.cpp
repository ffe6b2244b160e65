/*
 * Copies the default data files named in kDefaultDataFiles from the install folder into a user
 * data folder, in four ways. These are a one-shot seed of a missing folder, a copy that reports
 * each file as copied or failed, a copy into a staging folder that is then renamed into place
 * whole, and a completion step that stages only missing files and replaces each into place. The
 * reporting paths read every new copy back and compare it with its source, and a copy that differs
 * counts as a failure. Paths in reports name the data folder, not the staging one.
 */
#include "config/Seeding.h"

#include <algorithm>
#include <memory>

#include "platform/Text.h"

namespace n640 {

namespace {

// The largest default file (the macro library is 2 MB) fits with room to spare.
constexpr size_t kLargestDefaultFile = size_t{8} << 20;

// Whether both files read back as the same bytes. The buffers are as large as the source says it
// is, and a byte more, so that a longer copy shows.
bool SameContent(IFiles& files, const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(a, ec);
    // If the size cannot be read or is 8 MB or more, both buffers take 8 MB; otherwise one byte
    // more than the size. For example, a 1000-byte source gets 1001-byte buffers, so a 1001-byte
    // copy fills the extra byte and its count differs.
    const size_t capacity = ec || size >= kLargestDefaultFile ? kLargestDefaultFile : static_cast<size_t>(size) + 1;
    // Left uninitialised: the reads fill what is compared.
    std::unique_ptr<uint8_t[]> first(new uint8_t[capacity]);
    std::unique_ptr<uint8_t[]> second(new uint8_t[capacity]);
    size_t gotFirst = 0, gotSecond = 0;
    // A file that cannot be read counts as different.
    if (files.Read(a, first.get(), capacity, &gotFirst) != Failure::None) return false;
    if (files.Read(b, second.get(), capacity, &gotSecond) != Failure::None) return false;
    return gotFirst == gotSecond && std::equal(first.get(), first.get() + gotFirst, second.get());
}

} // namespace

bool SeedDataDir(IFiles& files, const std::filesystem::path& installDir, const std::filesystem::path& dataDir) {
    // Acts only when dataDir is absent and returns false otherwise. Once it has tried every copy
    // it returns true, whatever their outcome.
    if (files.Exists(dataDir)) return false;
    files.CreateDirectories(dataDir);
    files.CreateDirectories(dataDir / "Profile");
    for (std::string_view name : kDefaultDataFiles) {
        const std::filesystem::path rel = std::filesystem::path(name).make_preferred();
        files.CopyNew(installDir / rel, dataDir / rel);
    }
    return true;
}

SeedReport CopyDefaultDataFiles(IFiles& files, const std::filesystem::path& installDir,
                                const std::filesystem::path& dataDir) {
    SeedReport report;
    // The first folder that cannot be created ends the copy, and that folder is the only failure
    // reported.
    for (const auto& dir : {dataDir, dataDir / "Profile"}) {
        const Failure status = files.CreateDirectories(dir);
        if (status != Failure::None) {
            report.failed.push_back({dir, status, Utf8ToUtf16(files.LastError().message)});
            return report;
        }
    }
    for (std::string_view name : kDefaultDataFiles) {
        const std::filesystem::path rel = std::filesystem::path(name).make_preferred();
        const std::filesystem::path from = installDir / rel, to = dataDir / rel;
        // Files missing from the install, or already in the data folder, are skipped and appear in
        // neither list, so an existing data file is left as it is.
        if (!files.Exists(from) || files.Exists(to)) continue;
        Failure status = files.CopyNew(from, to);
        std::u16string reason = status == Failure::None ? std::u16string() : Utf8ToUtf16(files.LastError().message);
        // A copy that reads back different is removed, so a later run sees the file as missing and
        // copies it again.
        if (status == Failure::None && !SameContent(files, from, to)) {
            files.Remove(to);
            status = Failure::Other;
            reason = u"the copy does not read back as the default file";
        }
        if (status == Failure::None)
            report.copied.push_back(to);
        else
            report.failed.push_back({to, status, reason});
    }
    return report;
}

namespace {

// The same path with the staging folder in place of dataDir.
std::filesystem::path Moved(const std::filesystem::path& path, const std::filesystem::path& from,
                            const std::filesystem::path& to) {
    // For example, staging/Profile with dataDir D gives D/Profile.
    return to / path.lexically_relative(from);
}

} // namespace

WholeSeed SeedDataDirWhole(IFiles& files, const std::filesystem::path& installDir, const std::filesystem::path& dataDir,
                           const std::filesystem::path& staging) {
    std::error_code ec;
    // Leftovers in the staging folder are cleared first, so the staged copy holds only this run's
    // files.
    std::filesystem::remove_all(staging, ec);
    WholeSeed seed;
    seed.report = CopyDefaultDataFiles(files, installDir, staging);
    for (auto& f : seed.report.failed) f.file = Moved(f.file, staging, dataDir);
    for (auto& f : seed.report.copied) f = Moved(f, staging, dataDir);
    if (seed.report.failed.empty()) {
        // A folder replaces a missing name or an empty folder; a full one (another program's seed)
        // makes the rename fail, and that seed is kept.
        std::error_code renamed;
        std::filesystem::rename(staging, dataDir, renamed);
        // Where a rename does not replace an empty folder (Windows), the empty one goes first.
        if (renamed && std::filesystem::is_directory(dataDir, ec) && std::filesystem::is_empty(dataDir, ec) &&
            std::filesystem::remove(dataDir, ec)) {
            std::filesystem::rename(staging, dataDir, renamed);
        }
        // placed is true only when a rename succeeded; after any copy failure nothing is renamed
        // and dataDir is not touched.
        seed.placed = !renamed;
    }
    if (!seed.placed) std::filesystem::remove_all(staging, ec);
    return seed;
}

std::vector<std::filesystem::path> MissingDefaultFiles(IFiles& files, const std::filesystem::path& installDir,
                                                       const std::filesystem::path& dataDir) {
    std::vector<std::filesystem::path> missing;
    for (std::string_view name : kDefaultDataFiles) {
        const std::filesystem::path rel = std::filesystem::path(name).make_preferred();
        // Returns relative paths, so the caller can join them to either folder.
        if (files.Exists(installDir / rel) && !files.Exists(dataDir / rel)) missing.push_back(rel);
    }
    return missing;
}

SeedReport CompleteDataDir(IFiles& files, const std::filesystem::path& installDir, const std::filesystem::path& dataDir,
                           const std::filesystem::path& staging) {
    SeedReport report;
    std::error_code ec;
    std::filesystem::remove_all(staging, ec);
    for (const std::filesystem::path& rel : MissingDefaultFiles(files, installDir, dataDir)) {
        const std::filesystem::path from = installDir / rel, staged = staging / rel, to = dataDir / rel;
        // Creates both the staging and target parent folders first. Any step's failure stops the
        // remaining steps for that file and is reported against the target path.
        Failure status = files.CreateDirectories(staged.parent_path());
        if (status == Failure::None) status = files.CreateDirectories(to.parent_path());
        if (status == Failure::None) status = files.CopyNew(from, staged);
        std::u16string reason = status == Failure::None ? std::u16string() : Utf8ToUtf16(files.LastError().message);
        if (status == Failure::None && !SameContent(files, from, staged)) {
            status = Failure::Other;
            reason = u"the copy does not read back as the default file";
        }
        if (status == Failure::None) {
            // Only a copy that passed its check is moved over the target, so a mismatched copy
            // never reaches dataDir.
            status = files.Replace(staged, to);
            if (status != Failure::None) reason = Utf8ToUtf16(files.LastError().message);
        }
        if (status == Failure::None)
            report.copied.push_back(to);
        else
            report.failed.push_back({to, status, reason});
    }
    // Removes staged copies that were not moved, including failed ones.
    std::filesystem::remove_all(staging, ec);
    return report;
}

} // namespace n640
