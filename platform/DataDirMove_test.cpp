#include "platform/DataDirMove.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <map>
#include <string>

#include "platform/FolderEntry.h"
#include "platform/Text.h"
#include "testing/TempDir.h"

namespace n640 {
namespace {

using testing::CTempDir;
using testing::ReadBytes;
using testing::WriteBytes;

// The data folder of a user with profiles and macros, as relative path → bytes.
const std::map<std::string, std::vector<uint8_t>> kUserData = {
    {"Macro.cfg", std::vector<uint8_t>(70000, 0x5A)},
    {"Language.cfg", {2, 0, 0, 0}},
    {"Profile/ConfigInfo.cfg", {3, 0, 0, 0}},
    {"Profile/Profile1.cfg", std::vector<uint8_t>(1024, 0x11)},
    {"Profile/Profile4.cfg", std::vector<uint8_t>(1024, 0x44)},
    {"Sts.cfg", {}},  // an empty file moves too
};

void Fill(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "Profile");
    for (const auto& [name, bytes] : kUserData) WriteBytes(dir / name, bytes);
}

// Every file below dir, relative path → bytes.
std::map<std::string, std::vector<uint8_t>> Contents(const std::filesystem::path& dir) {
    std::map<std::string, std::vector<uint8_t>> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            found[entry.path().lexically_relative(dir).generic_string()] = ReadBytes(entry.path());
    return found;
}

// The real file system, with the write of the n-th file (counted from 1) failing as a full disk would.
class CFailingFiles final : public CSystemFiles {
public:
    explicit CFailingFiles(int failAt) : failAt_(failAt) {}
    Failure WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) override {
        if (++writes_ == failAt_) {
            CSystemFiles::WriteFlushed(file, data, size / 2);  // half of it reached the disk
            return Failure::Other;
        }
        return CSystemFiles::WriteFlushed(file, data, size);
    }

private:
    int failAt_;
    int writes_ = 0;
};

struct MoveFixture {
    CTempDir root;
    std::filesystem::path oldDir = root / "Temp" / "ZENTU" / "N640";
    std::filesystem::path newDir = root / "Local" / "ZENTU" / "N640";
    CSystemFolders folders;
};

