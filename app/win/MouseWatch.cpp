#include "app/win/MouseWatch.h"

#include <dbt.h>

#include "app/MainWindowModel.h"
#include "app/win/Services.h"
#include "device/USBDriver.h"
#include "platform/Poster.h"
#include "i18n/UiLanguage.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "ui/controls/win/DlgProgress.h"

namespace n640::win {
namespace {

constexpr UINT_PTR kArrivalTimer = 5;

// GUID_DEVINTERFACE_USB_DEVICE
constexpr GUID kUsbDeviceInterface = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

} // namespace

CMouseWatch::CMouseWatch(CServices& services, const bool& closing, Calls calls)
    : services_(services), closing_(closing), calls_(std::move(calls)) {}

void CMouseWatch::Register(HWND window) {
    window_ = window;
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kUsbDeviceInterface;
    notify_ = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    // Sleep and resume come as broadcasts on a system that sleeps the classic way; a system with
    // modern standby tells only the windows registered for them (Windows 8 and later).
    using RegisterFn = HPOWERNOTIFY(WINAPI*)(HANDLE, DWORD);
    if (const auto registerFn = reinterpret_cast<RegisterFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "RegisterSuspendResumeNotification"))))
        power_ = registerFn(window, DEVICE_NOTIFY_WINDOW_HANDLE);
    firmware_ = std::make_unique<CFirmwareQuery>([this] { return services_.Link().GetFirmwareVersion(); },
                                                 services_.Poster(), window);
}

void CMouseWatch::Stop() {
    if (notify_) UnregisterDeviceNotification(notify_);
    notify_ = nullptr;
    using UnregisterFn = BOOL(WINAPI*)(HPOWERNOTIFY);
    if (const auto unregisterFn = reinterpret_cast<UnregisterFn>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "UnregisterSuspendResumeNotification"))))
        if (power_) unregisterFn(power_);
    power_ = nullptr;
    KillTimer(window_, kArrivalTimer);
    if (firmware_) firmware_->Stop();
}

void CMouseWatch::StartMissing() {
    // The program waits in the tray for the mouse to arrive (a dock may enumerate late).
    Perform(presence_.StartMissing());
}

void CMouseWatch::StartFound() {
    presence_.StartFound();
    services_.SetMouseConnected(true);
}

void CMouseWatch::OnDeviceChange(WPARAM event, LPARAM data) {
    // Only the notice is read here: the system waits for this sent message, so the handling (device
    // input and output, boxes with their own message loops) runs after it has returned.
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return;
    const auto* iface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
    if (!IsMouseNotice(U(iface->dbcc_name))) return;
    PostMessageW(window_, msg::DeviceNotice, event == DBT_DEVICEARRIVAL ? 1 : 0, 0);
}

void CMouseWatch::OnPowerBroadcast(WPARAM event) {
    if (event == PBT_APMRESUMEAUTOMATIC || event == PBT_APMRESUMESUSPEND) PostMessageW(window_, msg::Resumed, 0, 0);
}

void CMouseWatch::OnDeviceNotice(bool arrival) {
    // Demo mode: the notice plugs the simulated mouse in or out, as the real one would be.
    services_.SimulatePlug(arrival);
    if (arrival) {
        Perform(presence_.OnArrival(services_.ApplyRunning()));
        return;
    }
    const bool wasConnected = presence_.Current() == CMousePresence::State::Connected;
    // The hooks go first: nothing after this may hold the thread while they are installed. A run
    // in progress meets the missing mouse and reports its failure; the link is closed once it has.
    Perform(presence_.OnRemoval(services_.ApplyRunning()));
    if (wasConnected) services_.Progress().Close();
}

void CMouseWatch::OnResumed() {
    services_.Hooks().CheckSoon();
    Perform(presence_.OnResume(services_.ApplyRunning()));
}

void CMouseWatch::OnFirmwareAnswer(WPARAM purpose, LPARAM version) {
    if (closing_) return;
    const bool answered = version != CFirmwareQuery::kNoAnswer;
    if (purpose == CFirmwareQuery::kShow)
        calls_.showFirmware(answered ? std::optional<int>(static_cast<int>(version)) : std::nullopt);
    // A link that still answers gives the firmware version.
    if (purpose == CFirmwareQuery::kResumeCheck) Perform(presence_.OnLinkCheck(answered, services_.ApplyRunning()));
}

void CMouseWatch::OnApplyEnded() { Perform(presence_.OnApplyEnded()); }

bool CMouseWatch::OnTimer(WPARAM id) {
    if (id != kArrivalTimer) return false;
    KillTimer(window_, kArrivalTimer);
    Perform(presence_.OnTurn(services_.ApplyRunning()));
    return true;
}

void CMouseWatch::Perform(const CMousePresence::Actions& a) {
    if (closing_) return;
    if (a.stopRetry) KillTimer(window_, kArrivalTimer);
    if (a.removeHooks) services_.Hooks().Remove();
    if (a.closeLink) services_.Link().Close();
    services_.SetMouseConnected(presence_.Current() == CMousePresence::State::Connected);
    if (a.readFirmware && firmware_) firmware_->Request(CFirmwareQuery::kShow);
    if (a.installHooks) services_.Hooks().Install(window_);
    // What a start with the mouse starts, for a mouse that came after the start.
    if (a.firstConnection) calls_.startWithMouse();
    if (a.retryLater) SetTimer(window_, kArrivalTimer, CArrivalRetry::kPeriodMs, nullptr);
    if (a.notice == CMousePresence::Notice::Missing) {
        services_.Notifier().ShowInfo(MouseMissingText(UiChinese()), InfoButtons::Ok, true);
    } else if (a.notice == CMousePresence::Notice::Found) {
        services_.Notifier().ShowInfo(MouseFoundText(UiChinese()), InfoButtons::Ok, true);
    }
    if (a.tryOpen && !closing_) {
        const bool opened = services_.Link().Open();
        Perform(presence_.OnAttempt(opened));
    }
    if (a.checkLink && firmware_) firmware_->Request(CFirmwareQuery::kResumeCheck);
}

} // namespace n640::win
