/*
 * Finds the mouse's command interface, holds a read and a write handle on it, and turns each
 * command into a feature report built in request_, sometimes followed by output reports built in
 * report_. Each method that touches the handles or buffers takes mutex_ once and then calls only
 * the ...Locked helpers and CommandWithData, so a command's feature report, waits and data go out
 * as one unit. Failures pass through Failed, which records text in lastError_ and returns false.
 * Open failures pass through OpenFailed, which ranks their kinds with Rank.
 */
#include "device/USBDriver.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace n640 {
namespace {

// Orders failure kinds by how much they tell: AccessDenied 3, Network and Other 2, NotFound 1,
// None 0. OpenFailed replaces the record only on a strictly higher rank, so among equal kinds the
// first one seen is kept.
int Rank(Failure e) {
    switch (e) {
    case Failure::AccessDenied: return 3;
    case Failure::Network:
    case Failure::Other: return 2;
    case Failure::NotFound: return 1;
    case Failure::None: break;
    }
    return 0;
}

} // namespace

// Both ids must equal kMouseIds exactly, so another product id of the same vendor fails.
bool IsMouseIds(HidIds ids) {
    return ids == kMouseIds;
}

std::optional<HidValueCap> CommandCapability(const std::vector<HidValueCap>& featureCaps) {
    // Only a prefix of the list is searched. With eleven capabilities and the vendor one last, end
    // stops at index 10 and the search misses it.
    const size_t examined = std::min(featureCaps.size(), kMaxFeatureValueCapsExamined);
    const auto end = featureCaps.begin() + static_cast<std::ptrdiff_t>(examined);
    // The first qualifying entry wins. A range entry for the same usage is passed over rather than
    // ending the search, so a later single-usage entry still qualifies.
    const auto cap = std::find_if(featureCaps.begin(), end, [](const HidValueCap& c) {
        return c.usagePage == kVendorUsagePage && !c.isRange && c.usage == kVendorFeatureUsage;
    });
    if (cap == end) return std::nullopt;
    // Every feature report is built in the 255-byte request buffer: a longer report cannot be
    // the mouse's and would run past it.
    if (size_t{cap->reportCount} + 1 > kFeatureBufferSize) return std::nullopt;
    // Worked case: a count of 254 needs 255 bytes with the id and passes, while 255 would need 256
    // and is refused.
    return *cap;
}

CUSBDriver::CUSBDriver(IHidEnumerator& hid, IClock& clock) : hid_(hid), clock_(clock) {}

// Taking the lock makes destruction wait for a command in progress on another thread before the
// handles are dropped.
CUSBDriver::~CUSBDriver() {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
}

// Opens nothing and leaves lastError_ as it is.
bool CUSBDriver::Create() {
    return hid_.Available();
}

bool CUSBDriver::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Closing first means a repeated Open never leaves the earlier handles alive, even when this
    // Open finds nothing.
    CloseLocked();
    reply_.fill(0);
    // With no qualifying interface, the record stays NotFound with no text; OpenFailed can only
    // raise it.
    lastError_ = {Failure::NotFound, {}};
    for (const std::string& path : hid_.InterfacePaths()) {
        const std::optional<HidIds> ids = hid_.Attributes(path);
        if (!ids || !IsMouseIds(*ids)) continue;
        const std::optional<std::vector<HidValueCap>> caps = hid_.FeatureValueCaps(path);
        if (!caps) continue;
        const std::optional<HidValueCap> cap = CommandCapability(*caps);
        if (!cap) continue;
        // Both opens are tried before deciding, so one interface can report two open failures.
        // When only one handle opens, it is destroyed at the continue below and the search moves
        // on.
        std::unique_ptr<IHidHandle> read = hid_.Open(path, HidAccess::Read);
        if (!read) OpenFailed();
        std::unique_ptr<IHidHandle> write = hid_.Open(path, HidAccess::Write);
        if (!write) OpenFailed();
        if (!read || !write) continue;
        readHandle_ = std::move(read);
        writeHandle_ = std::move(write);
        // This id and count fix byte 0 and the length of every later feature report, until the
        // next successful Open.
        reportId_ = cap->reportId;
        reportCount_ = cap->reportCount;
        // Success clears kind and text alike, so LastError then reads None with an empty message.
        lastError_ = {};
        return true;
    }
    return false;
}

void CUSBDriver::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
}

// Caller must hold mutex_.
void CUSBDriver::CloseLocked() {
    readHandle_.reset();
    writeHandle_.reset();
}

bool CUSBDriver::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readHandle_ && writeHandle_;
}

PortError CUSBDriver::LastError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

void CUSBDriver::OpenFailed() {
    // Read straight after the failed open, so the text names that open.
    PortError error = hid_.LastError();
    if (error.kind == Failure::None) error.kind = Failure::Other;  // failed without a reason
    // The most telling reason wins: access denied, then any other failure.
    if (Rank(error.kind) > Rank(lastError_.kind)) lastError_ = std::move(error);
}

