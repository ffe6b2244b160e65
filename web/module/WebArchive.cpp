/*
 * Packs the profile and macro files into one archive and checks files offered for import. An
 * archive is a magic, a version word and a zero word, followed by each entry of kArchivedFiles in
 * order at its fixed size. Its total length is therefore fixed (ArchiveSize), and SplitArchive can
 * cut it back apart by offsets alone. CheckArchive and CheckMacroLibraryFile classify a file
 * before use: empty, another kind of file, a differing version, a wrong size, or a bad record,
 * with the record named. ImportProblemName gives each result a short name.
 */
#include "web/module/WebArchive.h"

#include <algorithm>
#include <cstring>

#include "config/ProfileImage.h"
#include "config/ProfileSlot.h"
#include "macro/MacroRecord.h"

namespace n640 {

namespace {

// The macro library file is kMacroLibrarySize MacroRecord structures placed back to back.
constexpr size_t kLibraryFileSize = sizeof(MacroRecord) * kMacroLibrarySize;

// Reads four bytes at offset in the machine's byte order, and memcpy avoids an unaligned read. The
// caller must make sure offset + 4 is within bytes.
uint32_t Word(std::span<const uint8_t> bytes, size_t offset) {
    uint32_t w = 0;
    std::memcpy(&w, bytes.data() + offset, sizeof w);
    return w;
}

// Appends in the machine's byte order, the same order Word reads back.
void PutWord(std::vector<uint8_t>& bytes, uint32_t w) {
    const auto* p = reinterpret_cast<const uint8_t*>(&w);
    bytes.insert(bytes.end(), p, p + sizeof w);
}

bool HasArchiveMagic(std::span<const uint8_t> bytes) {
    return bytes.size() >= kArchiveMagic.size() &&
           std::equal(kArchiveMagic.begin(), kArchiveMagic.end(), bytes.begin());
}

// The first record of the library file that is neither free nor a stored macro, from 1; 0 for none.
size_t FirstBadMacro(std::span<const uint8_t> library) {
    // The library must hold at least kLibraryFileSize bytes. Record i starts at i *
    // sizeof(MacroRecord).
    for (size_t i = 0; i < kMacroLibrarySize; ++i) {
        MacroRecord record;
        std::memcpy(&record, library.data() + i * sizeof record, sizeof record);
        // Records are counted from 1 so that 0 can mean none: a bad third record returns 3.
        if (!IsFreeRecord(record) && !IsStoredMacro(record)) return i + 1;
    }
    return 0;
}

ImportCheck WrongSize(size_t got, size_t expected) {
    return {ImportProblem::WrongSize, std::to_string(got) + " / " + std::to_string(expected)};
}

ImportCheck BadMacro(size_t record) {
    return {ImportProblem::BadRecord, "record " + std::to_string(record) + " of Macro.cfg"};
}

} // namespace

// The order and sizes here define the archive layout. Changing either changes ArchiveSize, and
// archives built with the old table then fail the size check.
const std::array<ArchivedFile, 7> kArchivedFiles = {{
    {"Profile/ConfigInfo.cfg", sizeof(ConfigInfo)},
    {"Profile/Profile1.cfg", sizeof(ProfileImage)},
    {"Profile/Profile2.cfg", sizeof(ProfileImage)},
    {"Profile/Profile3.cfg", sizeof(ProfileImage)},
    {"Profile/Profile4.cfg", sizeof(ProfileImage)},
    {"Profile/Profile5.cfg", sizeof(ProfileImage)},
    {"Macro.cfg", kLibraryFileSize},
}};

size_t ArchiveSize() {
    size_t size = kArchiveHeaderSize;
    for (const ArchivedFile& f : kArchivedFiles) size += f.size;
    return size;
}

std::vector<uint8_t> BuildArchive(const std::function<const std::vector<uint8_t>*(std::string_view name)>& bytesOf) {
    std::vector<uint8_t> archive(kArchiveMagic.begin(), kArchiveMagic.end());
    PutWord(archive, kArchiveVersion);
    PutWord(archive, 0);
    for (const ArchivedFile& f : kArchivedFiles) {
        const std::vector<uint8_t>* bytes = bytesOf(f.name);
        // A missing file becomes all zeros, and a longer file is cut to its slot. For example, 100
        // bytes in a 120-byte slot keeps all 100 and adds 20 zeros.
        const size_t kept = bytes ? std::min(bytes->size(), f.size) : 0;
        if (kept > 0) archive.insert(archive.end(), bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(kept));
        archive.resize(archive.size() + (f.size - kept), 0);
    }
    return archive;
}

ImportCheck CheckArchive(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return {ImportProblem::Empty, {}};
    if (!HasArchiveMagic(bytes)) {
        // Without the archive magic, a file of a profile's size, or one starting with the profile
        // magic, is reported as a profile.
        if (bytes.size() == sizeof(ProfileImage) || (bytes.size() >= 4 && Word(bytes, 0) == kProfileMagic))
            return {ImportProblem::ProfileFile, {}};
        if (bytes.size() == kLibraryFileSize) return {ImportProblem::MacroFile, {}};
        return {ImportProblem::OtherKind, {}};
    }
    // A header too short to hold the version word is reported as a wrong size.
    if (bytes.size() < kArchiveHeaderSize) return WrongSize(bytes.size(), ArchiveSize());
    // The version is compared before the size, so an archive of another version, whose layout may
    // differ, is reported as a version problem.
    if (Word(bytes, 8) != kArchiveVersion) return {ImportProblem::NewerVersion, {}};
    // Once the size is exact, every subspan below is in range.
    if (bytes.size() != ArchiveSize()) return WrongSize(bytes.size(), ArchiveSize());
    size_t offset = kArchiveHeaderSize;
    for (const ArchivedFile& f : kArchivedFiles) {
        const auto part = bytes.subspan(offset, f.size);
        offset += f.size;
        // Any entry whose size equals a profile's must start with the profile magic. A failure
        // names the entry.
        if (f.size == sizeof(ProfileImage) && Word(part, 0) != kProfileMagic) return {ImportProblem::BadRecord, std::string(f.name)};
        if (f.size == kLibraryFileSize) {
            if (const size_t bad = FirstBadMacro(part)) return BadMacro(bad);
        }
    }
    return {};
}

std::string_view ImportProblemName(ImportProblem problem) {
    switch (problem) {
    // None maps to an empty name.
    case ImportProblem::None: return "";
    case ImportProblem::Empty: return "empty";
    case ImportProblem::ProfileFile: return "profile";
    case ImportProblem::MacroFile: return "macros";
    case ImportProblem::ArchiveFile: return "archive";
    case ImportProblem::OtherKind: return "other";
    case ImportProblem::NewerVersion: return "version";
    case ImportProblem::WrongSize: return "size";
    case ImportProblem::BadRecord: return "record";
    }
    return "other";
}

// Checks nothing itself, so CheckArchive should pass first. An entry that does not fit whole ends
// the split, and a short input yields fewer parts.
std::vector<std::vector<uint8_t>> SplitArchive(std::span<const uint8_t> bytes) {
    std::vector<std::vector<uint8_t>> files;
    size_t offset = kArchiveHeaderSize;
    for (const ArchivedFile& f : kArchivedFiles) {
        if (offset + f.size > bytes.size()) break;
        files.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                           bytes.begin() + static_cast<std::ptrdiff_t>(offset + f.size));
        offset += f.size;
    }
    return files;
}

ImportCheck CheckMacroLibraryFile(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return {ImportProblem::Empty, {}};
    // Only an exact-size file is read as a library. Other sizes are told apart as profile, then
    // archive, then wrong size.
    if (bytes.size() != kLibraryFileSize) {
        if (bytes.size() == sizeof(ProfileImage) || (bytes.size() >= 4 && Word(bytes, 0) == kProfileMagic))
            return {ImportProblem::ProfileFile, {}};
        if (HasArchiveMagic(bytes)) return {ImportProblem::ArchiveFile, {}};
        return WrongSize(bytes.size(), kLibraryFileSize);
    }
    if (const size_t bad = FirstBadMacro(bytes)) return BadMacro(bad);
    return {};
}

} // namespace n640
