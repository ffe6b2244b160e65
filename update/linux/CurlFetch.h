#pragma once
// One HTTP(S) transfer with libcurl, handing the body to the caller piece by piece as it arrives:
// the Linux download port writes it to a file, n640ctl keeps a small answer in memory or streams
// a large one to its own staging file.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Failure.h"

namespace n640 {

struct FetchLimits {
    uint32_t connectTimeoutMs = 10000;
    uint32_t totalTimeoutMs = 120000;  // 0: no limit on the whole transfer
    uint64_t maxBytes = 0;             // 0: no limit on the body; otherwise it ends the transfer when exceeded
    // The transfer ends when fewer than lowSpeedBytesPerSecond arrive per second for
    // lowSpeedSeconds in a row (0 seconds: no such limit).
    uint32_t lowSpeedBytesPerSecond = 0;
    uint32_t lowSpeedSeconds = 0;
};

// Takes the next piece of the body; a failure (kind other than None) ends the transfer with it.
using FetchSink = std::function<PortError(std::string_view piece)>;

// Fetches url (http and https only, also when redirected) and hands the body of a 2xx answer to
// sink. A failure when no such answer arrived whole: Network with the reason for no connection, an
// error status ("the server answered HTTP 404"), a time-out, a body over the limit or *aborted set
// (checked at least once a second); the sink's own failure when it refused a piece. Signals are
// never used.
PortError CurlFetch(const std::string& url, const FetchLimits& limits, const FetchSink& sink,
                    const std::atomic<bool>* aborted);

} // namespace n640
