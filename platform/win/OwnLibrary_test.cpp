// The one loader of the program's own libraries, on the system: what a missing, a broken and an
// incomplete library report.

#include "platform/OwnLibrary.h"

#include <windows.h>

#include <fstream>

#include <gtest/gtest.h>

#include "testing/TempDir.h"

namespace n640 {
namespace {

// A substring check, so the tests hold whatever words surround the file and call names in the
// failure text.
bool Has(const std::u16string& text, std::u16string_view part) { return text.find(part) != std::u16string::npos; }

// A missing file and a file of garbage both fail at LoadLibraryExW. A lookup on either failed
// library copies the load failure rather than reporting GetProcAddress.
TEST(OwnLibraryLoader, MissingAndBrokenLibrariesNameTheFileAndTheCall) {
    testing::CTempDir dir;
    const OwnLibrary missing = LoadOwnLibrary(dir.path(), u"MenuEx.dll");
    EXPECT_EQ(missing.module, nullptr);
    EXPECT_EQ(missing.file, dir / "MenuEx.dll");
    EXPECT_TRUE(Has(missing.failure, u"MenuEx.dll")) << std::string(missing.failure.begin(), missing.failure.end());
    EXPECT_TRUE(Has(missing.failure, u"LoadLibraryExW failed"));
    std::u16string entryFailure;
    EXPECT_EQ(OwnLibraryEntry(missing, "CreateMenuEx", &entryFailure), nullptr);
    // entryFailure starts empty, so OwnLibraryEntry fills it with the stored load failure word for
    // word.
    EXPECT_EQ(entryFailure, missing.failure);

    // 4096 bytes of 0x5A carry no executable header, so the file exists but the system refuses to
    // load it.
    testing::WriteBytes(dir / "Broken.dll", std::vector<uint8_t>(4096, 0x5A));
    const OwnLibrary broken = LoadOwnLibrary(dir.path(), u"Broken.dll");
    EXPECT_EQ(broken.module, nullptr);
    EXPECT_TRUE(Has(broken.failure, u"Broken.dll"));
    EXPECT_TRUE(Has(broken.failure, u"LoadLibraryExW failed"));

    // A name the rule refuses is not handed to the system's search at all.
    const OwnLibrary relative = LoadOwnLibrary(std::filesystem::path(L"dist"), u"MenuEx.dll");
    // No module and some failure text is all that is checked here; the text's wording is left
    // open.
    EXPECT_EQ(relative.module, nullptr);
    EXPECT_FALSE(relative.failure.empty());
}

// version.dll in the system folder gives a full path that loads. GetFileVersionInfoSizeW is one of
// its exports, so the first lookup leaves failure empty, and the second lookup can then write its
// own text.
TEST(OwnLibraryLoader, AMissingEntryPointNamesItself) {
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const OwnLibrary library = LoadOwnLibrary(std::filesystem::path(system), u"version.dll");
    ASSERT_NE(library.module, nullptr) << std::string(library.failure.begin(), library.failure.end());
    std::u16string failure;
    EXPECT_NE(OwnLibraryEntry(library, "GetFileVersionInfoSizeW", &failure), nullptr);
    EXPECT_TRUE(failure.empty());
    EXPECT_EQ(OwnLibraryEntry(library, "NoSuchEntry", &failure), nullptr);
    EXPECT_TRUE(Has(failure, u"version.dll"));
    EXPECT_TRUE(Has(failure, u"GetProcAddress (NoSuchEntry) failed"));
}

// A system library is taken from the system folder, never from the current folder, where anyone
// could put a library of that name.
TEST(SystemLibrary, EntriesComeFromTheSystemFolderOnly) {
    testing::CTempDir dir;
    {
        // Begins with MZ but is no library: a search that looked in the current folder would meet
        // it before the real one.
        std::ofstream planted(dir.path() / "winmm.dll", std::ios::binary);
        planted << "MZ not a library";
    }
    wchar_t before[MAX_PATH];
    // The old folder is restored right after the call, before any ASSERT could leave the test with
    // the current folder changed.
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));
    void* play = SystemLibraryEntry(L"winmm.dll", "PlaySoundW");
    SetCurrentDirectoryW(before);
    ASSERT_NE(play, nullptr);
    HMODULE module = nullptr;
    // Finds the module holding the returned address without touching its reference count. Its file
    // path must then begin with the system folder, compared case-insensitively over the folder's
    // length.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   static_cast<LPCWSTR>(play), &module));
    wchar_t file[MAX_PATH], system[MAX_PATH];
    GetModuleFileNameW(module, file, MAX_PATH);
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(_wcsnicmp(file, system, length), 0);

    // A missing entry and a missing library both give nullptr rather than a failure text.
    EXPECT_EQ(SystemLibraryEntry(L"winmm.dll", "NoSuchEntry"), nullptr);
    EXPECT_EQ(SystemLibraryEntry(L"no-such-library.dll", "PlaySoundW"), nullptr);
}

} // namespace
} // namespace n640
