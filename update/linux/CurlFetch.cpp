/*
 * Runs one libcurl easy transfer per call, limited to http and https even across redirects, with
 * the time, size and low-speed limits of FetchLimits. A Transfer on the stack is shared by the two
 * callbacks: WriteBody checks the status and the byte budget before handing each piece to the
 * sink, and Progress polls the abort flag. When a callback ends the transfer it leaves its own
 * reason in Transfer::failure, which CurlFetch returns ahead of curl's generic result code. Every
 * other failure is turned into a readable Network message.
 */
#include "update/linux/CurlFetch.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>

namespace n640 {

namespace {

struct Transfer {
    CURL* curl = nullptr;
    const FetchSink* sink = nullptr;
    const std::atomic<bool>* aborted = nullptr;
    uint64_t maxBytes = 0;
    uint64_t received = 0;
    PortError failure;  // set by the write callback when it ends the transfer
};

bool Successful(long status) { return status >= 200 && status <= 299; }

// Returning 0 instead of the piece's size makes curl stop with a write error. The real reason is
// kept in t->failure so that the caller never sees that generic error.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // The body of anything but a success (a redirect without a target, say) is nobody's business.
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (!Successful(status)) {
        t->failure = {Failure::Network, "the server answered HTTP " + std::to_string(status)};
        return 0;
    }
    // The budget is checked as bytes > maxBytes - received, so no sum can overflow, and received
    // never passes maxBytes, so the subtraction cannot wrap. With maxBytes 100 and received 90, a
    // 20-byte piece is refused and a 10-byte one is taken.
    if (t->maxBytes != 0 && bytes > t->maxBytes - t->received) {
        t->failure = {Failure::Network, "the answer is larger than " + std::to_string(t->maxBytes) + " bytes"};
        return 0;
    }
    t->received += bytes;
    PortError refused = (*t->sink)(std::string_view(data, bytes));
    if (refused.kind != Failure::None) {
        // A sink failure without words still gets a message, so the caller always has a reason to
        // show.
        if (refused.message.empty()) refused.message = "the answer could not be stored";
        t->failure = std::move(refused);
        return 0;
    }
    return bytes;
}

// A non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK; without a flag the transfer
// is never aborted here.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* t = static_cast<Transfer*>(user);
    return t->aborted != nullptr && t->aborted->load() ? 1 : 0;
}

} // namespace

PortError CurlFetch(const std::string& url, const FetchLimits& limits, const FetchSink& sink,
                    const std::atomic<bool>* aborted) {
    // curl_global_init must not run on several threads at once, so call_once runs it a single time
    // for the process.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Transfer t;
    t.sink = &sink;
    t.aborted = aborted;
    t.maxBytes = limits.maxBytes;
    t.curl = curl_easy_init();
    if (t.curl == nullptr) return {Failure::Network, "curl_easy_init failed"};
    CURL* curl = t.curl;
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // A status of 400 or more then ends the transfer with CURLE_HTTP_RETURNED_ERROR instead of
    // delivering its body.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutMs));
    if (limits.maxBytes != 0) {
        // Refuses an announced length over the limit before any of the body is taken.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    }
    if (limits.lowSpeedSeconds != 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.lowSpeedBytesPerSecond));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedSeconds));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // libcurl only calls the transfer-info callback, and so the abort check, when NOPROGRESS is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // Success needs both a clean transfer and a 2xx final status. A CURLE_OK transfer with any
    // other non-zero status, such as a redirect without a target, is reported as "the server
    // answered HTTP" with that status, and a status of 0 as "no answer".
    if (result == CURLE_OK && Successful(status)) return {};
    if (t.failure.kind != Failure::None) return t.failure;
    std::string error;
    if (result == CURLE_HTTP_RETURNED_ERROR || (result == CURLE_OK && status != 0)) {
        error = "the server answered HTTP " + std::to_string(status);
    } else if (result == CURLE_FILESIZE_EXCEEDED) {
        error = "the answer is larger than " + std::to_string(limits.maxBytes) + " bytes";
    } else if (result == CURLE_ABORTED_BY_CALLBACK) {
        error = "download aborted";
    } else if (result == CURLE_OK) {
        error = "no answer";
    } else {
        error = std::string("curl: ") + (message[0] != 0 ? message : curl_easy_strerror(result));
    }
    return {Failure::Network, error};
}

} // namespace n640
