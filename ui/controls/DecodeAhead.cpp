/*
 * Shares one map from id to entry under a mutex between callers and a single worker thread. Start
 * queues unseen ids and launches the worker; Work moves each entry from Queued through Decoding to
 * Decoded; Take either claims a still-queued entry and decodes it on its own thread or waits on
 * the condition variable for the worker's result. Drop joins the worker before freeing what is
 * left.
 */
#include "ui/controls/DecodeAhead.h"

namespace n640 {

void CDecodeAhead::Start(const std::vector<int>& ids) {
    if (worker_.joinable()) worker_.join();
    std::vector<int> fresh;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int id : ids) {
            // emplace fails for an id still in the map, so Start({2, 4}) after Start({1, 2, 3})
            // hands only 4 to the new worker.
            if (ahead_.emplace(id, Entry{}).second) fresh.push_back(id);
        }
    }
    if (!fresh.empty()) worker_ = std::thread([this, fresh] { Work(fresh); });
}

void CDecodeAhead::Work(std::vector<int> ids) {
    for (int id : ids) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = ahead_.find(id);
            if (it == ahead_.end() || it->second.state != State::Queued) continue;  // taken before it began
            it->second.state = State::Decoding;
        }
        const Picture picture = decode_(id);
        std::lock_guard<std::mutex> lock(mutex_);
        // Only Take of a decoded picture and Drop (after joining) remove an entry.
        ahead_[id] = Entry{State::Decoded, picture};
        decoded_.notify_all();
    }
}

std::optional<CDecodeAhead::Picture> CDecodeAhead::Take(int id) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = ahead_.find(id);
    if (it == ahead_.end()) return std::nullopt;
    if (it->second.state == State::Queued) {
        ahead_.erase(it);
        lock.unlock();
        return decode_(id);
    }
    decoded_.wait(lock, [&] { return it->second.state == State::Decoded; });
    const Picture picture = it->second.picture;
    ahead_.erase(it);
    return picture;
}

void CDecodeAhead::Drop() {
    if (worker_.joinable()) worker_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, entry] : ahead_) {
        if (entry.state == State::Decoded && entry.picture) free_(entry.picture);
    }
    ahead_.clear();
}

} // namespace n640
