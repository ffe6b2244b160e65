/*
 * Checks the folder rules as pure functions of made-up base folders, the XDG fallbacks only where
 * they apply, and ResolveDirs both with explicit folders and with the real defaults of the machine
 * running the test, whose Windows data folder must differ from the temporary-folder place.
 */
#include "platform/Directories.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

TEST(Directories, WindowsDataDirFollowsTheBaseFolder) {
    EXPECT_EQ(WindowsDataDir(u"C:\\Users\\Ann\\AppData\\Local"), u"C:\\Users\\Ann\\AppData\\Local\\ZENTU\\N640");
    // A base that already ends in a backslash is not given a second one.
    EXPECT_EQ(WindowsDataDir(u"C:\\Users\\Ann\\AppData\\Local\\Temp\\"), u"C:\\Users\\Ann\\AppData\\Local\\Temp\\ZENTU\\N640");
    EXPECT_EQ(WindowsDataDir(u"D:\\tmp"), u"D:\\tmp\\ZENTU\\N640");
}

#if !defined(_WIN32)
TEST(Directories, XdgDataDirRules) {
    EXPECT_EQ(XdgDataDir("/data/xdg", "/home/ann"), std::filesystem::path("/data/xdg") / "zentu-n640");
    EXPECT_EQ(XdgDataDir("", "/home/ann"), std::filesystem::path("/home/ann") / ".local" / "share" / "zentu-n640");
    EXPECT_EQ(XdgDataDir(nullptr, "/home/ann"), std::filesystem::path("/home/ann") / ".local" / "share" / "zentu-n640");
    // A relative XDG_DATA_HOME counts as unset, so HOME is used.
    EXPECT_EQ(XdgDataDir("relative/dir", "/home/ann"), std::filesystem::path("/home/ann") / ".local" / "share" / "zentu-n640");
    EXPECT_TRUE(XdgDataDir(nullptr, nullptr).empty());
}
#endif

TEST(Directories, ExplicitFoldersWinAndDefaultsAreAbsolute) {
    const AppDirs given = ResolveDirs(std::filesystem::path("inst"), std::filesystem::path("data"));
    EXPECT_EQ(given.installDir, std::filesystem::path("inst"));
    EXPECT_EQ(given.dataDir, std::filesystem::path("data"));

    const AppDirs defaults = ResolveDirs();
    EXPECT_TRUE(defaults.installDir.is_absolute()) << defaults.installDir;
    EXPECT_TRUE(std::filesystem::is_directory(defaults.installDir));
#if defined(_WIN32)
    const std::u16string data = defaults.dataDir.u16string();
    // 11 is the length of \ZENTU\N640 (1 + 5 + 1 + 4); the assertion stops the test before substr
    // would get a start past the end.
    ASSERT_GE(data.size(), 11u);
    EXPECT_EQ(data.substr(data.size() - 11), u"\\ZENTU\\N640");
    // Not below the temporary folder, whose files the system's clean-ups delete.
    const std::u16string legacy = LegacyDataDir().u16string();
    ASSERT_GE(legacy.size(), 11u);
    EXPECT_EQ(legacy.substr(legacy.size() - 11), u"\\ZENTU\\N640");
    EXPECT_NE(data, legacy);
#else
    // Off Windows there is no old place, so the move has no old folder to copy.
    EXPECT_TRUE(LegacyDataDir().empty());
    EXPECT_EQ(defaults.dataDir.filename(), "zentu-n640");
#endif
}

} // namespace
} // namespace n640
