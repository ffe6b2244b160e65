#include "config/Seeding.h"

#include <gtest/gtest.h>

#include "testing/TempDir.h"

namespace n640 {
namespace {

using testing::CTempDir;
using testing::ReadBytes;
using testing::WriteBytes;

std::vector<uint8_t> Content(size_t i) { return std::vector<uint8_t>(3 + i, static_cast<uint8_t>(0x10 + i)); }

class SeedingTest : public ::testing::Test {
protected:
    SeedingTest() {
        for (size_t i = 0; i < kDefaultDataFiles.size(); ++i) WriteBytes(install / kDefaultDataFiles[i], Content(i));
    }
    CTempDir install, root;
    CSystemFiles& files = CSystemFiles::Instance();
};

TEST_F(SeedingTest, FirstRunCopiesTheNineFiles) {
    const std::filesystem::path data = root / "Temp" / "ZENTU" / "N640";
    std::filesystem::remove(install / "Sts.cfg");  // a missing source is skipped silently
    EXPECT_TRUE(SeedDataDir(files, install.path(), data));
    EXPECT_TRUE(std::filesystem::is_directory(data / "Profile"));
    for (size_t i = 0; i < kDefaultDataFiles.size(); ++i) {
        if (kDefaultDataFiles[i] == "Sts.cfg") {
            EXPECT_FALSE(std::filesystem::exists(data / "Sts.cfg"));
            continue;
        }
        EXPECT_EQ(ReadBytes(data / kDefaultDataFiles[i]), Content(i)) << kDefaultDataFiles[i];
    }
}

TEST_F(SeedingTest, ExistingDataDirIsLeftAlone) {
    const std::filesystem::path data = root / "N640";
    std::filesystem::create_directories(data / "Profile");
    WriteBytes(data / "Macro.cfg", std::vector<uint8_t>{0xEE});  // older than the install copy
    EXPECT_FALSE(SeedDataDir(files, install.path(), data));
    EXPECT_EQ(ReadBytes(data / "Macro.cfg"), std::vector<uint8_t>{0xEE});
    EXPECT_FALSE(std::filesystem::exists(data / "Profile" / "Profile3.cfg"));
    EXPECT_FALSE(std::filesystem::exists(data / "Language.cfg"));
}

// A disk that takes a copy but keeps only part of it, and one that refuses another copy outright.
class CLossyCopies : public CSystemFiles {
public:
    Failure CopyNew(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (to.filename() == "Profile2.cfg") {
            WriteBytes(to, std::vector<uint8_t>{0x10});  // reported as done, but short
            return Failure::None;
        }
        if (to.filename() == "Profile3.cfg") return Failure::Other;
        return CSystemFiles::CopyNew(from, to);
    }
};

TEST_F(SeedingTest, CopiesAreReadBackAndFailuresListed) {
    const std::filesystem::path data = root / "N640";
    std::filesystem::create_directories(data);  // an existing, empty folder
    CLossyCopies lossy;
    const SeedReport report = CopyDefaultDataFiles(lossy, install.path(), data);
    ASSERT_EQ(report.failed.size(), 2u);
    EXPECT_EQ(report.failed[0].file, data / "Profile" / "Profile2.cfg");
    EXPECT_EQ(report.failed[1].file, data / "Profile" / "Profile3.cfg");
    EXPECT_EQ(report.copied.size(), kDefaultDataFiles.size() - 2);
    EXPECT_FALSE(std::filesystem::exists(data / "Profile" / "Profile2.cfg"));  // no half copy stays
    EXPECT_FALSE(std::filesystem::exists(data / "Profile" / "Profile3.cfg"));
    for (const auto& file : report.copied) EXPECT_FALSE(ReadBytes(file).empty()) << file;

    // A second run copies only what is still missing and leaves the rest alone.
    WriteBytes(data / "Macro.cfg", std::vector<uint8_t>{0xEE});
    const SeedReport again = CopyDefaultDataFiles(files, install.path(), data);
    EXPECT_TRUE(again.failed.empty());
    EXPECT_EQ(again.copied.size(), 2u);
    EXPECT_EQ(ReadBytes(data / "Macro.cfg"), std::vector<uint8_t>{0xEE});
    EXPECT_EQ(ReadBytes(data / "Profile" / "Profile2.cfg"), Content(5));
}

// A first seeding is whole or nothing: a failed copy leaves neither the data directory nor the
// staging folder, and a data directory another program made meanwhile is kept as it is.
TEST_F(SeedingTest, WholeSeedingIsAllOrNothing) {
    const std::filesystem::path data = root / "N640", staging = root / ".staging";
    CLossyCopies lossy;
    const WholeSeed failed = SeedDataDirWhole(lossy, install.path(), data, staging);
    EXPECT_FALSE(failed.placed);
    ASSERT_EQ(failed.report.failed.size(), 2u);
    EXPECT_EQ(failed.report.failed[0].file, data / "Profile" / "Profile2.cfg");  // named in the target
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_FALSE(std::filesystem::exists(staging));

    std::filesystem::create_directories(data);  // empty: replaced
    const WholeSeed seeded = SeedDataDirWhole(files, install.path(), data, staging);
    EXPECT_TRUE(seeded.placed);
    EXPECT_TRUE(seeded.report.failed.empty());
    EXPECT_EQ(seeded.report.copied.size(), kDefaultDataFiles.size());
    for (size_t i = 0; i < kDefaultDataFiles.size(); ++i) EXPECT_EQ(ReadBytes(data / kDefaultDataFiles[i]), Content(i));
    EXPECT_FALSE(std::filesystem::exists(staging));

    WriteBytes(data / "Macro.cfg", std::vector<uint8_t>{0xEE});  // made by another program
    const WholeSeed late = SeedDataDirWhole(files, install.path(), data, staging);
    EXPECT_FALSE(late.placed);
    EXPECT_EQ(ReadBytes(data / "Macro.cfg"), std::vector<uint8_t>{0xEE});
    EXPECT_FALSE(std::filesystem::exists(staging));
}

TEST_F(SeedingTest, CompletingPutsBackOnlyWhatIsMissing) {
    const std::filesystem::path data = root / "N640", staging = root / ".staging";
    std::filesystem::create_directories(data);
    WriteBytes(data / "Macro.cfg", std::vector<uint8_t>{0xEE});
    std::filesystem::remove(install / "Sts.cfg");  // nothing to put back for it
    EXPECT_EQ(MissingDefaultFiles(files, install.path(), data).size(), kDefaultDataFiles.size() - 2);
    CLossyCopies lossy;
    const SeedReport partly = CompleteDataDir(lossy, install.path(), data, staging);
    EXPECT_EQ(partly.failed.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(data / "Profile" / "Profile2.cfg"));  // a short copy stays out
    EXPECT_FALSE(std::filesystem::exists(staging));
    const SeedReport rest = CompleteDataDir(files, install.path(), data, staging);
    EXPECT_TRUE(rest.failed.empty());
    EXPECT_EQ(rest.copied.size(), 2u);
    EXPECT_TRUE(MissingDefaultFiles(files, install.path(), data).empty());
    EXPECT_EQ(ReadBytes(data / "Macro.cfg"), std::vector<uint8_t>{0xEE});
    EXPECT_EQ(ReadBytes(data / "Profile" / "Profile3.cfg"), Content(6));
}

} // namespace
} // namespace n640