// Changes only the text; the kind keeps what the last Open set. A non-empty reason from the handle
// wins over what, and a null handle always gives what.
bool CUSBDriver::Failed(const IHidHandle* handle, std::string what) {
    std::string reason = handle != nullptr ? handle->LastError().message : std::string();
    lastError_.message = reason.empty() ? std::move(what) : std::move(reason);
    return false;
}

uint8_t CUSBDriver::ReportId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reportId_;
}

uint16_t CUSBDriver::ReportCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reportCount_;
}

// --- transport primitives ---

bool CUSBDriver::SendFeature(const uint8_t* params, size_t len) {
    std::lock_guard<std::mutex> lock(mutex_);
    return SendFeatureLocked(params, len);
}

bool CUSBDriver::SendFeatureLocked(const uint8_t* params, size_t len) {
    // The handle is checked first, so a closed link fails before any length check or send.
    if (!writeHandle_) return Failed(nullptr, "set feature report: the mouse is not open");
    // Parameters the report has no room for would be cut off silently: refuse them instead.
    if ((params == nullptr && len != 0) || len > reportCount_) {
        return Failed(nullptr, "set feature report: " + std::to_string(len) + " parameter bytes do not fit a report of " +
                                   std::to_string(reportCount_));
    }
    // Zeroing the whole buffer keeps bytes of a longer earlier command out of this report.
    // Example: id 7, count 3 and three parameter bytes send 07 and those three bytes, four bytes
    // in all.
    request_.fill(0);
    if (len != 0) std::memcpy(request_.data() + 1, params, len);
    request_[0] = reportId_;
    // Failed returns false, so the || yields false after recording the handle's reason.
    return writeHandle_->SetFeature(request_.data(), size_t{reportCount_} + 1) ||
           Failed(writeHandle_.get(), "set feature report failed");
}

bool CUSBDriver::ReadFeature(std::array<uint8_t, kFeatureBufferSize>& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!readHandle_) return Failed(nullptr, "get feature report: the mouse is not open");
    // Byte 0 carries the report id, as in every report built here. reply receives reply_ whether
    // or not the read worked.
    reply_.fill(0);
    reply_[0] = reportId_;
    const bool ok = readHandle_->GetFeature(reply_.data(), size_t{reportCount_} + 1) ||
                    Failed(readHandle_.get(), "get feature report failed");
    reply = reply_;
    return ok;
}

bool CUSBDriver::WriteOne(const uint8_t* data, size_t len) {
    std::lock_guard<std::mutex> lock(mutex_);
    return WriteOneLocked(data, len);
}

bool CUSBDriver::WriteOneLocked(const uint8_t* data, size_t len) {
    if (!writeHandle_) return Failed(nullptr, "write (output report): the mouse is not open");
    // A report takes 1 to kOutputDataSize bytes; null or empty data fails without sending.
    if (data == nullptr || len == 0 || len > kOutputDataSize) {
        return Failed(nullptr, "write (output report): " + std::to_string(len) + " data bytes do not fit a report");
    }
    // Zeroing pads a short payload, since the full kOutputReportSize always goes out.
    report_.fill(0);
    std::memcpy(report_.data() + 1, data, len);
    report_[0] = reportId_;
    const HidWriteStatus status = writeHandle_->Write(report_.data(), kOutputReportSize);
    // The wait follows every write, even a failed one, and comes before any wait for a pending
    // write.
    clock_.Sleep(kWaitAfterOutput);
    return FinishWrite(status);
}

bool CUSBDriver::WriteBlock(const uint8_t* data, size_t len) {
    std::lock_guard<std::mutex> lock(mutex_);
    return WriteBlockLocked(data, len);
}

bool CUSBDriver::WriteBlockLocked(const uint8_t* data, size_t len) {
    // The order matters: null data fails even at zero length; zero length then succeeds without an
    // open link; only then is the handle checked.
    if (data == nullptr || len % kOutputDataSize != 0) {
        return Failed(nullptr, "write (output reports): a block of " + std::to_string(len) + " bytes");
    }
    if (len == 0) return true;
    if (!writeHandle_) return Failed(nullptr, "write (output report): the mouse is not open");
    // Example: 512 bytes make 16 reports at offsets 0, 32, …, 480, each with a wait before and
    // after. The first failed report ends the loop.
    for (size_t offset = 0; offset < len; offset += kOutputDataSize) {
        // Each chunk fills every data byte, so unlike WriteOneLocked no zeroing is needed.
        std::memcpy(report_.data() + 1, data + offset, kOutputDataSize);
        clock_.Sleep(kWaitBeforeBlockReport);
        report_[0] = reportId_;
        const HidWriteStatus status = writeHandle_->Write(report_.data(), kOutputReportSize);
        clock_.Sleep(kWaitAfterOutput);
        if (!FinishWrite(status)) return false;
    }
    return true;
}

