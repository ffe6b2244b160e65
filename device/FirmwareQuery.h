#pragma once
// The firmware version asked of the mouse on a thread of its own: the question holds the link
// for a fixed wait and a report each way, and the window's thread must not wait for it (after an
// open, and at resume, when a link that no longer answers may also take its time-outs). Each
// answer is posted to the target window as msg::FirmwareVersion: wParam the purpose it was asked
// for, lParam the version, or kNoAnswer.
//
// Requests made while a question runs are asked once more after it; two requests for the same
// purpose before the thread takes them are one. The thread starts with the first request and
// ends with Stop (or the destructor), after the question in progress.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Messages.h"
#include "platform/Poster.h"

namespace n640 {

class CFirmwareQuery {
public:
    enum Purpose : uintptr_t {
        kShow = 1,         // for the support page
        kResumeCheck = 2,  // whether the link still answers after a sleep
    };
    static constexpr intptr_t kNoAnswer = -1;

    // ask: the question itself (the link's GetFirmwareVersion), called on the query's thread.
    CFirmwareQuery(std::function<std::optional<int>()> ask, IPoster& poster, WindowRef target);
    ~CFirmwareQuery();
    CFirmwareQuery(const CFirmwareQuery&) = delete;
    CFirmwareQuery& operator=(const CFirmwareQuery&) = delete;

    // Returns at once; false once stopped.
    bool Request(Purpose purpose);
    // No new question starts; waits for the one in progress. Answers not yet posted are dropped.
    void Stop();

private:
    void ThreadMain();

    std::function<std::optional<int>()> ask_;
    IPoster& poster_;
    WindowRef target_;
    std::mutex mutex_;
    std::condition_variable wake_;
    uintptr_t pending_ = 0;  // the purposes asked for and not taken yet
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace n640
