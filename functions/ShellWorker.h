#pragma once
// Playing a sound and opening a path off the caller's thread. The shell's "open" can take a long
// time (a program that is slow to start, a network path that does not answer) and the window's
// thread must keep answering its messages meanwhile, so the window hands its software functions
// to this worker, which performs them one after the other through the system's actions.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "functions/SoftwareFunctions.h"

namespace n640 {

class CShellWorker final : public IShellActions {
public:
    // inner performs the actions on the worker's thread, which starts with the first action;
    // onThreadStart, when given, runs first on that thread (the system's per-thread set-up).
    explicit CShellWorker(IShellActions& inner, std::function<void()> onThreadStart = {});
    // Ends the worker: the action in progress finishes, those still waiting are dropped.
    ~CShellWorker() override;
    CShellWorker(const CShellWorker&) = delete;
    CShellWorker& operator=(const CShellWorker&) = delete;

    // Both return at once; the action is queued.
    void PlaySoundFile(const std::u16string& path) override;
    void Open(const std::u16string& path) override;

private:
    void Queue(SoftActionKind kind, const std::u16string& path);
    void Run(std::function<void()> onThreadStart);

    IShellActions& inner_;
    std::function<void()> onThreadStart_;  // handed to the thread when it starts
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<SoftAction> queue_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace n640
