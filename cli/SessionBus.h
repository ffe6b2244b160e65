#pragma once
// The user's session bus, for the window sources that ask the compositor over D-Bus (KWin,
// GNOME Shell). A thin owner of an sd-bus connection.

#include <cstdint>
#include <string>

#include "config/AppProfiles.h"

struct sd_bus;

namespace n640::cli {

class CSessionBus {
public:
    CSessionBus() = default;
    ~CSessionBus();
    CSessionBus(const CSessionBus&) = delete;
    CSessionBus& operator=(const CSessionBus&) = delete;

    // Connects to DBUS_SESSION_BUS_ADDRESS (or the user's bus in XDG_RUNTIME_DIR). False with
    // the reason.
    bool Open(std::string& error);
    sd_bus* Get() const { return bus_; }
    // The unique name of the connection that owns NAME; "" when nobody does.
    std::string Owner(const char* name);
    int Fd() const;
    // Handles every message that arrived and sends what is queued, without waiting.
    void Process();
    // Waits up to TIMEOUTMS for a message.
    void Wait(int timeoutMs);
    bool Connected() const;

private:
    sd_bus* bus_ = nullptr;
};

// The window a compositor reported: its names (duplicates and empty ones dropped, the
// executable of PID among them), title, and whether it is the desktop or a panel.
ForegroundWindow ReportedWindow(std::initializer_list<std::string> names, uint32_t pid, const std::string& title,
                                bool desktop);

} // namespace n640::cli
