#include "app/SwitchSaver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/Messages.h"
#include "testing/MemoryFiles.h"
#include "testing/ThreadSafePoster.h"

namespace n640 {
namespace {

const WindowRef kMain = reinterpret_cast<WindowRef>(0x3A1);

// Files in memory whose writes wait at a gate the test opens, and that refuse one file.
class CGatedFiles final : public testing::CMemoryFiles {
public:
    Failure WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++writes_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
            // The file's own name or its temporary name beside it.
            if (!refused_.empty() && file.parent_path() == refused_.parent_path() &&
                file.filename().string().rfind(refused_.filename().string(), 0) == 0)
                return Failure::AccessDenied;
        }
        return CMemoryFiles::WriteFlushed(file, data, size);
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    bool WaitWrites(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return writes_ >= count; });
    }
    void Refuse(const std::filesystem::path& file) { refused_ = file; }
    std::string Bytes(const std::filesystem::path& file) {
        std::lock_guard<std::mutex> lock(mutex_);
        return files.count(file) ? files[file] : std::string();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int writes_ = 0;
    std::filesystem::path refused_;
};

ProfileSave MakeSave(int slot, uint8_t fill) {
    ProfileSave save;
    save.profileFile = std::filesystem::path("Profile") / ("Profile" + std::to_string(slot) + ".cfg");
    save.profile = std::make_unique<ProfileImage>();
    std::memset(save.profile.get(), fill, sizeof(ProfileImage));
    save.tableFile = "ConfigInfo.cfg";
    save.table = std::make_unique<ConfigInfo>();
    std::memset(save.table.get(), fill, sizeof(ConfigInfo));
    return save;
}

// The window's thread hands the save over and goes on while the disk still holds the write; the
// files arrive whole, in the order the saves were taken.
TEST(SwitchSaver, SavesAreWrittenOffTheCallersThreadInOrder) {
    CGatedFiles files;
    testing::CThreadSafePoster poster;
    CSwitchSaver saver(files, poster, kMain);
    ASSERT_TRUE(saver.Save(MakeSave(1, 0x11)));
    ASSERT_TRUE(files.WaitWrites(1));
    ASSERT_TRUE(saver.Save(MakeSave(1, 0x22)));
    EXPECT_TRUE(files.Bytes("ConfigInfo.cfg").empty());
    files.Open();
    saver.Wait();
    EXPECT_EQ(files.Bytes("Profile/Profile1.cfg"), std::string(sizeof(ProfileImage), '\x22'));
    EXPECT_EQ(files.Bytes("ConfigInfo.cfg"), std::string(sizeof(ConfigInfo), '\x22'));
    EXPECT_TRUE(poster.All().empty());
    EXPECT_FALSE(saver.TakeFailure());
}

// A failed write is told to the window by message, with its file and reason; the slot table is
// still written (its selection is its own), as the save on the window's thread does.
TEST(SwitchSaver, AFailureIsPostedWithItsFile) {
    CGatedFiles files;
    files.Open();
    files.Refuse("Profile/Profile3.cfg");
    testing::CThreadSafePoster poster;
    CSwitchSaver saver(files, poster, kMain);
    saver.Save(MakeSave(3, 0x33));
    saver.Wait();
    const std::vector<testing::CThreadSafePoster::Posted> posted = poster.All();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].target, kMain);
    EXPECT_EQ(posted[0].message, msg::SwitchSaveFailed);
    const std::optional<ProfileSaveFailure> failure = saver.TakeFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status, Failure::AccessDenied);
    EXPECT_EQ(failure->file, std::filesystem::path("Profile/Profile3.cfg"));
    EXPECT_FALSE(saver.TakeFailure());
    EXPECT_EQ(files.Bytes("ConfigInfo.cfg"), std::string(sizeof(ConfigInfo), '\x33'));
}

// Shut-down writes what was taken before the thread ends: a switch's save is not lost on exit.
TEST(SwitchSaver, StopWritesWhatWasTaken) {
    CGatedFiles files;
    testing::CThreadSafePoster poster;
    CSwitchSaver saver(files, poster, kMain);
    saver.Save(MakeSave(2, 0x44));
    saver.Save(MakeSave(2, 0x55));
    std::thread stopper([&] { saver.Stop(); });
    // A refused save tells that the stop has begun; those taken before it are written too.
    bool later = false;
    while (saver.Save(MakeSave(2, 0x66))) later = true;
    files.Open();
    stopper.join();
    EXPECT_EQ(files.Bytes("Profile/Profile2.cfg"), std::string(sizeof(ProfileImage), later ? '\x66' : '\x55'));
}

} // namespace
} // namespace n640
