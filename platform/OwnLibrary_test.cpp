/*
 * Checks that OwnLibraryPath accepts only a plain ".dll" name, in any case, under an absolute
 * install folder, and returns an empty path in every other case; it also checks that the failure
 * text names both the file and the failed call.
 */
#include "platform/OwnLibrary.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

#if defined(_WIN32)
// Each platform has its own folder because is_absolute on Windows needs a drive as well as a root.
const std::filesystem::path kInstall = L"C:\\Users\\Ann\\AppData\\Local\\Programs\\Zentu\\N640";
#else
const std::filesystem::path kInstall = "/opt/zentu/n640";
#endif

TEST(OwnLibrary, OnlyAPlainDllNameUnderAnAbsoluteInstallDirIsLoaded) {
    EXPECT_EQ(OwnLibraryPath(kInstall, u"MenuEx.dll"), kInstall / "MenuEx.dll");
    EXPECT_EQ(OwnLibraryPath(kInstall, u"menuex.DLL"), kInstall / "menuex.DLL");
    struct Case {
        const char* name;
        std::filesystem::path installDir;
        std::u16string file;
    };
    // Each case must give an empty path, whether the folder is not absolute or the name has a
    // separator, a drive colon, a control character or no ".dll".
    const Case refused[] = {
        {"no install folder", {}, u"MenuEx.dll"},
        {"relative install folder (the current folder)", "dist", u"MenuEx.dll"},
        {"empty name", kInstall, u""},
        {"name without .dll (the loader would add it and search)", kInstall, u"MenuEx"},
        {"only the extension", kInstall, u".dll"},
        {"folder part", kInstall, u"sub\\MenuEx.dll"},
        {"forward slash", kInstall, u"../MenuEx.dll"},
        {"drive", kInstall, u"C:MenuEx.dll"},
        {"parent", kInstall, u".."},
        {"control character", kInstall, u"Menu\nEx.dll"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(OwnLibraryPath(c.installDir, c.file).empty());
    }
}

TEST(OwnLibrary, FailureTextNamesTheFileAndTheCall) {
    // The code 127 must appear in decimal right after the call's name, as LibraryFailureText
    // builds it with to_string.
    const std::u16string text = LibraryFailureText(kInstall / "MenuEx.dll", u"GetProcAddress (CreateMenuEx)", 127);
    EXPECT_NE(text.find(u"MenuEx.dll"), std::u16string::npos);
    EXPECT_NE(text.find(u"GetProcAddress (CreateMenuEx) failed (error 127)"), std::u16string::npos);
}

} // namespace
} // namespace n640
