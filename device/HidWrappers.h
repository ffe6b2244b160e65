#pragma once
// Wrappers over the HID ports for tools and demo modes: an enumerator that passes every call on,
// to be derived from by one that changes a few, and a handle that reports each report it sends.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/HidPort.h"

namespace n640 {

// Passes every call to the enumerator it wraps; a derived wrapper overrides only what it changes.
class CForwardingEnumerator : public IHidEnumerator {
public:
    explicit CForwardingEnumerator(std::unique_ptr<IHidEnumerator> inner) : inner_(std::move(inner)) {}
    bool Available() override { return inner_->Available(); }
    std::vector<std::string> InterfacePaths() override { return inner_->InterfacePaths(); }
    std::optional<HidIds> Attributes(const std::string& path) override { return inner_->Attributes(path); }
    std::optional<std::vector<HidValueCap>> FeatureValueCaps(const std::string& path) override {
        return inner_->FeatureValueCaps(path);
    }
    std::unique_ptr<IHidHandle> Open(const std::string& path, HidAccess access) override {
        return inner_->Open(path, access);
    }
    PortError LastError() const override { return inner_->LastError(); }

protected:
    std::unique_ptr<IHidEnumerator> inner_;
};

// A handle that calls `before` ahead of every report it sends and `after` once it was sent.
class CReportCallbacks final : public IHidHandle {
public:
    CReportCallbacks(std::unique_ptr<IHidHandle> inner, std::function<void()> before, std::function<void()> after)
        : inner_(std::move(inner)), before_(std::move(before)), after_(std::move(after)) {}
    bool SetFeature(const uint8_t* report, size_t len) override {
        if (before_) before_();
        const bool ok = inner_->SetFeature(report, len);
        if (after_) after_();
        return ok;
    }
    bool GetFeature(uint8_t* report, size_t len) override { return inner_->GetFeature(report, len); }
    HidWriteStatus Write(const uint8_t* report, size_t len) override {
        if (before_) before_();
        const HidWriteStatus status = inner_->Write(report, len);
        if (after_) after_();
        return status;
    }
    bool WaitPendingWrite(uint32_t timeoutMs) override { return inner_->WaitPendingWrite(timeoutMs); }
    PortError LastError() const override { return inner_->LastError(); }

private:
    std::unique_ptr<IHidHandle> inner_;
    std::function<void()> before_;
    std::function<void()> after_;
};

} // namespace n640
