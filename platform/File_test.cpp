#include "platform/File.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/Text.h"
#include "testing/TempDir.h"

namespace n640 {
namespace {

using testing::CTempDir;
using testing::ReadBytes;
using testing::WriteBytes;

// The reason of a failure is one line of UTF-8 text on every platform (the Windows port converts
// the system's UTF-16 message), so it can go into a terminal or a UTF-16 message unchanged.
TEST(Files, LastErrorIsOneLineOfUtf8) {
    CTempDir dir;
    CSystemFiles& files = CSystemFiles::Instance();
    std::array<uint8_t, 4> buffer{};
    size_t got = 0;
    ASSERT_EQ(files.Read(dir / "absent", buffer.data(), buffer.size(), &got), Failure::NotFound);
    const std::string reason = files.LastError().message;
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(reason)), reason) << "not UTF-8: " << reason;
}

TEST(Files, ReadTellsMissingFileFromMissingFolderFromSuccess) {
    CTempDir dir;
    CSystemFiles& files = CSystemFiles::Instance();
    WriteBytes(dir / "five", std::vector<uint8_t>{1, 2, 3, 4, 5});
    std::array<uint8_t, 8> buffer{};
    size_t got = 99;

    EXPECT_EQ(files.Read(dir / "five", buffer.data(), 3, &got), Failure::None);
    EXPECT_EQ(got, 3u);  // a long file is read only up to the capacity
    EXPECT_EQ(files.Read(dir / "five", buffer.data(), buffer.size(), &got), Failure::None);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(buffer[4], 5);

    EXPECT_EQ(files.Read(dir / "absent", buffer.data(), buffer.size(), &got), Failure::NotFound);
    EXPECT_EQ(files.Read(dir / "no" / "such" / "file", buffer.data(), buffer.size(), &got), Failure::NotFound);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(files.OpenExisting(dir / "absent"), Failure::NotFound);
    EXPECT_EQ(files.WriteFlushed(dir / "no" / "file", "x", 1), Failure::NotFound);
}

TEST(Files, ReplacingWriteCreatesAndReplaces) {
    CTempDir dir;
    CSystemFiles& files = CSystemFiles::Instance();
    const std::vector<uint8_t> first(1000, 0xAA), second{7, 8, 9};
    ASSERT_EQ(WriteFileReplacing(files, dir / "data.cfg", first.data(), first.size()), Failure::None);
    EXPECT_EQ(ReadBytes(dir / "data.cfg"), first);
    ASSERT_EQ(WriteFileReplacing(files, dir / "data.cfg", second.data(), second.size()), Failure::None);
    EXPECT_EQ(ReadBytes(dir / "data.cfg"), second);  // truncated, not overlaid
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(dir / "data.cfg")));
    EXPECT_EQ(WriteFileReplacing(files, dir / "gone" / "data.cfg", second.data(), second.size()), Failure::NotFound);
}

// A crash or a full disk between writing the new bytes and putting them in place.
class CFailingStep : public CSystemFiles {
public:
    bool failWrite = false;
    bool failReplace = false;
    Failure WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) override {
        if (failWrite) {
            CSystemFiles::WriteFlushed(file, data, size / 2);  // half written, then the disk is full
            return Failure::Other;
        }
        return CSystemFiles::WriteFlushed(file, data, size);
    }
    Failure Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return failReplace ? Failure::Other : CSystemFiles::Replace(from, to);
    }
};

TEST(Files, FailedWriteLeavesTheOldFileIntact) {
    for (const bool atReplace : {false, true}) {
        SCOPED_TRACE(atReplace ? "replace fails" : "write fails");
        CTempDir dir;
        const std::vector<uint8_t> old{1, 2, 3, 4, 5, 6}, next(5000, 0x55);
        WriteBytes(dir / "Macro.cfg", old);
        CFailingStep files;
        files.failWrite = !atReplace;
        files.failReplace = atReplace;
        EXPECT_EQ(WriteFileReplacing(files, dir / "Macro.cfg", next.data(), next.size()), Failure::Other);
        EXPECT_EQ(ReadBytes(dir / "Macro.cfg"), old);
        EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(dir / "Macro.cfg")));
    }
}

// A name as long as the file system allows (255) still has a temporary name beside it, and two
// long names that start alike do not share one.
TEST(Files, LongNamesGetShortTemporaryNames) {
    CTempDir dir;
    const std::filesystem::path a = dir / (std::string(250, 'a') + "1"), b = dir / (std::string(250, 'a') + "2");
    EXPECT_LE(TemporaryFileFor(a).filename().native().size(), 255u);
    EXPECT_NE(TemporaryFileFor(a), TemporaryFileFor(b));
    EXPECT_EQ(TemporaryFileFor(a).parent_path(), a.parent_path());
#ifndef _WIN32  // there the whole path would pass the 260 characters a plain path may have
    const std::vector<uint8_t> bytes{7, 8, 9};
    ASSERT_EQ(WriteFileReplacing(CSystemFiles::Instance(), a, bytes.data(), bytes.size()), Failure::None);
    EXPECT_EQ(ReadBytes(a), bytes);
#endif
}

TEST(Files, CopyNewNeverOverwrites) {
    CTempDir dir;
    CSystemFiles& files = CSystemFiles::Instance();
    WriteBytes(dir / "a", std::vector<uint8_t>{1});
    WriteBytes(dir / "b", std::vector<uint8_t>{2});
    EXPECT_NE(files.CopyNew(dir / "a", dir / "b"), Failure::None);
    EXPECT_EQ(ReadBytes(dir / "b"), std::vector<uint8_t>{2});
    EXPECT_EQ(files.CopyNew(dir / "a", dir / "c"), Failure::None);
    EXPECT_EQ(ReadBytes(dir / "c"), std::vector<uint8_t>{1});
    EXPECT_EQ(files.CopyNew(dir / "absent", dir / "d"), Failure::NotFound);
    EXPECT_EQ(files.CreateDirectories(dir / "x" / "y" / "z"), Failure::None);
    EXPECT_EQ(files.CreateDirectories(dir / "x" / "y"), Failure::None);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x" / "y" / "z"));
}

TEST(Files, ReadOnlyFileIsAccessDeniedAndKept) {
    CTempDir dir;
    CSystemFiles& files = CSystemFiles::Instance();
    const std::vector<uint8_t> old{9, 9, 9}, next{1};
    WriteBytes(dir / "locked.cfg", old);
    testing::MakeReadOnly(dir / "locked.cfg");
    const Failure status = WriteFileReplacing(files, dir / "locked.cfg", next.data(), next.size());
    if (status == Failure::None)
        GTEST_SKIP() << "this account may replace read-only files (root), so access cannot be refused here";
    EXPECT_EQ(status, Failure::AccessDenied);
    EXPECT_EQ(ReadBytes(dir / "locked.cfg"), old);
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(dir / "locked.cfg")));
}

} // namespace
} // namespace n640
