#pragma once
// The page's "export all" file: the slot table, the five profiles and the macro library in one
// file of fixed size, and the checks a file must pass before it replaces anything.
//
// Layout (little-endian): "N640DATA", version (u32, 1), zero (u32), then ConfigInfo.cfg (8000
// bytes), Profile1.cfg .. Profile5.cfg (22252 bytes each) and Macro.cfg (500 x 4104 bytes), each
// as the driver writes it (a shorter file of the data directory is stored zero-filled, as it reads).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace n640 {

// The data files of the archive, in its order, with their sizes.
struct ArchivedFile {
    std::string_view name;  // relative to the data directory
    size_t size;
};
extern const std::array<ArchivedFile, 7> kArchivedFiles;

constexpr std::string_view kArchiveMagic = "N640DATA";
constexpr uint32_t kArchiveVersion = 1;
constexpr size_t kArchiveHeaderSize = 16;
size_t ArchiveSize();

// What is wrong with a file offered for import. detail: "<size> / <expected size>" for WrongSize,
// the file inside the archive ("Profile/Profile3.cfg", "record 13 of Macro.cfg") for BadRecord.
enum class ImportProblem {
    None,
    Empty,          // no bytes at all
    ProfileFile,    // a single profile file, not an archive
    MacroFile,      // a macro library (Macro.cfg), not an archive
    ArchiveFile,    // an archive, where a macro library was asked for
    OtherKind,      // neither this page's archive nor a file of the driver
    NewerVersion,   // an archive of a later version of the page
    WrongSize,      // the archive's magic, but cut short or with bytes appended
    BadRecord,      // a profile without the profile magic, or a macro record of another kind
};
struct ImportCheck {
    ImportProblem problem = ImportProblem::None;
    std::string detail;
};

// bytesOf gives the bytes of each archived file (nullptr: missing, stored as zeros).
std::vector<uint8_t> BuildArchive(const std::function<const std::vector<uint8_t>*(std::string_view name)>& bytesOf);

ImportCheck CheckArchive(std::span<const uint8_t> bytes);
// The problem's name for the page: "", "empty", "profile", "macros", "archive", "other",
// "version", "size", "record".
std::string_view ImportProblemName(ImportProblem problem);

// The files of a checked archive, in kArchivedFiles order.
std::vector<std::vector<uint8_t>> SplitArchive(std::span<const uint8_t> bytes);

// A Macro.cfg offered for import: exactly the library's size, and every record either free or
// a stored macro. ProfileFile, ArchiveFile, WrongSize or BadRecord otherwise.
ImportCheck CheckMacroLibraryFile(std::span<const uint8_t> bytes);

} // namespace n640
