/*
 * Runs the blocking firmware question on one lazily started worker thread and posts each answer
 * back to the target window. Request and Stop share pending_ and stopping_ under mutex_, and wake_
 * signals the worker.
 */
#include "device/FirmwareQuery.h"

namespace n640 {

CFirmwareQuery::CFirmwareQuery(std::function<std::optional<int>()> ask, IPoster& poster, WindowRef target)
    : ask_(std::move(ask)), poster_(poster), target_(target) {}

CFirmwareQuery::~CFirmwareQuery() { Stop(); }

bool CFirmwareQuery::Request(Purpose purpose) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return false;
        pending_ |= purpose;
        // The thread is started under the lock, so two first requests that race cannot start two
        // threads.
        if (!thread_.joinable()) thread_ = std::thread([this] { ThreadMain(); });
    }
    wake_.notify_one();
    return true;
}

void CFirmwareQuery::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The join happens after the lock is released; otherwise the worker could not take the lock to
    // see stopping_.
    if (thread_.joinable()) thread_.join();
}

void CFirmwareQuery::ThreadMain() {
    for (;;) {
        uintptr_t purposes = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_ != 0; });
            if (stopping_) return;
            // Taking and clearing every pending bit at once merges requests. For example, kShow
            // twice plus kResumeCheck gives purposes 3: one question and two posts, kShow first.
            purposes = pending_;
            pending_ = 0;
        }
        // The question runs without the lock, so Request and Stop never wait behind the link.
        const std::optional<int> version = ask_();
        const intptr_t answer = version ? static_cast<intptr_t>(*version) : kNoAnswer;
        std::lock_guard<std::mutex> lock(mutex_);
        // This second check drops the answer when Stop began during the question, so nothing is
        // posted after Stop.
        if (stopping_) return;
        for (uintptr_t purpose : {uintptr_t{kShow}, uintptr_t{kResumeCheck}})
            if (purposes & purpose) poster_.Post(target_, msg::FirmwareVersion, purpose, answer);
    }
}

} // namespace n640
