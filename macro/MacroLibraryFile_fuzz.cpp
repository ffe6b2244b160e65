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

    // Written back as read: the bytes cut or filled with zeros to the library's size, whichever
    // of its records the library keeps in memory.
    const size_t fileSize = CMacroLibrary::Size() * sizeof(MacroRecord);
    std::string expected(reinterpret_cast<const char*>(data), std::min(size, fileSize));
    expected.resize(fileSize, '\0');
    size_t nonZero = 0;
    for (size_t i = 0; i < CMacroLibrary::Size(); ++i) {
        const std::string_view record(expected.data() + i * sizeof(MacroRecord), sizeof(MacroRecord));
        if (record.find_first_not_of('\0') != std::string_view::npos) ++nonZero;
    }
    FuzzCheck(library.RecordsInMemory() == nonZero);
    FuzzCheck(library.SaveMacroLibrary());
    FuzzCheck(files.files[library.FilePath()] == expected);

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
    FuzzCheck(files.files[library.FilePath()].size() == fileSize);
    if (!stored) {
        FuzzCheck(files.files[library.FilePath()] == expected);
        return 0;
    }
    // Only the position that took the macro changed, in memory and in the file.
    const MacroRecord* found = library.Find(id);
    FuzzCheck(found != nullptr);
    size_t position = CMacroLibrary::Size();
    for (size_t i = 0; i < CMacroLibrary::Size(); ++i)
        if (&library.Record(i) == found) position = i;
    FuzzCheck(position < CMacroLibrary::Size());
    std::string after = expected;
    std::memcpy(after.data() + position * sizeof(MacroRecord), found, sizeof(MacroRecord));
    FuzzCheck(files.files[library.FilePath()] == after);

    // Deleting leaves that position all zero.
    FuzzCheck(library.DeleteMacro(id));
    FuzzCheck(library.Find(id) == nullptr);
    std::fill_n(after.begin() + static_cast<std::ptrdiff_t>(position * sizeof(MacroRecord)), sizeof(MacroRecord), '\0');
    FuzzCheck(files.files[library.FilePath()] == after);
    return 0;
}