// Caller holds mutex_ with writeHandle_ open. Done passes, Pending waits at most
// kPendingWriteBound ms, and any other status fails.
bool CUSBDriver::FinishWrite(HidWriteStatus status) {
    if (status == HidWriteStatus::Done) return true;
    if (status == HidWriteStatus::Pending) {
        return writeHandle_->WaitPendingWrite(kPendingWriteBound) ||
               Failed(writeHandle_.get(), "write (output report): it did not finish in " +
                                              std::to_string(kPendingWriteBound) + " ms");
    }
    return Failed(writeHandle_.get(), "write (output report) failed");
}

// --- the report set ---

bool CUSBDriver::CommandWithData(const uint8_t* params, size_t paramLen, uint32_t wait, const uint8_t* data,
                                 size_t len, bool block) {
    // The caller holds mutex_, so feature, wait and data go out with no other command between
    // them. A refused feature report skips both the wait and the data.
    if (!SendFeatureLocked(params, paramLen)) return false;
    clock_.Sleep(wait);
    return block ? WriteBlockLocked(data, len) : WriteOneLocked(data, len);
}

bool CUSBDriver::SetReportInterval(int32_t interval) {
    const uint8_t params[] = {cmd::ReportInterval, ReportIntervalByte(interval)};
    return SendFeature(params, sizeof params);
}

bool CUSBDriver::SetCycleColours(const uint8_t* data, size_t len) {
    // Wrong size or null data returns false before locking and leaves LastError as it was.
    if (data == nullptr || len != kCycleColoursSize) return false;
    const uint8_t params[] = {cmd::CycleColours, 0x01, 0x00, 0x20};
    std::lock_guard<std::mutex> lock(mutex_);
    return CommandWithData(params, sizeof params, kWaitBeforeOneReport, data, len, false);
}

bool CUSBDriver::SetDpiLevelValue(uint8_t value) {
    const uint8_t params[] = {cmd::DpiLevelValue, 0x01, value};
    return SendFeature(params, sizeof params);
}

bool CUSBDriver::SetLedColour(uint32_t colour) {
    const std::array<uint8_t, 3> grb = LedColourBytes(colour);
    // Five parameter bytes, so a report count below 5 refuses this command.
    const uint8_t params[] = {cmd::LedColour, 0x01, grb[0], grb[1], grb[2]};
    return SendFeature(params, sizeof params);
}

bool CUSBDriver::SetLightEffect(const LightEffect& effect) {
    const uint8_t params[] = {cmd::LightEffect, 0x01, effect.mode, effect.p, effect.q};
    return SendFeature(params, sizeof params);
}

bool CUSBDriver::SetDpiTable(const uint8_t* data, size_t len) {
    if (data == nullptr || len != kDpiTableSize) return false;
    const uint8_t params[] = {cmd::DpiTable, 0x01, 0x07, 0x10};
    std::lock_guard<std::mutex> lock(mutex_);
    return CommandWithData(params, sizeof params, kWaitBeforeOneReport, data, len, false);
}

bool CUSBDriver::SetKeyMatrix(const uint8_t* data, size_t len) {
    if (data == nullptr || len != kKeyMatrixSize) return false;
    const uint8_t params[] = {cmd::KeyMatrix, 0x01, 0x00, 0x40};
    std::lock_guard<std::mutex> lock(mutex_);
    return CommandWithData(params, sizeof params, kWaitBeforeBlock, data, len, true);
}

uint32_t CUSBDriver::DownloadMacro(int slot, const MacroRecord& record) {
    const MacroBlock block = EncodeMacroBlock(record);
    const uint8_t params[] = {cmd::DownloadMacro, 0x01, static_cast<uint8_t>(slot), 0x00, 0x02};
    std::lock_guard<std::mutex> lock(mutex_);
    // The transfer's result is dropped; a failure shows only in LastError.
    CommandWithData(params, sizeof params, kWaitBeforeBlock, block.bytes.data(), block.bytes.size(), true);
    return block.entries;
}

std::optional<int> CUSBDriver::GetFirmwareVersion() {
    const uint8_t params[] = {cmd::FirmwareVersion};
    // The lock spans send, wait and read, so no other command's report comes between the query and
    // its answer.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!SendFeatureLocked(params, sizeof params)) return std::nullopt;
    clock_.Sleep(kWaitBeforeAnswer);
    if (!readHandle_) {
        Failed(nullptr, "get feature report: the mouse is not open");
        return std::nullopt;
    }
    reply_.fill(0);
    reply_[0] = reportId_;
    // The read is done here rather than through ReadFeature, which would lock the non-recursive
    // mutex_ a second time.
    if (!readHandle_->GetFeature(reply_.data(), size_t{reportCount_} + 1)) {
        Failed(readHandle_.get(), "get feature report failed");
        return std::nullopt;
    }
    const std::optional<int> version = FirmwareVersionOf(reply_.data(), reply_.size());
    // No handle reason exists here, so the link's own text is recorded.
    if (!version) Failed(nullptr, "get feature report: the answer holds no firmware version");
    return version;
}

} // namespace n640
