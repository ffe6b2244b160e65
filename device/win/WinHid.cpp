/*
 * These are the Windows backends of the HID port interfaces. The enumerator lists present HID
 * interface paths through SetupAPI, reads vendor and product ids and feature value caps through a
 * short-lived probe handle, and opens a path for reading or writing as an overlapped handle. The
 * handle sends feature reports synchronously and output reports with overlapped WriteFile. It
 * keeps each report in its own buffer and allows one write in flight, until WaitPendingWrite or
 * the destructor settles it. Paths are kept in UTF-8 and widened for each Win32 call. The loader
 * search reads the hardware ids of present USB devices instead of HID interfaces.
 */
#include "device/win/WinHid.h"

#include <windows.h>
#include <setupapi.h>
// The MinGW HID headers declare C functions without a C++ guard.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

#include <string>
#include <vector>

#include "device/PlatformHid.h"
#include "device/USBDriver.h"
#include "device/DeviceIds.h"
#include "platform/Text.h"
#include "platform/win/SystemWords.h"

namespace n640 {
namespace {

// On Windows, wchar_t is 16 bits, so the UTF-16 code units are copied one for one.
std::wstring Wide(const std::string& utf8) {
    const std::u16string text = Utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

// The cast relies on wchar_t and char16_t both being 16 bits on Windows; text must be
// null-terminated, because the view measures up to the terminator.
std::string Narrow(const wchar_t* text) {
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

// A handle closed when it goes out of scope.
class CWinHandle {
public:
    // Both INVALID_HANDLE_VALUE and null count as empty, because CreateFileW reports failure with
    // the first and CreateEventW with the second.
    explicit CWinHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~CWinHandle() { Reset(); }
    CWinHandle(const CWinHandle&) = delete;
    CWinHandle& operator=(const CWinHandle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    // Reset marks the handle empty after closing it, so calling Reset again or running the
    // destructor never closes it twice.
    void Reset() {
        if (valid()) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};


// Desired access 0 asks for neither read nor write rights; the handle is used only for the
// attribute and caps queries below.
HANDLE OpenProbe(const std::string& path) {
    return CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

class CWinHidHandle final : public IHidHandle {
public:
    // The event is manual-reset and starts unsignalled. If CreateEventW fails, ok() is false and
    // Open drops the handle.
    explicit CWinHidHandle(HANDLE h) : handle_(h), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    // A write still in flight is cancelled first, so the system stops using buffer_ and
    // overlapped_ before they are destroyed.
    ~CWinHidHandle() override {
        if (pending_) Cancel();
    }
    bool ok() const { return event_.get() != nullptr; }

    bool SetFeature(const uint8_t* report, size_t len) override {
        // HidD_SetFeature takes a non-const buffer, so the report is copied rather than passed as
        // it is.
        std::vector<uint8_t> buffer(report, report + len);
        return HidD_SetFeature(handle_.get(), buffer.data(), static_cast<ULONG>(len)) != FALSE ||
               Fail("HidD_SetFeature");
    }
    bool GetFeature(uint8_t* report, size_t len) override {
        return HidD_GetFeature(handle_.get(), report, static_cast<ULONG>(len)) != FALSE || Fail("HidD_GetFeature");
    }
    HidWriteStatus Write(const uint8_t* report, size_t len) override {
        // Only one write may be in flight, since it owns the single buffer_ and overlapped_. A
        // report longer than kOutputReportSize would not fit in buffer_.
        if (pending_ || len > sizeof buffer_) {
            lastError_ = pending_ ? "WriteFile (output report): a write is still pending"
                                  : "WriteFile (output report): a report of " + std::to_string(len) + " bytes is refused";
            return HidWriteStatus::Failed;
        }
        // The system may read the buffer until the write finishes: it must outlive the call.
        std::copy(report, report + len, buffer_);
        // A fresh OVERLAPPED points at this handle's event, and resetting the event keeps a stale
        // signal from ending the next wait early.
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_.get();
        ResetEvent(event_.get());
        DWORD written = 0;
        // A write that finishes at once is Done and needs no wait. ERROR_IO_PENDING means the
        // caller must call WaitPendingWrite; any other error fails.
        if (WriteFile(handle_.get(), buffer_, static_cast<DWORD>(len), &written, &overlapped_))
            return HidWriteStatus::Done;
        if (GetLastError() == ERROR_IO_PENDING) {
            pending_ = true;
            return HidWriteStatus::Pending;
        }
        Fail("WriteFile (output report)");
        return HidWriteStatus::Failed;
    }
    bool WaitPendingWrite(uint32_t timeoutMs) override {
        if (!pending_) {
            lastError_ = "wait for a pending write: no write is pending";
            return false;
        }
        DWORD written = 0;
        // Once the event is signalled, the write is over, so GetOverlappedResult is called without
        // waiting, just to read its outcome. A timeout or a failed wait falls through to Cancel.
        if (WaitForSingleObject(event_.get(), timeoutMs) == WAIT_OBJECT_0) {
            pending_ = false;
            ResetEvent(event_.get());
            return GetOverlappedResult(handle_.get(), &overlapped_, &written, FALSE) != FALSE ||
                   Fail("GetOverlappedResult (output report)");
        }
        Cancel();
        lastError_ = "WaitForSingleObject (output report): the write did not finish in " + std::to_string(timeoutMs) +
                     " ms and was cancelled";
        return false;
    }
    PortError LastError() const override { return PortError::Said(lastError_); }

private:
    // Records the failed call with GetLastError and its system text.
    bool Fail(const char* call) {
        const DWORD code = GetLastError();
        lastError_ = std::string(call) + ": " + SystemWordsWithCode(code);
        return false;
    }

    // Cancels the write in flight and waits until the system has let go of the buffer.
    void Cancel() {
        // Waiting with TRUE after CancelIo blocks until the write has either finished or been
        // cancelled, so buffer_ can be reused or freed afterwards.
        CancelIo(handle_.get());
        DWORD written = 0;
        GetOverlappedResult(handle_.get(), &overlapped_, &written, TRUE);
        ResetEvent(event_.get());
        pending_ = false;
    }

    CWinHandle handle_;
    CWinHandle event_;
    OVERLAPPED overlapped_{};
    uint8_t buffer_[kOutputReportSize]{};
    bool pending_ = false;
    std::string lastError_;
};

} // namespace

// Without a device info set the list is simply empty. The first detail call passes no buffer and
// only learns the size needed for each interface.
std::vector<std::string> CWinHidEnumerator::InterfacePaths() {
    std::vector<std::string> paths;
    GUID guid;
    HidD_GetHidGuid(&guid);
    HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return paths;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, &data); ++index) {
        DWORD needed = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr);
        // A size smaller than the fixed part of the detail struct cannot hold a path, so that
        // interface is skipped.
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        // One spare wide character keeps the path terminated even if the reported size leaves no
        // room for the terminator.
        std::vector<uint8_t> storage(needed + sizeof(wchar_t));
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        // cbSize must be the size of the fixed struct, not of the whole buffer; the second call
        // fills in DevicePath.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr))
            paths.push_back(Narrow(detail->DevicePath));
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

// Returns nullopt when the probe cannot be opened or the attributes cannot be read.
std::optional<HidIds> CWinHidEnumerator::Attributes(const std::string& path) {
    CWinHandle probe(OpenProbe(path));
    if (!probe.valid()) return std::nullopt;
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!HidD_GetAttributes(probe.get(), &attributes)) return std::nullopt;
    return HidIds{attributes.VendorID, attributes.ProductID};
}

// Returns nullopt when there are no feature value caps, as well as on failure; an empty list is
// never returned.
std::optional<std::vector<HidValueCap>> CWinHidEnumerator::FeatureValueCaps(const std::string& path) {
    CWinHandle probe(OpenProbe(path));
    if (!probe.valid()) return std::nullopt;
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(probe.get(), &preparsed) || preparsed == nullptr) return std::nullopt;
    std::optional<std::vector<HidValueCap>> result;
    HIDP_CAPS caps{};
    if (HidP_GetCaps(preparsed, &caps) != HIDP_STATUS_INVALID_PREPARSED_DATA) {
        // The array has a fixed size, so at most kMaxFeatureValueCapsExamined caps are read. count
        // goes in as the room available and comes back as the number filled.
        HIDP_VALUE_CAPS values[kMaxFeatureValueCapsExamined]{};
        USHORT count = static_cast<USHORT>(
            caps.NumberFeatureValueCaps < kMaxFeatureValueCapsExamined ? caps.NumberFeatureValueCaps
                                                                       : kMaxFeatureValueCapsExamined);
        if (count != 0 &&
            HidP_GetSpecificValueCaps(HidP_Feature, 0, 0, 0, values, &count, preparsed) !=
                HIDP_STATUS_INVALID_PREPARSED_DATA) {
            std::vector<HidValueCap> list;
            for (USHORT i = 0; i < count && i < kMaxFeatureValueCapsExamined; ++i) {
                HidValueCap cap;
                cap.usagePage = values[i].UsagePage;
                cap.isRange = values[i].IsRange != FALSE;
                // A range cap keeps its bounds as given; a single usage is stored as a range with
                // the same usage at both ends.
                cap.usage = cap.isRange ? values[i].Range.UsageMin : values[i].NotRange.Usage;
                cap.usageMax = cap.isRange ? values[i].Range.UsageMax : values[i].NotRange.Usage;
                cap.reportId = values[i].ReportID;
                cap.reportCount = values[i].ReportCount;
                cap.bitSize = values[i].BitSize;
                list.push_back(cap);
            }
            result = std::move(list);
        }
    }
    // The preparsed data is freed on every path once it has been obtained, whether or not caps
    // were read.
    HidD_FreePreparsedData(preparsed);
    return result;
}

std::unique_ptr<IHidHandle> CWinHidEnumerator::Open(const std::string& path, HidAccess access) {
    // FILE_FLAG_OVERLAPPED is what lets Write return Pending instead of blocking. The sharing
    // flags leave other openers of the device free to read and write it.
    const HANDLE h = CreateFileW(Wide(path).c_str(), access == HidAccess::Read ? GENERIC_READ : GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Access denied and the two not-found codes get their own kinds; every other code is
        // reported as Other.
        const Failure kind = code == ERROR_ACCESS_DENIED ? Failure::AccessDenied
                                : (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) ? Failure::NotFound
                                                                                                  : Failure::Other;
        lastError_ = {kind, "CreateFileW: " + SystemWordsWithCode(code)};
        return nullptr;
    }
    auto handle = std::make_unique<CWinHidHandle>(h);
    // If event creation fails, unique_ptr destroys the handle object, and with it CWinHandle
    // closes h.
    if (!handle->ok()) {
        lastError_ = {Failure::Other, "CreateEventW: " + SystemWordsWithCode(GetLastError())};
        return nullptr;
    }
    return handle;
}

bool CWinLoaderSearch::LoaderPresent() {
    // The search covers every present device under the USB enumerator, of all classes, and stops
    // at the first loader match.
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (set == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD index = 0; !found && SetupDiEnumDeviceInfo(set, index, &info); ++index) {
        DWORD needed = 0;
        // A first call with no buffer learns the size of the hardware id list; a device without
        // that property reports 0 and is skipped.
        SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_HARDWAREID, nullptr, nullptr, 0, &needed);
        if (needed == 0) continue;
        // Two spare wide characters keep the multi-string terminated whatever the registry holds.
        std::vector<wchar_t> ids(needed / sizeof(wchar_t) + 2, L'\0');
        if (!SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_HARDWAREID, nullptr,
                                               reinterpret_cast<PBYTE>(ids.data()), needed, nullptr))
            continue;
        // Hardware ids form a multi-string: strings one after another, ended by an empty one, so
        // the walk stops at the first empty string.
        for (const wchar_t* id = ids.data(); *id != L'\0' && !found; id += wcslen(id) + 1)
            found = IsLoaderHardwareId(Narrow(id));
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

std::unique_ptr<IHidEnumerator> MakePlatformHidEnumerator() {
    return std::make_unique<CWinHidEnumerator>();
}

std::unique_ptr<ILoaderSearch> MakePlatformLoaderSearch() {
    return std::make_unique<CWinLoaderSearch>();
}

} // namespace n640
