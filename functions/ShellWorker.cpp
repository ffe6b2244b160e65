/*
 * Runs shell actions one at a time on a worker thread that the first queued action starts.
 * Callers, the thread and the destructor share a mutex-guarded deque, a stop flag and a condition
 * variable.
 */
#include "functions/ShellWorker.h"

namespace n640 {

CShellWorker::CShellWorker(IShellActions& inner, std::function<void()> onThreadStart)
    : inner_(inner), onThreadStart_(std::move(onThreadStart)) {}

// The thread is moved out under the lock and joined outside it, because Run needs the mutex to see
// stop_; joining while holding the lock would deadlock.
CShellWorker::~CShellWorker() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
        thread = std::move(thread_);
    }
    wake_.notify_all();
    if (thread.joinable()) thread.join();
}

void CShellWorker::PlaySoundFile(const std::u16string& path) { Queue(SoftActionKind::PlaySound, path); }

void CShellWorker::Open(const std::u16string& path) { Queue(SoftActionKind::Open, path); }

void CShellWorker::Queue(SoftActionKind kind, const std::u16string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once stop_ is set, nothing more is queued and no thread is started.
        if (stop_) return;
        queue_.push_back(SoftAction{kind, path});
        // The thread starts with the first action: most users never give a button one.
        if (!thread_.joinable()) {
            // onThreadStart_ is moved into the thread's lambda, so it is handed to the worker with
            // the thread's start.
            thread_ = std::thread([this, start = std::move(onThreadStart_)]() mutable { Run(std::move(start)); });
        }
    }
    wake_.notify_all();
}

void CShellWorker::Run(std::function<void()> onThreadStart) {
    if (onThreadStart) onThreadStart();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // stop_ wins over a non-empty queue: the actions still waiting are dropped, not run.
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        const SoftAction action = std::move(queue_.front());
        queue_.pop_front();
        // The lock is released while the action runs, so Queue returns at once and the destructor
        // can set stop_ meanwhile.
        lock.unlock();
        if (action.kind == SoftActionKind::PlaySound) {
            inner_.PlaySoundFile(action.path);
        } else if (action.kind == SoftActionKind::Open) {
            inner_.Open(action.path);
        }
        lock.lock();
    }
}

} // namespace n640
