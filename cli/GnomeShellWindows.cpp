/*
 * Follows the window in front under GNOME Shell through an extension that publishes it on the
 * session bus. Open finds the current owner of the Shell's bus name, matches the extension's
 * Changed and Closing signals and the bus's NameOwnerChanged, then calls Get once for the starting
 * window. The callbacks update window_, changed_ and gone_, and TakeChanges dispatches queued
 * messages before reporting and clearing changed_.
 */
#include "cli/GnomeShellWindows.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace n640::cli {

namespace {

constexpr const char* kPath = "/com/zentu/N640ctl/FrontWindow";
constexpr const char* kInterface = "com.zentu.N640ctl.FrontWindow";

// sd-bus calls plain functions, so each one hands the userdata pointer, the object that registered
// the match, back to its handler.
int Changed(sd_bus_message* m, void* data, sd_bus_error*) { return static_cast<CGnomeShellWindows*>(data)->OnChanged(m); }
int Closing(sd_bus_message*, void* data, sd_bus_error*) { return static_cast<CGnomeShellWindows*>(data)->OnClosing(); }
int NameOwnerChanged(sd_bus_message* m, void* data, sd_bus_error*) {
    return static_cast<CGnomeShellWindows*>(data)->OnNameOwnerChanged(m);
}

// Reads (wm_class, wm_class_instance, title, pid, desktop).
bool ReadWindow(sd_bus_message* m, ForegroundWindow& window) {
    const char *wmClass = nullptr, *instance = nullptr, *title = nullptr;
    uint32_t pid = 0;
    int desktop = 0;
    // The boolean goes into an int because sd-bus stores the b type as int.
    if (sd_bus_message_read(m, "sssub", &wmClass, &instance, &title, &pid, &desktop) < 0) return false;
    window = ReportedWindow({instance, wmClass}, pid, title, desktop != 0);
    return true;
}

} // namespace

// Unreferencing the slots drops the matches, so no callback reaches this object after it is
// destroyed; slots left null by a failed Open are accepted.
CGnomeShellWindows::~CGnomeShellWindows() {
    sd_bus_slot_unref(changedMatch_);
    sd_bus_slot_unref(closingMatch_);
    sd_bus_slot_unref(ownerMatch_);
}

bool CGnomeShellWindows::Open(std::string& error) {
    sd_bus* bus = bus_->Get();
    shell_ = bus_->Owner(kBusName);
    if (shell_.empty()) {
        error = "GNOME Shell is not on the session bus";
        return false;
    }
    // The Shell's unique name is the sender filter, so these signals from any other connection are
    // ignored; the chain stops at the first failure.
    int r = sd_bus_match_signal(bus, &changedMatch_, shell_.c_str(), kPath, kInterface, "Changed", Changed, this);
    if (r >= 0) r = sd_bus_match_signal(bus, &closingMatch_, shell_.c_str(), kPath, kInterface, "Closing", Closing, this);
    if (r >= 0)
        r = sd_bus_match_signal(bus, &ownerMatch_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "NameOwnerChanged", NameOwnerChanged, this);
    if (r < 0) {
        error = std::string("GNOME Shell: cannot listen on the session bus (") + std::strerror(-r) + ")";
        return false;
    }
    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call_method(bus, shell_.c_str(), kPath, kInterface, "Get", &e, &reply, "");
    // Any of these three errors means nothing serves the object, which gets its own message naming
    // the command that enables the extension.
    const bool off = r < 0 && (sd_bus_error_has_name(&e, SD_BUS_ERROR_UNKNOWN_METHOD) ||
                               sd_bus_error_has_name(&e, SD_BUS_ERROR_UNKNOWN_OBJECT) ||
                               sd_bus_error_has_name(&e, SD_BUS_ERROR_UNKNOWN_INTERFACE));
    if (off) {
        error = std::string("GNOME Shell tells the window in front only through the n640ctl extension, which is off: "
                            "gnome-extensions enable ") +
                kExtension;
    } else if (r < 0) {
        error = std::string("GNOME Shell's n640ctl extension did not answer (") +
                (e.message != nullptr ? e.message : std::strerror(-r)) + ")";
    } else if (!ReadWindow(reply, window_)) {
        error = "GNOME Shell's n640ctl extension answered with something else than a window";
        r = -1;
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&e);
    return r >= 0;
}

int CGnomeShellWindows::OnChanged(sd_bus_message* m) {
    if (ReadWindow(m, window_)) changed_ = true;
    return 0;
}

int CGnomeShellWindows::OnClosing() {
    gone_ = true;
    goneWhat_ = "GNOME Shell's n640ctl extension";
    return 0;
}

int CGnomeShellWindows::OnNameOwnerChanged(sd_bus_message* m) {
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    // The Shell counts as gone once its well-known name has an owner other than the one Open
    // found, including the empty owner of a released name.
    if (sd_bus_message_read(m, "sss", &name, &before, &after) >= 0 && std::strcmp(name, kBusName) == 0 &&
        shell_ != after)
        gone_ = true;
    return 0;
}

bool CGnomeShellWindows::TakeChanges() {
    // Processing runs the callbacks, which may set changed_ before it is read here.
    bus_->Process();
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

} // namespace n640::cli
