/*
 * Wraps one sd-bus connection to the user's session bus. Open connects it and caps each method
 * call at five seconds, and Owner asks the bus daemon which connection holds a name. Fd and Wait
 * let a caller poll the socket, and Process then handles what arrived and flushes what is queued.
 * ReportedWindow turns a compositor's report into a ForegroundWindow with its program names
 * deduplicated.
 */
#include "cli/SessionBus.h"

#include <poll.h>
#include <systemd/sd-bus.h>

#include <cstring>

#include "cli/ExecutableName.h"
#include "platform/Text.h"

namespace n640::cli {

CSessionBus::~CSessionBus() {
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

bool CSessionBus::Open(std::string& error) {
    const int r = sd_bus_open_user(&bus_);
    if (r < 0) {
        // Reset so that the destructor and Connected treat a failed open as no connection.
        bus_ = nullptr;
        error = std::string("no session bus: ") + std::strerror(-r);
        return false;
    }
    // A compositor that hangs must not hang the watcher for the library's 25 seconds.
    sd_bus_set_method_call_timeout(bus_, 5'000'000);
    return true;
}

std::string CSessionBus::Owner(const char* name) {
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "GetNameOwner", nullptr, &reply, "s", name);
    std::string owner;
    const char* text = nullptr;
    // A failed call, an unreadable reply and a null text all leave owner empty, so "" stands for
    // both "nobody owns it" and "could not ask".
    if (r >= 0 && sd_bus_message_read(reply, "s", &text) >= 0 && text != nullptr) owner = text;
    sd_bus_message_unref(reply);
    return owner;
}

int CSessionBus::Fd() const { return sd_bus_get_fd(bus_); }

void CSessionBus::Process() {
    // sd_bus_process returns a positive value while it handled something, so the loop ends when
    // nothing is left or on an error.
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    sd_bus_flush(bus_);
}

void CSessionBus::Wait(int timeoutMs) {
    pollfd fd = {sd_bus_get_fd(bus_), POLLIN, 0};
    poll(&fd, 1, timeoutMs);
}

bool CSessionBus::Connected() const { return bus_ != nullptr && sd_bus_is_open(bus_) > 0; }

ForegroundWindow ReportedWindow(std::initializer_list<std::string> names, uint32_t pid, const std::string& title,
                                bool desktop) {
    ForegroundWindow window;
    window.desktop = desktop;
    auto add = [&](const std::string& name) {
        if (name.empty()) return;
        const std::u16string text = Utf8ToUtf16(name);
        for (const auto& p : window.programs)
            if (p == text) return;
        window.programs.push_back(text);
    };
    // Order is the first name, then the executable of pid, then the other names; e.g. {"firefox",
    // "org.mozilla.firefox"} with executable "firefox" gives {"firefox", "org.mozilla.firefox"}.
    auto it = names.begin();
    if (it != names.end()) add(*it++);
    add(ExecutableName(pid));
    for (; it != names.end(); ++it) add(*it);
    window.title = Utf8ToUtf16(title);
    return window;
}

} // namespace n640::cli
