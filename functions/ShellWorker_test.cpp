/*
 * Checks that CShellWorker runs actions off the caller's thread and in the order given. It also
 * checks that callers are not held by an action that hangs, and that the thread and its set-up
 * call come only with the first action. CBlockingShell logs each call with its thread and holds
 * every call until Release.
 */
#include "functions/ShellWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace n640 {
namespace {

using namespace std::chrono_literals;

// The system's actions as a log; the first action blocks until the test lets it go, as a slow
// network path does.
class CBlockingShell final : public IShellActions {
public:
    void PlaySoundFile(const std::u16string& path) override { Do(u"sound " + path); }
    void Open(const std::u16string& path) override { Do(u"open " + path); }

    void Release() {
        std::lock_guard<std::mutex> lock(m_);
        released_ = true;
        cv_.notify_all();
    }
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_);
        // Gives false after ten seconds, so a stuck worker fails the test instead of hanging it.
        return cv_.wait_for(lock, 10s, [&] { return log_.size() >= count; });
    }
    std::vector<std::u16string> Log() {
        std::lock_guard<std::mutex> lock(m_);
        return log_;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard<std::mutex> lock(m_);
        return threads_;
    }

private:
    void Do(std::u16string what) {
        std::unique_lock<std::mutex> lock(m_);
        log_.push_back(std::move(what));
        threads_.push_back(std::this_thread::get_id());
        cv_.notify_all();
        // Once Release has run, every later call passes straight through.
        cv_.wait(lock, [&] { return released_; });
    }
    std::mutex m_;
    std::condition_variable cv_;
    bool released_ = false;
    std::vector<std::u16string> log_;
    std::vector<std::thread::id> threads_;
};

TEST(ShellWorker, CallsReturnWhileAnActionHangsAndActionsRunInOrderOnTheWorker) {
    CBlockingShell shell;
    std::thread::id setUpThread;
    {
        CShellWorker worker(shell, [&] { setUpThread = std::this_thread::get_id(); });
        worker.Open(u"\\\\server\\share\\tool.exe");  // hangs in the shell until released
        ASSERT_TRUE(shell.WaitFor(1));
        // The caller is not held by the hanging action.
        worker.PlaySoundFile(u"C:\\a.wav");
        worker.Open(u"C:\\b");
        // Still one entry: the later actions wait behind the first one, which is still held.
        EXPECT_EQ(shell.Log().size(), 1u);
        shell.Release();
        ASSERT_TRUE(shell.WaitFor(3));
    }
    EXPECT_EQ(shell.Log(), (std::vector<std::u16string>{u"open \\\\server\\share\\tool.exe", u"sound C:\\a.wav", u"open C:\\b"}));
    for (std::thread::id t : shell.Threads()) {
        EXPECT_NE(t, std::this_thread::get_id());
        // Every action ran on the thread that ran the set-up call, and that is not the test's
        // thread.
        EXPECT_EQ(t, setUpThread);
    }
}

TEST(ShellWorker, NoThreadUntilTheFirstAction) {
    CBlockingShell shell;
    // Released up front, so no action blocks.
    shell.Release();
    int setUps = 0;
    { CShellWorker idle(shell, [&] { ++setUps; }); }
    EXPECT_EQ(setUps, 0) << "a worker never given an action started a thread";
    {
        CShellWorker worker(shell, [&] { ++setUps; });
        worker.PlaySoundFile(u"C:\\a.wav");
        worker.Open(u"C:\\b");
        ASSERT_TRUE(shell.WaitFor(2));
    }
    // Two actions share one thread and one set-up call.
    EXPECT_EQ(setUps, 1);
}

} // namespace
} // namespace n640
