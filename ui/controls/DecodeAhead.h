#pragma once
// Pictures decoded ahead on a worker thread while the program does other work: the start-up asks
// for the built-in pictures its first window and page will need, and whoever needs one later takes
// the finished picture (waiting only for what is still being decoded) instead of decoding it then.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace n640 {

class CDecodeAhead {
public:
    using Picture = void*;  // a bitmap handle; null when the id has no picture
    using Decode = std::function<Picture(int id)>;
    using Free = std::function<void(Picture)>;

    CDecodeAhead(Decode decode, Free free) : decode_(std::move(decode)), free_(std::move(free)) {}
    CDecodeAhead(const CDecodeAhead&) = delete;
    CDecodeAhead& operator=(const CDecodeAhead&) = delete;
    ~CDecodeAhead() { Drop(); }

    // Decodes the pictures of these ids, in this order, on a worker thread. Ids asked for already
    // (and not dropped) are left out. Once started, Start waits for an earlier worker first.
    void Start(const std::vector<int>& ids);
    // The picture decoded ahead for id, once it is decoded; the caller owns it from then on. An id
    // the worker has not begun yet is decoded on the caller's thread at once (the worker leaves it
    // out), so a caller never waits for pictures queued before the one it needs.
    // Nothing for an id that was not asked for, or was taken already (the caller decodes it itself).
    std::optional<Picture> Take(int id);
    // Waits for the worker and frees every picture that was not taken.
    void Drop();

private:
    void Work(std::vector<int> ids);

    Decode decode_;
    Free free_;
    std::mutex mutex_;
    std::condition_variable decoded_;
    enum class State { Queued, Decoding, Decoded };
    struct Entry {
        State state = State::Queued;
        Picture picture = nullptr;
    };
    std::map<int, Entry> ahead_;  // asked for and not taken yet
    std::thread worker_;
};

} // namespace n640
