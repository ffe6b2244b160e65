#pragma once
// The program in front under KDE Plasma's KWin, which tells ordinary programs nothing of its
// windows: `watch` has KWin load a small script of ours (org.kde.KWin /Scripting loadScript and
// start) that calls the watcher's WindowInFront method on the session bus with each activated
// window's resource name and class, caption and process id. The script is unloaded when the
// watcher ends. Calls from anyone but KWin are refused.

#include <filesystem>
#include <memory>
#include <string>

#include "cli/SessionBus.h"
#include "cli/WindowSource.h"

struct sd_bus_message;
struct sd_bus_slot;

namespace n640::cli {

class CKWinWindows final : public IWindowSource {
public:
    static constexpr const char* kBusName = "org.kde.KWin";
    static constexpr const char* kWatcherName = "com.zentu.N640ctl.Watch";
    static constexpr const char* kScriptName = "n640ctl-watch";

    explicit CKWinWindows(std::unique_ptr<CSessionBus> bus) : bus_(std::move(bus)) {}
    ~CKWinWindows() override;
    CKWinWindows(const CKWinWindows&) = delete;
    CKWinWindows& operator=(const CKWinWindows&) = delete;

    // Loads and starts the script (found at SCRIPT) and waits for its first report. False with
    // the reason.
    bool Open(const std::filesystem::path& script, std::string& error);

    int Fd() const override { return bus_->Fd(); }
    bool TakeChanges() override;
    bool Connected() const override { return bus_->Connected() && !kwinGone_; }
    ForegroundWindow Current() override { return window_; }
    std::string Name() const override { return "KWin"; }

    int OnWindowInFront(sd_bus_message* message);
    int OnNameOwnerChanged(sd_bus_message* message);

private:

    std::unique_ptr<CSessionBus> bus_;
    std::string kwin_;  // KWin's unique name: only it may report
    sd_bus_slot* object_ = nullptr;
    sd_bus_slot* ownerMatch_ = nullptr;
    bool loaded_ = false;
    bool reported_ = false;
    bool changed_ = false;
    bool kwinGone_ = false;
    ForegroundWindow window_;
};

// Where the installed KWin script and GNOME Shell extension are: share/n640ctl beside the
// folder of the n640ctl executable (/usr/share/n640ctl for /usr/bin/n640ctl).
std::filesystem::path SharedFilesDir();

} // namespace n640::cli
