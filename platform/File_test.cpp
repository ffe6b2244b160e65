#include "platform/File.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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

// The bounded whole-file read: the file's size is told also when it is over the limit (nothing is
// read then), and what is not a file is refused without waiting on it.
TEST(Files, ReadWholeReadsUpToItsLimitAndTellsTheSize) {
    CTempDir dir;
    CSystemFiles& files = CSystemFiles::Instance();
    WriteBytes(dir / "ten", std::vector<uint8_t>(10, 0x31));
    WriteBytes(dir / "empty", std::vector<uint8_t>{});
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        const char* name;
        std::filesystem::path file;
        size_t limit;
        Failure status;
        std::string bytes;
        uint64_t size;       // told when the file was opened
        std::string words;   // part of LastError() after a failure
    };
    const Case cases[] = {
        {"within the limit", dir / "ten", 16, Failure::None, std::string(10, '1'), 10, ""},
        {"exactly the limit", dir / "ten", 10, Failure::None, std::string(10, '1'), 10, ""},
        {"empty", dir / "empty", 0, Failure::None, "", 0, ""},
        {"over the limit", dir / "ten", 9, Failure::Other, "", 10, "file too large (10 bytes, at most 9)"},
        {"missing", dir / "absent", 16, Failure::NotFound, "", 77, ""},
#ifndef _WIN32  // there a folder is refused as access denied
        {"a folder", dir / "folder", 16, Failure::Other, "", 77, "Is a directory"},
        {"a device", "/dev/zero", 16, Failure::Other, "", 77, "not a regular file"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "left over";
        uint64_t size = 77;
        EXPECT_EQ(files.ReadWhole(c.file, c.limit, bytes, &size), c.status);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(size, c.size);
        if (c.status != Failure::None) {
            EXPECT_FALSE(files.LastError().message.empty());
            EXPECT_NE(files.LastError().message.find(c.words), std::string::npos) << files.LastError().message;
        }
    }
}

#ifndef _WIN32
TEST(Files, ReadWholeNeverWaitsForAPipesWriter) {
    CTempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::string bytes;
    EXPECT_EQ(CSystemFiles::Instance().ReadWhole(dir / "fifo", 16, bytes), Failure::Other);
    EXPECT_EQ(CSystemFiles::Instance().LastError().message, "not a regular file");
}
#endif

// A port whose disk fills up after a number of bytes of a streamed file, as a download meets it.
class CFillingDisk : public CSystemFiles {
public:
    size_t room = 0;
    bool failReplace = false;
    FreshFile CreateFresh(const std::filesystem::path& file) override {
        FreshFile fresh = CSystemFiles::CreateFresh(file);
        if (fresh.writer) fresh.writer = std::make_unique<CWriter>(std::move(fresh.writer), room);
        return fresh;
    }
    Failure Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return failReplace ? Failure::Other : CSystemFiles::Replace(from, to);
    }

private:
    class CWriter : public IFileWriter {
    public:
        CWriter(std::unique_ptr<IFileWriter> real, size_t room) : real_(std::move(real)), room_(room) {}
        Failure Write(const void* data, size_t size) override {
            const size_t fits = size < room_ ? size : room_;
            room_ -= fits;
            const Failure status = real_->Write(data, fits);
            return status != Failure::None || fits == size ? status : Failure::Other;
        }
        Failure Finish() override { return real_->Finish(); }

    private:
        std::unique_ptr<IFileWriter> real_;
        size_t room_;
    };
};

// A file written in pieces takes the place of the old one only whole: a full disk, a failed
// replace, or an end before it was put in place leaves the old bytes and no temporary file.
TEST(Files, StreamedReplacingWriteLeavesTheOldFileOrTheWholeNewOne) {
    const std::vector<uint8_t> old{1, 2, 3}, piece(1000, 0x42);
    enum class End { Whole, DiskFull, ReplaceFails, Abandoned };
    for (const End end : {End::Whole, End::DiskFull, End::ReplaceFails, End::Abandoned}) {
        SCOPED_TRACE(static_cast<int>(end));
        CTempDir dir;
        const std::filesystem::path file = dir / "image.bin";
        WriteBytes(file, old);
        CFillingDisk files;
        files.room = end == End::DiskFull ? 2500 : 1 << 20;
        files.failReplace = end == End::ReplaceFails;
        Failure status = Failure::None;
        {
            CReplacingWriter write(files, file);
            EXPECT_EQ(write.Temporary(), TemporaryFileFor(file));
            ASSERT_EQ(write.Open(), Failure::None);
            for (int i = 0; i < 3 && status == Failure::None; ++i) status = write.Write(piece.data(), piece.size());
            if (status == Failure::None && end != End::Abandoned) status = write.Finish();
            if (status == Failure::None && end != End::Abandoned) status = write.PutInPlace();
            if (end == End::Abandoned) {
                EXPECT_TRUE(std::filesystem::exists(TemporaryFileFor(file)));
            }
        }
        EXPECT_EQ(status, end == End::DiskFull || end == End::ReplaceFails ? Failure::Other : Failure::None);
        std::vector<uint8_t> whole;
        for (int i = 0; i < 3; ++i) whole.insert(whole.end(), piece.begin(), piece.end());
        EXPECT_EQ(ReadBytes(file), end == End::Whole ? whole : old);
        EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(file)));
    }
}

// The streamed write checks the file first as WriteFileReplacing does, keeps its mode, and never
// writes through a link planted under the temporary name.
TEST(Files, StreamedReplacingWriteKeepsTheModeAndIgnoresAPlantedLink) {
    CTempDir dir;
    CSystemFiles& files = CSystemFiles::Instance();
    const std::filesystem::path file = dir / "image.bin";
    EXPECT_EQ(CReplacingWriter(files, dir / "gone" / "image.bin").Open(), Failure::NotFound);
    WriteBytes(dir / "victim", std::vector<uint8_t>{9});
    WriteBytes(file, std::vector<uint8_t>{1});
#ifndef _WIN32
    std::filesystem::permissions(file, std::filesystem::perms(0640));
    std::filesystem::create_symlink(dir / "victim", TemporaryFileFor(file));
#endif
    CReplacingWriter write(files, file);
    ASSERT_EQ(write.Open(), Failure::None);
    ASSERT_EQ(write.Write("new", 3), Failure::None);
    ASSERT_EQ(write.Finish(), Failure::None);
    ASSERT_EQ(write.PutInPlace(), Failure::None);
    EXPECT_EQ(ReadBytes(file), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(ReadBytes(dir / "victim"), std::vector<uint8_t>{9});
#ifndef _WIN32
    EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(file).permissions()), 0640u);
#endif
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(file)));
}

} // namespace
} // namespace n640
