// libFuzzer target: any bytes as Macro.cfg. Besides the sanitizers, checks that the listing, the
// lookup, new ids and storing a macro agree with each other on whatever the file held, and that
// every save writes back exactly what the file held with only the change made.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "macro/MacroLibrary.h"
#include "testing/MemoryFiles.h"
#include "testing/RecordingClock.h"
#include "testing/RecordingNotifier.h"
#include "testing/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace n640;
    using testing::FuzzCheck;
    testing::CMemoryFiles files;
    testing::CRecordingNotifier notifier;
    testing::CRecordingClock clock;
    CMacroLibrary library("D", files, notifier, [](std::string_view) { return std::u16string(u"%s"); }, clock);
    files.files[library.FilePath()] = std::string(reinterpret_cast<const char*>(data), size);
    FuzzCheck(library.LoadMacroLibrary());

    // Position i as read: the file's bytes, zeros past its end and nothing beyond the library.
    const auto readRecord = [&](size_t i) {
        MacroRecord r{};
        const size_t offset = i * sizeof r;
        if (offset < size) std::memcpy(&r, data + offset, std::min(sizeof r, size - offset));
        return r;
    };
    // The file written holds every position as read, but for one that changed.
    const auto writtenAsRead = [&](size_t except) {
        const std::string& file = files.files[library.FilePath()];
        if (file.size() != CMacroLibrary::Size() * sizeof(MacroRecord)) return false;
        for (size_t i = 0; i < CMacroLibrary::Size(); ++i) {
            const MacroRecord r = readRecord(i);
            if (i != except && std::memcmp(file.data() + i * sizeof r, &r, sizeof r) != 0) return false;
        }
        return true;
    };
    static const MacroRecord zero{};
    size_t nonZero = 0;
    for (size_t i = 0; i < CMacroLibrary::Size(); ++i) {
        const MacroRecord r = readRecord(i);
        if (std::memcmp(&r, &zero, sizeof r) != 0) ++nonZero;
    }
    FuzzCheck(library.RecordsInMemory() == nonZero);

    size_t listed = 0;
    for (int category = 1; category <= kGameCategoryCount; ++category) {
        for (const MacroListEntry& entry : library.ListCategory(category)) {
            const MacroRecord* found = library.Find(entry.id);
            FuzzCheck(found != nullptr && MacroCategory(found->id) == static_cast<uint32_t>(category));
            ++listed;
        }
    }
    FuzzCheck(listed <= CMacroLibrary::Size());

    const uint32_t id = library.NewMacroId(kCustomCategory, size);
    FuzzCheck(library.Find(id) == nullptr && MacroCategory(id) == static_cast<uint32_t>(kCustomCategory));
    std::vector<MacroItem> items = {{MacroItemKind::Press, 0x41}, {MacroItemKind::Release, 0x41}};
    const auto candidate = BuildMacro(items, u"1", u"fuzz", id);
    FuzzCheck(candidate.has_value());
    const bool stored = library.StoreMacro(*candidate);
    if (!stored) {
        // A full library: nothing was written; a save writes back what was read.
        FuzzCheck(files.files[library.FilePath()] == std::string_view(reinterpret_cast<const char*>(data), size));
        FuzzCheck(library.SaveMacroLibrary() && writtenAsRead(CMacroLibrary::Size()));
        return 0;
    }
    // Only the position that took the macro changed, in memory and in the file.
    const MacroRecord* found = library.Find(id);
    FuzzCheck(found != nullptr);
    size_t position = CMacroLibrary::Size();
    for (size_t i = 0; i < CMacroLibrary::Size(); ++i)
        if (&library.Record(i) == found) position = i;
    FuzzCheck(position < CMacroLibrary::Size() && writtenAsRead(position));
    FuzzCheck(std::memcmp(files.files[library.FilePath()].data() + position * sizeof(MacroRecord), found,
                          sizeof(MacroRecord)) == 0);

    // Deleting leaves that position all zero.
    FuzzCheck(library.DeleteMacro(id));
    FuzzCheck(library.Find(id) == nullptr && writtenAsRead(position));
    FuzzCheck(
        std::memcmp(files.files[library.FilePath()].data() + position * sizeof(MacroRecord), &zero, sizeof zero) == 0);
    return 0;
}