TEST(DataDirMove, OldFolderOnlyIsCopiedWholeAndLeftInPlace) {
    MoveFixture f;
    Fill(f.oldDir);
    const DataDirChoice choice = ChooseDataDir(CSystemFiles::Instance(), f.folders, f.oldDir, f.newDir);
    EXPECT_EQ(choice.dir, f.newDir);
    EXPECT_TRUE(choice.moved);
    EXPECT_EQ(choice.problem, u"");
    EXPECT_EQ(Contents(f.newDir), kUserData);  // nothing more (no temporary files), nothing less
    EXPECT_EQ(Contents(f.oldDir), kUserData);
    EXPECT_FALSE(std::filesystem::exists(DataDirStaging(f.newDir)));

    // The next start finds the new folder and moves nothing again, even after the user changed it.
    WriteBytes(f.newDir / "Language.cfg", std::vector<uint8_t>{1, 0, 0, 0});
    const DataDirChoice again = ChooseDataDir(CSystemFiles::Instance(), f.folders, f.oldDir, f.newDir);
    EXPECT_EQ(again.dir, f.newDir);
    EXPECT_FALSE(again.moved);
    EXPECT_EQ(ReadBytes(f.newDir / "Language.cfg"), (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST(DataDirMove, NewFolderWinsAndNeitherMeansTheNewOne) {
    struct Case {
        const char* name;
        bool oldExists, newExists;
    };
    for (const Case& c : {Case{"new only", false, true}, Case{"both", true, true}, Case{"neither", false, false}}) {
        SCOPED_TRACE(c.name);
        MoveFixture f;
        if (c.oldExists) Fill(f.oldDir);
        if (c.newExists) {
            std::filesystem::create_directories(f.newDir);
            WriteBytes(f.newDir / "Language.cfg", std::vector<uint8_t>{1, 0, 0, 0});
        }
        const DataDirChoice choice = ChooseDataDir(CSystemFiles::Instance(), f.folders, f.oldDir, f.newDir);
        EXPECT_EQ(choice.dir, f.newDir);
        EXPECT_FALSE(choice.moved);
        EXPECT_EQ(choice.problem, u"");
        // The new folder is not touched, and not made when absent (first-run seeding makes it).
        EXPECT_EQ(std::filesystem::exists(f.newDir), c.newExists);
        if (c.newExists) {
            EXPECT_EQ(Contents(f.newDir).size(), 1u);
        }
        if (c.oldExists) {
            EXPECT_EQ(Contents(f.oldDir), kUserData);
        }
    }
    // Without a known old folder (the temporary folder could not be had), nothing is moved.
    MoveFixture f;
    EXPECT_EQ(ChooseDataDir(CSystemFiles::Instance(), f.folders, {}, f.newDir).dir, f.newDir);
}

TEST(DataDirMove, ACopyFailingMidwayLeavesNoNewFolderAndKeepsTheOldOne) {
    const int fileCount = static_cast<int>(kUserData.size());
    for (int failAt : {1, fileCount / 2, fileCount}) {
        SCOPED_TRACE(failAt);
        MoveFixture f;
        Fill(f.oldDir);
        CFailingFiles files(failAt);
        const DataDirChoice choice = ChooseDataDir(files, f.folders, f.oldDir, f.newDir);
        EXPECT_EQ(choice.dir, f.oldDir);
        EXPECT_FALSE(choice.moved);
        EXPECT_NE(choice.problem.find(u"cannot write"), std::u16string::npos);
        EXPECT_FALSE(std::filesystem::exists(f.newDir));
        EXPECT_FALSE(std::filesystem::exists(DataDirStaging(f.newDir)));
        EXPECT_EQ(Contents(f.oldDir), kUserData);
        EXPECT_EQ(Contents(f.root / "Local"), (std::map<std::string, std::vector<uint8_t>>{}));

        // A later run that can write moves everything.
        const DataDirChoice later = ChooseDataDir(CSystemFiles::Instance(), f.folders, f.oldDir, f.newDir);
        EXPECT_TRUE(later.moved);
        EXPECT_EQ(Contents(f.newDir), kUserData);
    }
}

TEST(DataDirMove, LeftoversOfACutOffMoveAreReplaced) {
    MoveFixture f;
    Fill(f.oldDir);
    std::filesystem::create_directories(DataDirStaging(f.newDir) / "Profile");
    WriteBytes(DataDirStaging(f.newDir) / "Profile" / "Profile1.cfg", std::vector<uint8_t>{9});
    WriteBytes(DataDirStaging(f.newDir) / "stray", std::vector<uint8_t>{9});
    const DataDirChoice choice = ChooseDataDir(CSystemFiles::Instance(), f.folders, f.oldDir, f.newDir);
    EXPECT_TRUE(choice.moved);
    EXPECT_EQ(Contents(f.newDir), kUserData);
}

TEST(DataDirMove, ACopyThatDoesNotReadBackIsAFailure) {
    // A disk that acknowledges the write and then returns other bytes.
    class CCorruptingFiles final : public CSystemFiles {
    public:
        Failure WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) override {
            std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            if (!bytes.empty()) bytes.back() ^= 1;
            return CSystemFiles::WriteFlushed(file, bytes.data(), bytes.size());
        }
    } files;
    MoveFixture f;
    Fill(f.oldDir);
    const DataDirChoice choice = ChooseDataDir(files, f.folders, f.oldDir, f.newDir);
    EXPECT_EQ(choice.dir, f.oldDir);
    EXPECT_NE(choice.problem.find(u"does not read back"), std::u16string::npos);
    EXPECT_FALSE(std::filesystem::exists(f.newDir));
    EXPECT_FALSE(std::filesystem::exists(DataDirStaging(f.newDir)));
}

// Makes a directory link; false where the system does not let this user make one.
bool LinkFolder(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
    // The standard library of this toolchain makes no links on Windows.
    constexpr DWORD kDirectory = 0x1, kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_*
    // Some systems answer success and make nothing (Wine 8): only a link that is there counts.
    return CreateSymbolicLinkW(link.c_str(), target.c_str(), kDirectory | kUnprivileged) != 0 &&
           KindOfEntry(link) == EntryKind::Link;
#else
    std::error_code ec;
    std::filesystem::create_directory_symlink(target, link, ec);
    return !ec;
#endif
}

// A link in the old folder would bring another folder's files into the copy, and a link planted
// where the staging folder goes would make the clean-up empty the folder it points to.
TEST(DataDirMove, LinksAreNeitherFollowedNorEmptied) {
    MoveFixture f;
    Fill(f.oldDir);
    const std::filesystem::path canary = f.root / "Documents";
    std::filesystem::create_directories(canary);
    WriteBytes(canary / "canary.txt", std::vector<uint8_t>{7, 7, 7});
    if (!LinkFolder(canary, f.oldDir / "Profile" / "linked"))
        GTEST_SKIP() << "this system does not let the test make a directory link";
    const DataDirChoice refused = ChooseDataDir(CSystemFiles::Instance(), f.folders, f.oldDir, f.newDir);
    EXPECT_EQ(refused.dir, f.oldDir);
    EXPECT_FALSE(refused.moved);
    EXPECT_NE(refused.problem.find(u"a link or junction"), std::u16string::npos) << Utf16ToUtf8(refused.problem);
    EXPECT_FALSE(std::filesystem::exists(f.newDir));
    EXPECT_EQ(ReadBytes(canary / "canary.txt"), (std::vector<uint8_t>{7, 7, 7}));

    // Without the link in the old folder, but with one where the staging folder goes.
    std::filesystem::remove(f.oldDir / "Profile" / "linked");
    std::filesystem::create_directories(f.newDir.parent_path());
    ASSERT_TRUE(LinkFolder(canary, DataDirStaging(f.newDir)));
    const DataDirChoice moved = ChooseDataDir(CSystemFiles::Instance(), f.folders, f.oldDir, f.newDir);
    EXPECT_TRUE(moved.moved) << Utf16ToUtf8(moved.problem);
    EXPECT_EQ(Contents(f.newDir), kUserData);
    EXPECT_EQ(Contents(canary), (std::map<std::string, std::vector<uint8_t>>{{"canary.txt", {7, 7, 7}}}));
}

} // namespace
} // namespace n640
