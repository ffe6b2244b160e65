// The one loader of the program's own libraries, on the system: what a missing, a broken and an
// incomplete library report.

#include "platform/OwnLibrary.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "testing/TempDir.h"

namespace n640 {
namespace {

bool Has(const std::u16string& text, std::u16string_view part) { return text.find(part) != std::u16string::npos; }

TEST(OwnLibraryLoader, MissingAndBrokenLibrariesNameTheFileAndTheCall) {
    testing::CTempDir dir;
    const OwnLibrary missing = LoadOwnLibrary(dir.path(), u"MenuEx.dll");
    EXPECT_EQ(missing.module, nullptr);
    EXPECT_EQ(missing.file, dir / "MenuEx.dll");
    EXPECT_TRUE(Has(missing.failure, u"MenuEx.dll")) << std::string(missing.failure.begin(), missing.failure.end());
    EXPECT_TRUE(Has(missing.failure, u"LoadLibraryExW failed"));
    std::u16string entryFailure;
    EXPECT_EQ(OwnLibraryEntry(missing, "CreateMenuEx", &entryFailure), nullptr);
    EXPECT_EQ(entryFailure, missing.failure);

    testing::WriteBytes(dir / "Broken.dll", std::vector<uint8_t>(4096, 0x5A));
    const OwnLibrary broken = LoadOwnLibrary(dir.path(), u"Broken.dll");
    EXPECT_EQ(broken.module, nullptr);
    EXPECT_TRUE(Has(broken.failure, u"Broken.dll"));
    EXPECT_TRUE(Has(broken.failure, u"LoadLibraryExW failed"));

    // A name the rule refuses is not handed to the system's search at all.
    const OwnLibrary relative = LoadOwnLibrary(std::filesystem::path(L"dist"), u"MenuEx.dll");
    EXPECT_EQ(relative.module, nullptr);
    EXPECT_FALSE(relative.failure.empty());
}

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

} // namespace
} // namespace n640
