#pragma once
// One HTTP(S) transfer with libcurl, handing the body to the caller piece by piece as it arrives:
// the Linux download port writes it to a file, n640ctl keeps a small answer in memory or streams
// a large one to its own staging file.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// Takes the next piece of the body; false ends the transfer, with the reason in error.
using FetchSink = std::function<bool(std::string_view piece, std::string& error)>;

// Fetches url (http and https only, also when redirected) and hands the body of a 2xx answer to
// sink. False, with the reason in error, when no such answer arrived whole: no connection, an
// error status ("the server answered HTTP 404"), a time-out, a body over the limit, a refusal of
// the sink, or *aborted set (checked at least once a second). Signals are never used.
bool CurlFetch(const std::string& url, const FetchLimits& limits, const FetchSink& sink,
               const std::atomic<bool>* aborted, std::string& error);

} // namespace n640
