/*
 * Writes queued profile saves in order on one worker thread, which the first Save starts. All
 * state is guarded by mutex_, and changed_ wakes both the worker and Wait. Wait returns once the
 * queue is empty and no write is in progress. Stop marks the saver as stopping, lets the worker
 * drain the queue and then joins it.
 */
#include "app/SwitchSaver.h"

#include "platform/Messages.h"

namespace n640 {

CSwitchSaver::CSwitchSaver(IFiles& files, IPoster& poster, WindowRef target)
    : files_(files), poster_(poster), target_(target) {}

CSwitchSaver::~CSwitchSaver() { Stop(); }

bool CSwitchSaver::Save(ProfileSave save) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // After Stop begins, saves are refused, so the joined thread is never started again.
        if (stopping_) return false;
        queue_.push_back(std::move(save));
        if (!thread_.joinable()) thread_ = std::thread([this] { ThreadMain(); });
    }
    changed_.notify_all();
    return true;
}

void CSwitchSaver::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // writing_ covers the save that has been popped from the queue but is still being written.
    changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

std::optional<ProfileSaveFailure> CSwitchSaver::TakeFailure() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<ProfileSaveFailure> failure = std::move(failure_);
    failure_.reset();
    return failure;
}

void CSwitchSaver::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void CSwitchSaver::ThreadMain() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // While stopping, the worker keeps writing until the queue is empty.
        if (queue_.empty()) return;  // stopping, with everything written
        ProfileSave save = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        // The lock is released during the write, so Save, Wait and TakeFailure never wait on the
        // disk.
        lock.unlock();
        const std::optional<ProfileSaveFailure> failure = CProfileStore::WriteSave(files_, save);
        lock.lock();
        writing_ = false;
        if (failure) {
            // An earlier failure that was not yet taken is replaced; each failure posts one
            // message.
            failure_ = failure;
            poster_.Post(target_, msg::SwitchSaveFailed, 0, 0);
        }
        changed_.notify_all();
    }
}

} // namespace n640
