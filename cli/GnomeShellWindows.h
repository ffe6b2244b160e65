#pragma once
// The program in front under GNOME Shell, which offers ordinary programs no way to know: our
// Shell extension (installed with the package) puts the window in front on the session bus, a Get
// method and a Changed signal on the Shell's own connection. Without the extension turned on,
// `watch` says how to turn it on.

#include <memory>
#include <string>

#include "cli/SessionBus.h"
#include "cli/WindowSource.h"

struct sd_bus_message;
struct sd_bus_slot;

namespace n640::cli {

class CGnomeShellWindows final : public IWindowSource {
public:
    static constexpr const char* kBusName = "org.gnome.Shell";
    static constexpr const char* kExtension = "n640ctl@zentu.com";

    explicit CGnomeShellWindows(std::unique_ptr<CSessionBus> bus) : bus_(std::move(bus)) {}
    ~CGnomeShellWindows() override;
    CGnomeShellWindows(const CGnomeShellWindows&) = delete;
    CGnomeShellWindows& operator=(const CGnomeShellWindows&) = delete;

    // Asks the extension for the window in front. False with the reason (the extension off).
    bool Open(std::string& error);

    int Fd() const override { return bus_->Fd(); }
    bool TakeChanges() override;
    bool Connected() const override { return bus_->Connected() && !gone_; }
    ForegroundWindow Current() override { return window_; }
    std::string Name() const override { return goneWhat_; }

    int OnChanged(sd_bus_message* message);
    int OnClosing();
    int OnNameOwnerChanged(sd_bus_message* message);

private:
    std::unique_ptr<CSessionBus> bus_;
    std::string shell_;  // the Shell's unique name: only its signals count
    sd_bus_slot* changedMatch_ = nullptr;
    sd_bus_slot* closingMatch_ = nullptr;
    sd_bus_slot* ownerMatch_ = nullptr;
    bool changed_ = false;
    bool gone_ = false;
    std::string goneWhat_ = "GNOME Shell";
    ForegroundWindow window_;
};

} // namespace n640::cli
