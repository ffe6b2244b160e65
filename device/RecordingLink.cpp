/*
 * Wraps a HID enumerator and a clock so that every report and wait lands, in order, in one shared
 * CLinkLog. Each wrapped call runs the inner operation first and logs afterwards, so the log keeps
 * completion order and a read's bytes are the answer the inner handle filled in.
 */
#include "device/RecordingLink.h"

#include <cstdio>

namespace n640 {

std::string LinkEvent::Text() const {
    std::string text;
    switch (kind) {
    case Kind::Feature: text = "feature"; break;
    case Kind::Read: text = "read"; break;
    case Kind::Output: text = "output"; break;
    // Waits carry no bytes, so their line is just the label and the milliseconds, as in "wait 50".
    case Kind::Wait: text = "wait " + std::to_string(ms); break;
    case Kind::PendingWait: text = "pending " + std::to_string(ms); break;
    }
    for (uint8_t b : bytes) {
        char hex[4];
        // Four chars hold the space, two hex digits and the terminator.
        std::snprintf(hex, sizeof hex, " %02X", b);
        text += hex;
    }
    if (!ok) text += " failed";
    return text;
}

void CLinkLog::Add(LinkEvent event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
}

std::vector<LinkEvent> CLinkLog::Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

void CLinkLog::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

std::string CLinkLog::Text() const {
    std::string text;
    // Events() copies the list under the lock, so the lines are built from a snapshot without
    // holding the mutex.
    for (const LinkEvent& e : Events()) text += e.Text() + "\n";
    return text;
}

void CRecordingClock::Sleep(uint32_t ms) {
    // Logged before the inner sleep, so the wait appears ahead of anything that happens after it.
    log_.Add({LinkEvent::Kind::Wait, {}, ms, true});
    {
        std::lock_guard<std::mutex> lock(mutex_);
        elapsed_ += ms;
    }
    // The inner sleep runs outside the lock, so TickMs on another thread is not held up by it.
    if (inner_) inner_->Sleep(ms);
}

uint64_t CRecordingClock::TickMs() {
    if (inner_) return inner_->TickMs();
    std::lock_guard<std::mutex> lock(mutex_);
    return elapsed_;
}

namespace {

class CRecordingHandle final : public IHidHandle {
public:
    CRecordingHandle(std::unique_ptr<IHidHandle> inner, CLinkLog& log) : inner_(std::move(inner)), log_(log) {}

    bool SetFeature(const uint8_t* report, size_t len) override {
        const bool ok = inner_->SetFeature(report, len);
        log_.Add({LinkEvent::Kind::Feature, {report, report + len}, 0, ok});
        return ok;
    }
    bool GetFeature(uint8_t* report, size_t len) override {
        const bool ok = inner_->GetFeature(report, len);
        log_.Add({LinkEvent::Kind::Read, {report, report + len}, 0, ok});
        return ok;
    }
    HidWriteStatus Write(const uint8_t* report, size_t len) override {
        const HidWriteStatus status = inner_->Write(report, len);
        // A pending write counts as success here; only Failed marks the line " failed".
        log_.Add({LinkEvent::Kind::Output, {report, report + len}, 0, status != HidWriteStatus::Failed});
        return status;
    }
    bool WaitPendingWrite(uint32_t timeoutMs) override {
        const bool ok = inner_->WaitPendingWrite(timeoutMs);
        log_.Add({LinkEvent::Kind::PendingWait, {}, timeoutMs, ok});
        return ok;
    }
    PortError LastError() const override { return inner_->LastError(); }

private:
    std::unique_ptr<IHidHandle> inner_;
    CLinkLog& log_;
};

} // namespace

std::unique_ptr<IHidHandle> CRecordingHid::Open(const std::string& path, HidAccess access) {
    std::unique_ptr<IHidHandle> handle = inner_.Open(path, access);
    // A failed open is passed on as null and nothing is logged.
    if (!handle) return nullptr;
    return std::make_unique<CRecordingHandle>(std::move(handle), log_);
}

} // namespace n640
