#include "ui/controls/DecodeAhead.h"

namespace n640 {

void CDecodeAhead::Start(const std::vector<int>& ids) {
    if (worker_.joinable()) worker_.join();
    std::vector<int> fresh;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int id : ids) {
            if (ahead_.emplace(id, std::nullopt).second) fresh.push_back(id);
        }
    }
    if (!fresh.empty()) worker_ = std::thread([this, fresh] { Work(fresh); });
}

void CDecodeAhead::Work(std::vector<int> ids) {
    for (int id : ids) {
        const Picture picture = decode_(id);
        std::lock_guard<std::mutex> lock(mutex_);
        ahead_[id] = picture;
        decoded_.notify_all();
    }
}

std::optional<CDecodeAhead::Picture> CDecodeAhead::Take(int id) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = ahead_.find(id);
    if (it == ahead_.end()) return std::nullopt;
    decoded_.wait(lock, [&] { return it->second.has_value(); });
    const Picture picture = *it->second;
    ahead_.erase(it);
    return picture;
}

void CDecodeAhead::Drop() {
    if (worker_.joinable()) worker_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, picture] : ahead_) {
        if (picture && *picture) free_(*picture);
    }
    ahead_.clear();
}

} // namespace n640
