// The Linux download port's own temporary file: created exclusively, never through a name someone
// put in its place.

#include "update/HttpDownloader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/File.h"
#include "testing/TempDir.h"

namespace n640 {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LinuxHttpDownloader, NeverWritesThroughALinkPlantedAsItsTemporaryFile) {
    const testing::CTempDir temp;
    const fs::path& dir = temp.path();
    std::ofstream(dir / "victim") << "precious";
    const fs::path file = dir / "update.xml";
    fs::create_symlink(dir / "victim", TemporaryFileFor(file));

    // Port 1 of this machine: nothing is fetched from anywhere else, and nothing gets that far.
    CHttpDownloader downloader(HttpDownloadLimits{500, 500});
    EXPECT_FALSE(downloader.Download(u"http://127.0.0.1:1/update.xml", file));
    EXPECT_NE(downloader.LastError().message.find("File exists"), std::string::npos) << downloader.LastError().message;
    EXPECT_EQ(ReadText(dir / "victim"), "precious");
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
} // namespace n640
